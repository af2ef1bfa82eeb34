/*
 * Reads a whole XML file into memory and refuses it on a read error or when it exceeds MaxBytes.
 * It then normalises line endings and parses the text into the caller's TinyXML document,
 * returning whether parsing succeeded.
 */
#include "loaders/XmlFile.h"

#include <tinyxml.h>

#include <cstdio>

#include "core/OutOfMemory.h"

namespace ember {

bool XmlFile::load(const std::string& path, TiXmlDocument& document) {
    return guardAllocations("XmlFile::load", false, [&]() -> bool {
        FILE* file = std::fopen(path.c_str(), "rb");
        if (!file) return false;
        std::string text;
        char chunk[16384];
        size_t got;
        while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0) {
            text.append(chunk, got);
            if (text.size() > MaxBytes) break;
        }
        const bool readError = std::ferror(file) != 0;
        std::fclose(file);
        if (readError || text.size() > MaxBytes) return false;

        size_t write = 0;
        for (size_t read = 0; read < text.size(); ++read) {
            // Both CRLF and a lone CR become one LF: "a\r\nb\rc" becomes "a\nb\nc".
            if (text[read] == '\r') {
                text[write++] = '\n';
                if (read + 1 < text.size() && text[read + 1] == '\n') ++read;
                continue;
            }
            text[write++] = text[read];
        }
        text.resize(write);
        // c_str() already ends the text, so parsing stops at the first of these NULs; the padding
        // only lengthens the buffer beyond it.
        text.append(Padding, '\0');
        document.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
        return !document.Error();
    });
}

}  // namespace ember

/*
 * Writes generated bytes to disk, either raw or through zlib's gzip stream, after making the
 * target's parent directories. bySuffix picks the mode from the path.
 */
#include "FileWriter.h"

#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace qmgen {

namespace {

bool writeGzip(const std::string& path, const std::string& bytes) {
    gzFile f = gzopen(path.c_str(), "wb9");
    if (!f) return false;
    const int written = gzwrite(f, bytes.data(), static_cast<unsigned>(bytes.size()));
    // Succeeds only when gzclose reports Z_OK and gzwrite took every byte.
    return gzclose(f) == Z_OK && written == static_cast<int>(bytes.size());
}

bool writePlain(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

}  // namespace

bool FileWriter::write(const std::string& path, const std::string& bytes, Compression compression) {
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // A failure to create the folder is not reported here; it shows up when the file cannot be
    // opened below.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    const bool ok = compression == Gzip ? writeGzip(path, bytes) : writePlain(path, bytes);
    if (!ok) std::fprintf(stderr, "FileWriter: cannot write %s\n", path.c_str());
    return ok;
}

FileWriter::Compression FileWriter::bySuffix(const std::string& path, const std::string& suffix) {
    // The path must be strictly longer than the suffix, so a path that is exactly ".lwz" stays
    // Plain.
    const bool ends =
        path.size() > suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
    return ends ? Gzip : Plain;
}

}  // namespace qmgen

#pragma once
// The one way the content tool puts a generated file on disk: its bytes as
// they are, or gzip-compressed at zlib's best level. zlib writes no name and
// a zero time stamp into the gzip header, so the same bytes always give the
// same file. The engine's compressed-stream reader (loaders/gzstream) reads
// either kind.
//
//     FileWriter::write(dataDir + "/models/head.vox", bytes, FileWriter::Gzip);
//     FileWriter::write(path, text, FileWriter::bySuffix(path, ".lwz"));
#include <string>

namespace qmgen {

class FileWriter {
public:
    enum Compression { Plain, Gzip };

    // Writes bytes to path, replacing the file, creating its folder first.
    // False, after one line on stderr naming the path, when the file cannot
    // be opened or written whole.
    static bool write(const std::string& path, const std::string& bytes, Compression compression);

    // Gzip when path ends in suffix (the compressed kind of a format, such as
    // ".rmzh" or ".lwz"), plain otherwise.
    static Compression bySuffix(const std::string& path, const std::string& suffix);
};

}  // namespace qmgen

// Writes the tiny hand-made seed inputs of the fuzz targets into
// <directory>/<target>/: ember-fuzz-seeds <directory>. The fuzzers start from
// these plus the generated content (scripts/fuzz.sh), and the merged result
// is the committed corpus.
#include <cstdio>

#include "seeds/SeedWriter.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s directory\n", argv[0]);
        return 2;
    }
    ember::fuzz::SeedWriter::write(argv[1]);
    return 0;
}

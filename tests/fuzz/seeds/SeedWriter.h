#pragma once
#include <string>
#include <vector>

namespace ember::fuzz {

// The tiny hand-made inputs the fuzz targets start from, besides the
// generated content: the smallest file of each kind and layout the readers
// know. The fuzzers start from them (scripts/fuzz.sh), and the replay test
// requires each to load, so that a reader refusing everything cannot pass.
class SeedWriter {
public:
    // Writes every seed into <directory>/<target>/ (directories created as
    // needed). Files that cannot be written are left out.
    static void write(const std::string& directory);
    // The seeds, as "<target>/<file>", that the target must refuse: made to
    // reach a reader's refusal, not its success.
    static const std::vector<std::string>& refusedSeeds();
};

}  // namespace ember::fuzz

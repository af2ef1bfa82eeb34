#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// Every file format the demo reads, as the fault matrix sees it: undamaged
// samples, the demo's own code reading one input, where the input's blocks
// begin, and how much damage the format can notice.
namespace faults {

using Bytes = std::string;

struct LoadResult {
    bool ok = false;
    // Everything the load produced, flattened: two loads that agree on it
    // gave the demo the same data.
    std::string digest;
    // A refusal's reason where the code hands it back instead of logging it.
    std::string reason;
};

struct Format {
    Format(std::string name, std::function<std::vector<Bytes>()> samples,
           std::function<LoadResult(const Bytes&)> load,
           std::function<std::vector<size_t>(const Bytes&)> boundaries,
           std::function<size_t(const Bytes&)> required, bool checksummed)
        : name(std::move(name)),
          samples(std::move(samples)),
          load(std::move(load)),
          boundaries(std::move(boundaries)),
          required(std::move(required)),
          checksummed(checksummed) {}

    std::string name;
    // The undamaged inputs (generated content where the build has it).
    std::function<std::vector<Bytes>()> samples;
    // Reads one input through the demo's code. The log is open.
    std::function<LoadResult(const Bytes&)> load;
    // Offsets where a block of the input begins, as its reader sees them.
    std::function<std::vector<size_t>(const Bytes&)> boundaries;
    // Bytes the format needs: a shorter prefix that loads into anything but
    // the whole input's result was taken for complete. 0 for formats whose
    // shorter inputs are valid files of their own (text).
    std::function<size_t(const Bytes&)> required;
    // Every byte lies under a checksum: a flipped byte that still loads into
    // a different result went unnoticed.
    bool checksummed = false;
    // Cuts shorter than this are inputs of another kind (a file too short to
    // be compressed is read as plain text) and are not made; a flip inside
    // these bytes (a damaged gzip magic) also makes one, which may load.
    size_t shortestCut = 0;
    // The library whose parser loses memory when an allocation fails inside
    // it (it is not exception safe); empty when every such loss is ours.
    std::string leakyLibrary;
    // What the reader's log lines name besides the input's path: a refusal
    // is given a reason by a failure line naming one of these or the path.
    std::vector<std::string> logNames;
};

// The table, in the order the figure lines are printed.
const std::vector<Format>& formats();

// The offsets at which reader asks its stream for more bytes while it reads
// bytes: the block boundaries of any format read through a std::istream.
std::vector<size_t> readOffsets(const Bytes& bytes, const std::function<void(std::istream&)>& reader);

}  // namespace faults

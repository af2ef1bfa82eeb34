#pragma once
#include <cstdint>
#include <string>

namespace qm {

// The values the demo's tools read from their command lines, read the same
// way by each of them.
namespace CommandLine {

// A whole decimal number in [low, high], nothing after it.
bool parseInt(const std::string& text, int32_t low, int32_t high, int32_t* value);
// A finite, non-negative decimal beat (at most 1e6).
bool parseBeat(const std::string& text, double* value);
// "WxH", each side 16..16384.
bool parseSize(const std::string& text, int32_t* width, int32_t* height);

}  // namespace CommandLine

}  // namespace qm

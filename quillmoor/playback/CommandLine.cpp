/*
 * Parses command-line values strictly and returns false on bad input. parseInt and parseBeat write
 * their output only on success, but parseSize may already have written width when height fails.
 */
#include "playback/CommandLine.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace qm::CommandLine {

bool parseInt(const std::string& text, int32_t low, int32_t high, int32_t* value) {
    // Nine digits at most keeps the value below 10^9, so strtol cannot overflow. The digit loop
    // rejects signs, spaces and decimal points.
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    long v = std::strtol(text.c_str(), nullptr, 10);
    if (v < low || v > high) return false;
    *value = static_cast<int32_t>(v);
    return true;
}

bool parseBeat(const std::string& text, double* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(text.c_str(), &end);
    // end must reach the terminator, so "1.5x" fails. isfinite rejects the "inf" and "nan" that
    // strtod accepts, and errno catches out-of-range values.
    if (errno != 0 || end == text.c_str() || *end != '\0' || !std::isfinite(v) || v < 0.0 || v > 1.0e6)
        return false;
    *value = v;
    return true;
}

bool parseSize(const std::string& text, int32_t* width, int32_t* height) {
    // Splits at the first 'x': "640x480" gives 640 and 480, while "640x480x2" fails because
    // "480x2" is not all digits.
    const size_t x = text.find('x');
    if (x == std::string::npos) return false;
    return parseInt(text.substr(0, x), 16, 16384, width) && parseInt(text.substr(x + 1), 16, 16384, height);
}

}  // namespace qm::CommandLine

#pragma once
// Small LightWave scene files written by the tests themselves, plain or
// gzip-compressed, and the log read back.
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/Logger.h"

namespace lwtest {

// value, time in seconds
using Keys = std::vector<std::pair<float, float>>;

inline std::string number(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.9g", v);
    return b;
}

// An envelope block with linear keys (after its rule line).
inline std::string envelopeBlock(const Keys& keys, int pre = 1, int post = 1, int declared = -1) {
    std::string s = "{ Envelope\n  " + std::to_string(declared < 0 ? int(keys.size()) : declared) + "\n";
    for (const auto& [value, time] : keys)
        s += "  Key " + number(value) + " " + number(time) + " 3 0 0 0 0 0 0 0\n";
    s += "  Behaviors " + std::to_string(pre) + " " + std::to_string(post) + "\n}\n";
    return s;
}

// The nine motion channels; channels without keys are left out.
inline std::string motion(const std::vector<Keys>& channels) {
    std::string s = "NumChannels 9\n";
    for (size_t i = 0; i < channels.size(); ++i)
        if (!channels[i].empty()) s += "Channel " + std::to_string(i) + "\n" + envelopeBlock(channels[i]);
    return s;
}

inline std::string header() {
    return "LWSC\n5\n\nFirstFrame 1\nLastFrame 60\n\n";
}

inline bool writeFile(const std::string& path, const std::string& text, bool gzip) {
    if (gzip) {
        gzFile f = gzopen(path.c_str(), "wb");
        if (!f) return false;
        const int n = gzwrite(f, text.data(), static_cast<unsigned>(text.size()));
        return gzclose(f) == Z_OK && n == int(text.size());
    }
    std::ofstream out(path, std::ios::binary);
    out << text;
    return bool(out);
}

// A scene with every item kind: an animated camera, a pivoted null parent,
// object layers (one dissolving), lights of every type, envelopes of several
// behaviours.
inline std::string sampleScene() {
    std::string scene = header();
    scene += "AddCamera 30000000\nCameraName Camera\nCameraMotion\n";
    scene += motion({{{0, 0}, {10, 3}}, {{2, 0}}, {{-5, 0}}, {{0, 0}, {1.5f, 3}}});
    scene += "\nAddNullObject 10000000 Root\nObjectMotion\n";
    scene +=
        motion({{{1, 0}}, {{2, 0}}, {{3, 0}}, {{0, 0}}, {{0, 0}}, {{0, 0}}, {{1, 0}}, {{1, 0}}, {{1, 0}}});
    scene += "PivotPosition 0 0.5 0\n";
    scene += "\nLoadObjectLayer 1 10000001 Objects/house.lwo\nObjectMotion\n" + motion({{{0, 0}}});
    scene += "ParentItem 10000000\n";
    scene += "\nLoadObjectLayer 3 10000003 Objects/house.lwo\nObjectDissolve (envelope)\n" +
             envelopeBlock({{0, 0}, {1, 3}}, 2, 3);
    scene += "ParentItem 10000000\n";
    scene += "\nAmbientColor 1 1 1\nAddLight 20000000\nLightName Key\nLightMotion\n";
    scene += motion({{{4, 0}}, {{5, 0}}, {{6, 0}}});
    scene += "LightColor 1 0.5 0.25\nLightIntensity (envelope)\n" + envelopeBlock({{0.5f, 0}, {1.5f, 3}});
    scene += "LightType 1\nLightFalloffType 2\nLightRange 20\nShadowType 1\n";
    for (int type : {0, 2, 3, 5, 6})
        scene += "\nAddLight 2000000" + std::to_string(type + 1) + "\nLightName L" + std::to_string(type) +
                 "\nParentItem 10000000\nLightType " + std::to_string(type) + "\nLightIntensity 0.8\n";
    return scene;
}

// The log goes to a fresh file for the life of the capture.
class LogCapture {
public:
    LogCapture() { ember::Logger::instance().open(path_); }
    ~LogCapture() { ember::Logger::destroy(); }
    std::string contents() const {
        std::ifstream in(path_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    std::string path_ = "lightwave_test.log";
};

}  // namespace lwtest

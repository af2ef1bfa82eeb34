#pragma once
#include <cstdint>
#include <string>

namespace qm {

// Exit codes of quillmoor-rehearse, for scripts.
enum RehearsalExit : int {
    kRehearsalOk = 0,     // ended by Escape, the window or --frames
    kRehearsalUsage = 2,  // bad arguments
    kRehearsalLoad = 3,   // window, GL context or demo content failed
};

// What one rehearsal does, parsed from its command line.
struct RehearsalOptions {
    bool help = false;
    // The loop [from, to) in beats; to < 0: to the end of the last part.
    double from = 0;
    double to = -1;
    // The frame the demo renders at; the window starts at this size and
    // shows the frame scaled to fit whatever size it is given.
    int32_t width = 1280;
    int32_t height = 720;
    // Frames to play before ending by itself; 0 plays until Escape.
    int64_t frames = 0;
};

// Parses argv[1..argc-1]. True with *options filled, or false with *error
// holding a one-line reason (the caller prints it with the usage and exits
// with kRehearsalUsage). Never touches the file system.
bool parseRehearsalOptions(int argc, const char* const* argv, RehearsalOptions* options, std::string* error);

// The --help text: options, keys and exit codes.
const char* rehearsalUsage();

}  // namespace qm

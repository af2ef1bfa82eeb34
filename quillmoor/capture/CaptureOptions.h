#pragma once
#include <cstdint>
#include <string>

namespace qm {

// Exit codes of quillmoor-capture, for scripts.
enum CaptureExit : int {
    kExitOk = 0,
    kExitUsage = 2,   // bad arguments, or a range the song does not cover
    kExitLoad = 3,    // window, GL context, off-screen target or demo content failed
    kExitOutput = 4,  // output not writable, ffmpeg missing or failing, PNG not written
};

// What one capture run does, parsed from its command line.
struct CaptureOptions {
    enum class Mode {
        Help,       // print the usage and exit
        Still,      // one frame at `beat` into a PNG file (or only measured)
        Frames,     // the range into numbered PNG files in a directory
        Video,      // the range into an H.264/AAC video through ffmpeg
        Measure,    // the range rendered and measured, nothing written
        ListParts,  // the demo loaded, its registered parts and their intervals printed
        Join,       // frames written earlier (in chunks) and the range's audio into a video
    };
    enum class Scene { Quillmoor, BeatTest };

    Mode mode = Mode::Help;
    Scene scene = Scene::Quillmoor;
    int32_t width = 1280;
    int32_t height = 720;
    int32_t fps = 30;
    double beat = 0;  // Still
    double from = 0;  // Frames, Video, Measure: the range [from, to)
    double to = 0;
    std::string output;  // file (Still, Video, Join) or directory (Frames); empty for Measure
    std::string join;    // Join: the directory holding the range's numbered frames
    // Frames, Measure: only slice `chunk` of `chunks` equal slices of the
    // range's frames is written (or measured); the frames before it are run
    // through without being written, so the slices join to one run's frames.
    int32_t chunk = 0;
    int32_t chunks = 1;
    bool stats = false;
    // With stats: one row per frame into this file (empty: none).
    std::string statsCsv;
    bool quiet = false;

    // Frames whose time k / fps lies inside [from, to) at the given tempo;
    // 1 for a still.
    int64_t frameCount(int32_t bpm) const;
    // The frames [*first, *end) of slice chunk of chunks of total frames:
    // consecutive, together exactly 0..total-1, sizes differing by one at most.
    static void chunkFrames(int64_t total, int32_t chunk, int32_t chunks, int64_t* first, int64_t* end);
};

// Parses argv[1..argc-1]. True with *options filled, or false with *error
// holding a one-line reason (the caller prints it with the usage and exits
// with kExitUsage). Never touches the file system.
bool parseCaptureOptions(int argc, const char* const* argv, CaptureOptions* options, std::string* error);

// The --help text.
const char* captureUsage();

}  // namespace qm

/*
 * Parses the quillmoor-capture command line into CaptureOptions in two stages. First readArguments
 * collects every flag and value into a Given record that also notes which options appeared. Then
 * parseCaptureOptions settles the mode from that record: help wins, then --list-parts; otherwise
 * the party preset fills in an unset size and fps, checkWhat demands a still or a forward range,
 * and the output's suffix picks still, frames, video, measure or join. The caller's CaptureOptions
 * is written only when every check passes. frameCount and chunkFrames turn a range into frame
 * numbers for the capturer.
 */
#include "capture/CaptureOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "playback/CommandLine.h"

namespace qm {

namespace {

bool endsWith(const std::string& text, const char* suffix) {
    const size_t n = std::strlen(suffix);
    // The size test comes first so the compare position never underflows; an empty suffix matches
    // any text.
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

using CommandLine::parseBeat;
using CommandLine::parseInt;
using CommandLine::parseSize;

}  // namespace

int64_t CaptureOptions::frameCount(int32_t bpm) const {
    // A still is one frame whatever from and to hold.
    if (mode == Mode::Still) return 1;
    // A zero or negative tempo gives no frames instead of dividing by zero.
    if (bpm <= 0) return 0;
    // Beats become seconds at bpm: from 0 to 4 at 140 bpm is 1.714 s, which at 30 fps is 51.43, so
    // the ceiling gives 52 frames (frame 51 sits at 1.7 s, inside the range).
    const double seconds = (to - from) * 60.0 / bpm;
    // Frame k belongs to the range while k / fps < duration; the tolerance
    // keeps "--to" values written with a few decimals from adding a frame.
    return static_cast<int64_t>(std::ceil(seconds * fps - 1e-6));
}

void CaptureOptions::chunkFrames(int64_t total, int32_t chunk, int32_t chunks, int64_t* first, int64_t* end) {
    // Clamping to one slice avoids a division by zero.
    if (chunks < 1) chunks = 1;
    *first = total * chunk / chunks;
    *end = total * (chunk + 1) / chunks;
}

namespace {

// Sets the message and returns false in one statement, so each error path is a single return.
bool fail(std::string* error, std::string text) {
    *error = std::move(text);
    return false;
}

// What the command line said, before the mode is decided from it.
struct Given {
    // The flags tell "not given" apart from a default, because a beat of 0 or a size of 1280x720
    // looks the same in o either way.
    CaptureOptions o;
    bool beat = false, from = false, to = false, size = false, fps = false, chunk = false;
    bool help = false, listParts = false;
    std::string preset;
};

// Options without a value; false when arg is none of them.
bool readFlag(const std::string& arg, Given& g) {
    if (arg == "--help" || arg == "-h")
        g.help = true;
    else if (arg == "--list-parts")
        g.listParts = true;
    else if (arg == "--stats")
        g.o.stats = true;
    else if (arg == "--quiet")
        g.o.quiet = true;
    else
        return false;
    return true;
}

// This list must match the branches of readValue; a name missing here is reported as unknown even
// when readValue handles it.
bool takesValue(const std::string& arg) {
    for (const char* name : {"--size", "--fps", "--beat", "--from", "--to", "--output", "-o", "--chunk",
                             "--join", "--scene", "--preset", "--stats-csv"})
        if (arg == name) return true;
    return false;
}

bool readChunk(const std::string& v, CaptureOptions& o) {
    // Splits at the first slash: "3/8" gives chunk 3 of 8, "8/8" fails chunk < chunks, and text
    // without a slash fails. A failed read may leave o.chunk changed, but the whole parse then
    // fails.
    const size_t slash = v.find('/');
    return slash != std::string::npos && parseInt(v.substr(0, slash), 0, 99999, &o.chunk) &&
           parseInt(v.substr(slash + 1), 1, 100000, &o.chunks) && o.chunk < o.chunks;
}

// One option that takes a value (takesValue(arg)); false with *error set when the value is bad.
bool readValue(const std::string& arg, const std::string& v, Given& g, std::string* error) {
    CaptureOptions& o = g.o;
    if (arg == "--size") {
        if (!parseSize(v, &o.width, &o.height))
            return fail(error, "bad --size '" + v + "' (expected WxH, each 16 to 16384)");
        g.size = true;
    } else if (arg == "--fps") {
        if (!parseInt(v, 1, 240, &o.fps))
            return fail(error, "bad --fps '" + v + "' (expected a whole number from 1 to 240)");
        g.fps = true;
    } else if (arg == "--beat" || arg == "--from" || arg == "--to") {
        // One branch serves all three beat options; the same name test picks the value's target
        // and, below, the flag that marks it as given.
        double* target = arg == "--beat" ? &o.beat : (arg == "--from" ? &o.from : &o.to);
        if (!parseBeat(v, target))
            return fail(error, "bad " + arg + " '" + v + "' (expected a beat, 0 or more)");
        (arg == "--beat" ? g.beat : (arg == "--from" ? g.from : g.to)) = true;
    } else if (arg == "--output" || arg == "-o") {
        if (v.empty()) return fail(error, "empty --output");
        o.output = v;
    } else if (arg == "--chunk") {
        if (!readChunk(v, o)) return fail(error, "bad --chunk '" + v + "' (expected I/N with 0 <= I < N)");
        g.chunk = true;
    } else if (arg == "--stats-csv") {
        if (v.empty()) return fail(error, "empty --stats-csv");
        o.statsCsv = v;
        // A CSV file implies the statistics it is built from.
        o.stats = true;
    } else if (arg == "--join") {
        if (v.empty()) return fail(error, "empty --join");
        o.join = v;
    } else if (arg == "--scene") {
        if (v == "quillmoor")
            o.scene = CaptureOptions::Scene::Quillmoor;
        else if (v == "beat-test")
            o.scene = CaptureOptions::Scene::BeatTest;
        else
            return fail(error, "unknown --scene '" + v + "' (quillmoor or beat-test)");
    } else if (arg == "--preset") {
        g.preset = v;
        // Only "party" is known; the name is kept so the preset can be applied after all arguments
        // are read.
        if (g.preset != "party") return fail(error, "unknown --preset '" + g.preset + "' (party)");
    }
    return true;
}

bool readArguments(int argc, const char* const* argv, Given& g, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (readFlag(arg, g)) continue;
        // An argument that is neither a flag nor a value option stops the parse at once.
        if (!takesValue(arg)) return fail(error, "unknown argument '" + arg + "'");
        if (i + 1 >= argc) return fail(error, "option " + arg + " needs a value");
        // The next argument is taken as the value even when it starts with "--", so "--output
        // --stats" sets the output to "--stats".
        if (!readValue(arg, argv[++i], g, error)) return false;
    }
    return true;
}

// "--list-parts" only loads the demo: nothing is rendered or written.
bool listPartsMode(const Given& g, std::string* error) {
    // --size, --scene and --quiet stay allowed, since loading the demo can still use them.
    if (g.beat || g.from || g.to || g.fps || g.o.stats || !g.o.output.empty() || !g.preset.empty() ||
        g.chunk || !g.o.join.empty()) {
        *error =
            "--list-parts takes no --beat, --from/--to, --fps, --output, --stats, --preset, --chunk or "
            "--join";
        return false;
    }
    return true;
}

// A still or a range, never both, and a range that runs forward.
bool checkWhat(const Given& g, std::string* error) {
    // Both forms given at once, neither given, or half a range are each rejected with their own
    // message.
    if (g.beat && (g.from || g.to)) return fail(error, "--beat and --from/--to exclude each other");
    if (!g.beat && !(g.from && g.to)) {
        *error = g.from || g.to ? "a range needs both --from and --to"
                                : "nothing to capture (--beat or --from/--to)";
        return false;
    }
    // A zero-length or backward range is refused here, so frameCount never sees to <= from.
    if (!g.beat && g.o.to <= g.o.from) return fail(error, "--to must lie after --from");
    return true;
}

bool evenSize(const CaptureOptions& o, std::string* error) {
    // 4:2:0 chroma halves both sides.
    if (o.width % 2 != 0 || o.height % 2 != 0) return fail(error, "a video needs an even width and height");
    return true;
}

bool joinMode(Given& g, std::string* error) {
    // checkWhat has already required --from and --to unless --beat was given, so refusing --beat
    // leaves only full ranges.
    if (g.beat || !endsWith(g.o.output, ".mp4") || g.o.stats || g.chunk) {
        *error = "--join takes a range (--from/--to) and --output FILE.mp4, no --stats or --chunk";
        return false;
    }
    g.o.mode = CaptureOptions::Mode::Join;
    return evenSize(g.o, error);
}

// A still: a PNG, or only measured with --stats.
bool stillMode(Given& g, std::string* error) {
    CaptureOptions& o = g.o;
    if (g.chunk) return fail(error, "--chunk applies to a range, not to --beat");
    // With no file, a still can only be measured; from and to both equal the beat, so the capturer
    // treats it as a one-frame range.
    if (o.output.empty()) {
        if (!o.stats) return fail(error, "--beat needs --output FILE.png or --stats");
        o.mode = CaptureOptions::Mode::Measure;
        o.from = o.beat;
        o.to = o.beat;
    } else if (endsWith(o.output, ".png")) {
        o.mode = CaptureOptions::Mode::Still;
    } else {
        return fail(error, "--beat writes a .png file, not '" + o.output + "'");
    }
    return true;
}

// A range: numbered frames, a video, or only measured with --stats.
bool rangeMode(Given& g, std::string* error) {
    CaptureOptions& o = g.o;
    if (o.output.empty()) {
        if (!o.stats) return fail(error, "a range needs --output DIR/ or FILE.mp4, or --stats");
        o.mode = CaptureOptions::Mode::Measure;
    } else if (endsWith(o.output, "/")) {
        o.mode = CaptureOptions::Mode::Frames;
    } else if (endsWith(o.output, ".mp4")) {
        o.mode = CaptureOptions::Mode::Video;
        if (!evenSize(o, error)) return false;
    } else {
        *error = "a range writes into a directory ending in '/' or a .mp4 file, not '" + o.output + "'";
        return false;
    }
    // The mode is chosen first so the chunk check can read it: only Frames and Measure can be
    // sliced.
    if (g.chunk && o.mode != CaptureOptions::Mode::Frames && o.mode != CaptureOptions::Mode::Measure) {
        // A video's audio must run over the whole range: chunks join through --join.
        *error = "--chunk writes frames into a directory (or measures with --stats), not a video";
        return false;
    }
    return true;
}

}  // namespace

bool parseCaptureOptions(int argc, const char* const* argv, CaptureOptions* options, std::string* error) {
    Given g;
    if (!readArguments(argc, argv, g, error)) return false;
    // Help takes precedence over every mode check below, although errors in the arguments
    // themselves are still reported first.
    if (g.help) {
        g.o.mode = CaptureOptions::Mode::Help;
    } else if (g.listParts) {
        if (!listPartsMode(g, error)) return false;
        g.o.mode = CaptureOptions::Mode::ListParts;
    } else {
        // The preset fills in what the command line leaves open.
        if (g.preset == "party") {
            // The preset is applied before the checks, and only where --size or --fps was not
            // given.
            if (!g.size) g.o.width = 1920, g.o.height = 1080;
            if (!g.fps) g.o.fps = 60;
        }
        if (!checkWhat(g, error)) return false;
        if (!g.o.join.empty()) {
            if (!joinMode(g, error)) return false;
        } else {
            if (!(g.beat ? stillMode(g, error) : rangeMode(g, error))) return false;
            // This test sits only in the non-join branch, so --preset party together with --join
            // is accepted.
            if (g.preset == "party" && g.o.mode != CaptureOptions::Mode::Video)
                return fail(error, "--preset party makes a video (--output FILE.mp4)");
        }
    }
    *options = g.o;
    return true;
}

const char* captureUsage() {
    // The exit codes in this text are the CaptureExit values 0, 2, 3 and 4.
    return "Usage: quillmoor-capture [options]\n"
           "Renders the demo off-screen, clocked by the song, and writes what it rendered.\n"
           "\n"
           "  --beat B --output FILE.png          one still at beat B\n"
           "  --from A --to B --output DIR/       numbered frames DIR/frame_000000.png ... for [A, B)\n"
           "  --from A --to B --output FILE.mp4   H.264 (yuv420p) video with the song's AAC audio\n"
           "  --fps N             frames per second of a range (1-240, default 30); also the step\n"
           "                      at which a still or range inside a part is led in from its start\n"
           "  --chunk I/N         only slice I (0..N-1) of N equal slices of the range's frames,\n"
           "                      numbered as in the whole range; the frames before it are run\n"
           "                      through unwritten, so the slices join to exactly one run's frames\n"
           "  --join DIR/ --from A --to B --output FILE.mp4\n"
           "                      a video of the range's frames found in DIR/ (written in chunks)\n"
           "                      with the song's audio of the whole range\n"
           "  --size WxH          frame size (default 1280x720; any size, not only display modes)\n"
           "  --preset party      video at 1920x1080, 60 fps (--size/--fps still override)\n"
           "  --scene NAME        quillmoor (default) or beat-test (a white flash after every beat)\n"
           "  --stats             print the load time and per-part CPU and GPU frame times;\n"
           "                      without --output the range is only rendered and measured\n"
           "  --stats-csv FILE    --stats, and one row per frame into FILE: frame,beat,part,cpu_ms,\n"
           "                      gpu_ms,fsp, then the GPU milliseconds of every pass\n"
           "                      (scripts/plot-frame-times.py draws it)\n"
           "  --list-parts        load the demo and print its registered parts in timeline order,\n"
           "                      one line each: NAME<tab>BEGIN<tab>END (it plays in beats [BEGIN, END))\n"
           "  --quiet             no progress on stderr\n"
           "  --help              this text\n"
           "\n"
           "Frame k of a range shows beat A + k/fps in beats' time: the offline audio mix is the clock.\n"
           "A still or a range that starts inside a part first runs the part from its first beat at\n"
           "the same frame step without writing, so it shows what a viewer sees: a still at beat B\n"
           "equals frame B of a range started at the part's start.\n"
           "Runs under X11 (Xvfb is enough); without DISPLAY it uses SDL's offscreen (EGL) video driver.\n"
           "\n"
           "Exit codes: 0 done, 2 bad arguments or a range outside the song, 3 the demo failed to\n"
           "load (window, GL context, content), 4 the output failed (not writable, ffmpeg missing\n"
           "or failing).\n";
}

}  // namespace qm

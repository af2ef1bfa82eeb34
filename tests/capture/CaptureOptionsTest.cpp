/*
 * Tests for parseCaptureOptions and the helpers on CaptureOptions. Each table case builds an argv
 * behind a fixed program name and parses it. It then checks either the chosen mode and resolved
 * values, or that parsing fails with an error containing an expected phrase. Further tests cover
 * splitting a frame range into chunks, --help overriding incomplete arguments, the usage text, and
 * frameCount over a half-open beat range.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture/CaptureOptions.h"

namespace {

using qm::CaptureOptions;
using Mode = CaptureOptions::Mode;

// Puts a program name first so the arguments land in argv[1] onward; the c_str pointers stay valid
// because args outlives the call.
bool parse(const std::vector<std::string>& args, CaptureOptions* options, std::string* error) {
    std::vector<const char*> argv = {"quillmoor-capture"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    return qm::parseCaptureOptions(static_cast<int>(argv.size()), argv.data(), options, error);
}

// One accepted command line and the values it should produce; from and to are compared only for
// modes other than Still and Help.
struct GoodCase {
    std::vector<std::string> args;
    Mode mode;
    CaptureOptions::Scene scene;
    int width, height, fps;
    double from, to;
    bool stats;
};

TEST(CaptureOptions, AcceptsEveryModeWithItsDefaults) {
    using S = CaptureOptions::Scene;
    // The mode follows from the arguments. --beat with --output is Still. --beat with --stats
    // alone is Measure, with from and to both set to the beat. A range written to a directory
    // ending in '/' is Frames, and a range written to .mp4 is Video. Without options the size is
    // 1280x720 at 30 fps; the party preset gives 1920x1080 at 60.
    const std::vector<GoodCase> cases = {
        {{"--help"}, Mode::Help, S::Quillmoor, 1280, 720, 30, 0, 0, false},
        {{"--beat", "12.5", "--output", "a.png"}, Mode::Still, S::Quillmoor, 1280, 720, 30, 0, 0, false},
        {{"--beat", "3", "--stats"}, Mode::Measure, S::Quillmoor, 1280, 720, 30, 3, 3, true},
        // A table of the frames is a measurement too.
        {{"--from", "1", "--to", "2", "--stats-csv", "t.csv"},
         Mode::Measure,
         S::Quillmoor,
         1280,
         720,
         30,
         1,
         2,
         true},
        {{"--from", "8", "--to", "12", "--output", "frames/"},
         Mode::Frames,
         S::Quillmoor,
         1280,
         720,
         30,
         8,
         12,
         false},
        {{"--from", "0", "--to", "4.5", "--fps", "24", "--size", "640x360", "--output", "out.mp4"},
         Mode::Video,
         S::Quillmoor,
         640,
         360,
         24,
         0,
         4.5,
         false},
        {{"--preset", "party", "--from", "1", "--to", "2", "--output", "p.mp4"},
         Mode::Video,
         S::Quillmoor,
         1920,
         1080,
         60,
         1,
         2,
         false},
        // Explicit values win over the preset, whatever the order.
        {{"--size", "1280x720", "--preset", "party", "--fps", "50", "--from", "1", "--to", "2", "-o",
          "p.mp4"},
         Mode::Video,
         S::Quillmoor,
         1280,
         720,
         50,
         1,
         2,
         false},
        {{"--scene", "beat-test", "--from", "2", "--to", "3", "--stats", "--quiet"},
         Mode::Measure,
         S::BeatTest,
         1280,
         720,
         30,
         2,
         3,
         true},
        {{"--list-parts"}, Mode::ListParts, S::Quillmoor, 1280, 720, 30, 0, 0, false},
        {{"--scene", "beat-test", "--size", "320x180", "--list-parts", "--quiet"},
         Mode::ListParts,
         S::BeatTest,
         320,
         180,
         30,
         0,
         0,
         false},
        {{"--size", "17x4096", "--beat", "0", "--output", "dir/odd.png"},
         Mode::Still,
         S::Quillmoor,
         17,
         4096,
         30,
         0,
         0,
         false},
    };
    for (const GoodCase& c : cases) {
        std::string joined;
        // The joined arguments label every failure in this iteration through SCOPED_TRACE.
        for (const std::string& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        CaptureOptions o;
        std::string error;
        // ASSERT returns from the whole test on the first rejected case, since the field checks
        // after it would mean nothing.
        ASSERT_TRUE(parse(c.args, &o, &error)) << error;
        EXPECT_EQ(o.mode, c.mode);
        EXPECT_EQ(o.scene, c.scene);
        EXPECT_EQ(o.width, c.width);
        EXPECT_EQ(o.height, c.height);
        EXPECT_EQ(o.fps, c.fps);
        // For these modes the table's from and to values are not compared.
        if (c.mode != Mode::Still && c.mode != Mode::Help) {
            EXPECT_DOUBLE_EQ(o.from, c.from);
            EXPECT_DOUBLE_EQ(o.to, c.to);
        }
        EXPECT_EQ(o.stats, c.stats);
    }
}

// A command line that must be rejected, and a phrase that the error message must contain.
struct BadCase {
    std::vector<std::string> args;
    const char* errorPart;
};

TEST(CaptureOptions, RejectsBadArgumentsWithAReason) {
    // Covers non-numeric, negative, NaN and overflowing numbers, modes that conflict, chunk specs
    // that are not k/n with 0 <= k < n, the wrong output kind for a mode, odd sizes for video,
    // unknown names, empty values, and anything combined with --list-parts.
    const std::vector<BadCase> cases = {
        {{}, "nothing to capture"},
        {{"--bogus"}, "unknown argument"},
        {{"--beat"}, "needs a value"},
        {{"--beat", "x", "--output", "a.png"}, "bad --beat"},
        {{"--beat", "-1", "--output", "a.png"}, "bad --beat"},
        {{"--beat", "nan", "--output", "a.png"}, "bad --beat"},
        {{"--beat", "1e400", "--output", "a.png"}, "bad --beat"},
        {{"--beat", "2", "--output", "a.mp4"}, "writes a .png"},
        {{"--beat", "2"}, "--beat needs --output"},
        {{"--beat", "2", "--from", "1", "--to", "3", "--output", "a.png"}, "exclude each other"},
        {{"--from", "1", "--to", "3", "--chunk", "3/3", "--output", "d/"}, "bad --chunk"},
        {{"--from", "1", "--to", "3", "--chunk", "1", "--output", "d/"}, "bad --chunk"},
        {{"--from", "1", "--to", "3", "--chunk", "0/0", "--output", "d/"}, "bad --chunk"},
        {{"--from", "1", "--to", "3", "--chunk", "-1/2", "--output", "d/"}, "bad --chunk"},
        {{"--beat", "2", "--chunk", "0/2", "--output", "a.png"}, "--chunk applies to a range"},
        // A chunk's video would carry only the chunk's audio: chunks join through --join.
        {{"--from", "1", "--to", "3", "--chunk", "0/2", "--output", "v.mp4"}, "not a video"},
        {{"--join", "d/", "--from", "1", "--to", "3", "--output", "d2/"}, "--join takes a range"},
        {{"--join", "d/", "--beat", "1", "--output", "v.mp4"}, "--join takes a range"},
        {{"--join", "d/", "--from", "1", "--to", "3", "--stats", "--output", "v.mp4"},
         "--join takes a range"},
        {{"--join", "d/", "--size", "161x90", "--from", "1", "--to", "3", "--output", "v.mp4"}, "even width"},
        {{"--list-parts", "--chunk", "0/2"}, "--list-parts takes no"},
        {{"--from", "1", "--output", "d/"}, "needs both"},
        {{"--from", "3", "--to", "3", "--output", "d/"}, "after --from"},
        {{"--from", "4", "--to", "3", "--output", "d/"}, "after --from"},
        {{"--from", "1", "--to", "3"}, "a range needs --output"},
        {{"--from", "1", "--to", "3", "--output", "frames"}, "directory ending in '/'"},
        {{"--from", "1", "--to", "3", "--output", "a.png"}, "directory ending in '/'"},
        {{"--from", "1", "--to", "3", "--fps", "0", "--output", "d/"}, "bad --fps"},
        {{"--from", "1", "--to", "3", "--fps", "241", "--output", "d/"}, "bad --fps"},
        {{"--from", "1", "--to", "3", "--fps", "29.97", "--output", "d/"}, "bad --fps"},
        {{"--size", "1280", "--beat", "1", "--output", "a.png"}, "bad --size"},
        {{"--size", "8x8", "--beat", "1", "--output", "a.png"}, "bad --size"},
        {{"--size", "1280x-720", "--beat", "1", "--output", "a.png"}, "bad --size"},
        {{"--size", "99999x720", "--beat", "1", "--output", "a.png"}, "bad --size"},
        {{"--size", "641x360", "--from", "1", "--to", "2", "--output", "v.mp4"}, "even width and height"},
        {{"--scene", "nope", "--beat", "1", "--output", "a.png"}, "unknown --scene"},
        {{"--preset", "tv", "--from", "1", "--to", "2", "--output", "v.mp4"}, "unknown --preset"},
        {{"--preset", "party", "--from", "1", "--to", "2", "--output", "d/"}, "makes a video"},
        {{"--beat", "1", "--output", ""}, "empty --output"},
        {{"--from", "1", "--to", "2", "--stats-csv", ""}, "empty --stats-csv"},
        {{"--from", "1", "--to", "2", "--stats-csv"}, "needs a value"},
        {{"--list-parts", "--stats-csv", "t.csv"}, "--list-parts takes no"},
        // Listing the parts renders nothing: no range, output or measurement.
        {{"--list-parts", "--beat", "1"}, "--list-parts takes no"},
        {{"--list-parts", "--from", "1", "--to", "2"}, "--list-parts takes no"},
        {{"--list-parts", "--output", "parts.txt"}, "--list-parts takes no"},
        {{"--list-parts", "--stats"}, "--list-parts takes no"},
        {{"--list-parts", "--fps", "10"}, "--list-parts takes no"},
        {{"--list-parts", "--preset", "party"}, "--list-parts takes no"},
    };
    for (const BadCase& c : cases) {
        std::string joined;
        for (const std::string& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        CaptureOptions o;
        std::string error;
        // EXPECT rather than ASSERT, so every failing case is reported instead of only the first
        // one.
        EXPECT_FALSE(parse(c.args, &o, &error));
        // A substring match ties the check to one phrase rather than to the message's full
        // wording.
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
    }
}

TEST(CaptureOptions, ChunksAndJoinsRanges) {
    CaptureOptions o;
    std::string error;
    // --chunk k/n on a range stores chunk k of n, and a range written to a directory still selects
    // Frames.
    ASSERT_TRUE(parse({"--from", "1", "--to", "3", "--chunk", "2/5", "--output", "d/"}, &o, &error)) << error;
    EXPECT_EQ(o.mode, Mode::Frames);
    EXPECT_EQ(o.chunk, 2);
    EXPECT_EQ(o.chunks, 5);
    // Chunking also works with --stats and no output, which selects Measure.
    ASSERT_TRUE(parse({"--from", "1", "--to", "3", "--chunk", "0/1", "--stats"}, &o, &error)) << error;
    EXPECT_EQ(o.mode, Mode::Measure);
    // --join with a range and an .mp4 output selects Join and keeps the directory exactly as
    // given.
    ASSERT_TRUE(parse({"--join", "frames/", "--from", "1", "--to", "3", "--fps", "10", "--output", "v.mp4"},
                      &o, &error))
        << error;
    EXPECT_EQ(o.mode, Mode::Join);
    EXPECT_EQ(o.join, "frames/");
    EXPECT_EQ(o.fps, 10);
    // The lead-in of a still steps at --fps.
    ASSERT_TRUE(parse({"--beat", "110", "--fps", "60", "--output", "a.png"}, &o, &error)) << error;
    EXPECT_EQ(o.mode, Mode::Still);
    EXPECT_EQ(o.fps, 60);
}

TEST(CaptureOptions, ChunksCoverEveryFrameOnce) {
    // The totals include ones smaller than the chunk count, such as 1 frame in 16 chunks, where
    // most chunks must come out empty.
    for (int64_t total : {1, 2, 7, 13, 100, 14701}) {
        for (int32_t chunks : {1, 2, 3, 8, 16}) {
            SCOPED_TRACE(std::to_string(total) + " frames in " + std::to_string(chunks));
            int64_t expected = 0;
            for (int32_t c = 0; c < chunks; ++c) {
                int64_t first = 0, end = 0;
                // Each chunk's [first, end) must start where the previous one ended, and its size
                // may differ from total / chunks by at most one. For example, 7 frames in 3 chunks
                // give sizes of 2 or 3 that add up to 7.
                CaptureOptions::chunkFrames(total, c, chunks, &first, &end);
                EXPECT_EQ(first, expected);
                EXPECT_GE(end, first);
                EXPECT_LE(end - first, total / chunks + 1);
                EXPECT_GE(end - first, total / chunks);
                expected = end;
            }
            // The last chunk must end at total, so that no frame is dropped or repeated.
            EXPECT_EQ(expected, total);
        }
    }
}

TEST(CaptureOptions, HelpWinsOverOtherwiseIncompleteArguments) {
    CaptureOptions o;
    std::string error;
    // --help wins even when --from lacks --to, or when --list-parts is combined with --stats, both
    // of which fail on their own.
    ASSERT_TRUE(parse({"--from", "3", "--help"}, &o, &error));
    EXPECT_EQ(o.mode, Mode::Help);
    ASSERT_TRUE(parse({"--list-parts", "--stats", "--help"}, &o, &error));
    EXPECT_EQ(o.mode, Mode::Help);
    const std::string usage = qm::captureUsage();
    EXPECT_NE(usage.find("Exit codes"), std::string::npos);
    EXPECT_NE(usage.find("--list-parts"), std::string::npos);
}

TEST(CaptureOptions, FrameCountCoversTheHalfOpenRange) {
    struct Case {
        double from, to;
        int fps, bpm;
        int64_t frames;
    } cases[] = {
        {8, 12.6666, 30, 140, 60},  // 2 s less a hair: 60 frames, not 61
        {8, 12.666666667, 30, 140, 60},
        {8, 12, 30, 120, 60},  // exactly 2 s: frame 60 would start at the end
        {0, 1, 30, 140, 13},   // 0.4286 s
        {0, 4, 60, 140, 103},
        {3, 3.001, 24, 140, 1},
    };
    for (const Case& c : cases) {
        CaptureOptions o;
        o.mode = Mode::Frames;
        o.from = c.from;
        o.to = c.to;
        o.fps = c.fps;
        EXPECT_EQ(o.frameCount(c.bpm), c.frames) << c.from << ".." << c.to << " at " << c.fps;
    }
    // A still is a single frame, whatever its from and to.
    CaptureOptions still;
    still.mode = Mode::Still;
    EXPECT_EQ(still.frameCount(140), 1);
}

}  // namespace

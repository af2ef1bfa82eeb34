/*
 * Checks the pure helpers around frame capture, so that they can be tested without a GL context or
 * a loaded demo. FrameCapture's clock, frame naming, part listing and output check come first,
 * then a round trip of PngWriter output through the engine's PNGLoader. FrameStats' per-part and
 * per-pass summaries follow, then the shell quoting VideoEncoder's header declares. The output
 * check and the PNG tests create files under the working directory, and the output check changes
 * PATH for the length of each call.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Timeline.h"
#include "capture/CaptureOptions.h"
#include "capture/FrameCapture.h"
#include "capture/PngWriter.h"
#include "capture/VideoEncoder.h"
#include "loaders/PNGLoader.h"
#include "playback/FrameStats.h"

namespace {

namespace fs = std::filesystem;
using qm::CaptureOptions;
using qm::FrameCapture;

// Each step is measured as the difference of two absolute offsets, so a rounding error in one
// frame cannot build up over an hour of frames.
TEST(FrameCapture, SampleOffsetsAccumulateWithoutDrift) {
    for (int fps : {1, 24, 25, 30, 60, 144, 240}) {
        SCOPED_TRACE(fps);
        // After any whole number of seconds the clock sits on the exact sample.
        for (int64_t seconds : {1, 7, 3600})
            EXPECT_EQ(FrameCapture::sampleOffset(seconds * fps, fps), seconds * 44100);
        // Steps differ by at most one sample from the ideal 44100 / fps.
        const int64_t low = 44100 / fps, high = (44100 + fps - 1) / fps;
        // Three seconds of frames cover every residue of the fractional step at these rates.
        for (int64_t k = 0; k < 3 * fps; ++k) {
            const int64_t step = FrameCapture::sampleOffset(k + 1, fps) - FrameCapture::sampleOffset(k, fps);
            EXPECT_GE(step, low);
            EXPECT_LE(step, high);
        }
    }
    EXPECT_EQ(FrameCapture::sampleOffset(0, 30), 0);
    // 44100 / 24 = 1837.5: frame 1 drops the half sample and frame 2 gets it back, landing on
    // exactly 3675.
    EXPECT_EQ(FrameCapture::sampleOffset(1, 24), 1837);
    EXPECT_EQ(FrameCapture::sampleOffset(2, 24), 3675);
}

// A trailing slash on the directory is optional. Numbers are padded to six digits, and a wider
// number is written in full, never cut.
TEST(FrameCapture, NumbersFramesInTheDirectory) {
    EXPECT_EQ(FrameCapture::framePath("out/", 0), "out/frame_000000.png");
    EXPECT_EQ(FrameCapture::framePath("out", 42), "out/frame_000042.png");
    EXPECT_EQ(FrameCapture::framePath("a/b/", 1234567), "a/b/frame_1234567.png");
}

TEST(FrameCapture, ListsPartsOneLineEachInTimelineOrder) {
    auto entry = [](const char* name, float begin, float end) {
        ember::PartEntry e;
        e.name = name;
        e.begin = begin;
        e.end = end;
        return e;
    };
    // Registration order is kept, overlaps and gaps included; fractional
    // beats print without trailing zeros.
    const std::vector<ember::PartEntry> entries = {entry("Intro", 0.0f, 96.0f), entry("Flow", 96.0f, 224.0f),
                                                   entry("Overlay", 100.5f, 130.25f),
                                                   entry("Late", 300.0f, 301.0f)};
    // Each line is name, begin and end, separated by tabs and ending in a newline. An empty list
    // gives an empty string.
    EXPECT_EQ(FrameCapture::formatParts(entries),
              "Intro\t0\t96\nFlow\t96\t224\nOverlay\t100.5\t130.25\nLate\t300\t301\n");
    EXPECT_EQ(FrameCapture::formatParts({}), "");
}

// The scratch tree gives each case its own condition: a parent that exists, one that is missing, a
// directory where a file is wanted, and a regular file where a directory is wanted.
TEST(FrameCapture, ChecksTheOutputBeforeLoading) {
    const fs::path base = fs::current_path() / "check-output";
    // Clears an earlier run, so that "missing", "nope" and a.png really are absent when the cases
    // run.
    fs::remove_all(base);
    fs::create_directories(base / "existing");
    // A regular file, so that a frames directory beneath it cannot be created.
    std::ofstream(base / "plain.txt") << "x";
    // An empty directory. With PATH pointing only at it, no ffmpeg can be found, which is how the
    // video case without ffmpeg is made.
    const fs::path fakeBin = base / "bin";
    fs::create_directories(fakeBin);

    struct Case {
        CaptureOptions::Mode mode;
        std::string output;
        bool withFfmpeg;
        int expected;
    } cases[] = {
        {CaptureOptions::Mode::Still, (base / "a.png").string(), true, qm::kExitOk},
        {CaptureOptions::Mode::Still, (base / "missing" / "a.png").string(), true, qm::kExitOutput},
        {CaptureOptions::Mode::Still, (base / "existing").string(), true, qm::kExitOutput},
        {CaptureOptions::Mode::Frames, (base / "new" / "deeper/").string(), true, qm::kExitOk},
        {CaptureOptions::Mode::Frames, (base / "plain.txt" / "frames/").string(), true, qm::kExitOutput},
        {CaptureOptions::Mode::Video, (base / "v.mp4").string(), true, qm::kExitOk},
        {CaptureOptions::Mode::Video, (base / "v.mp4").string(), false, qm::kExitOutput},
        {CaptureOptions::Mode::Video, (base / "nope" / "v.mp4").string(), true, qm::kExitOutput},
        {CaptureOptions::Mode::Measure, "", true, qm::kExitOk},
        {CaptureOptions::Mode::ListParts, "", false, qm::kExitOk},
    };
    // getenv may return null, and constructing a std::string from null is undefined, hence the
    // empty fallback.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        setenv("PATH", c.withFfmpeg ? path.c_str() : fakeBin.c_str(), 1);
        CaptureOptions o;
        o.mode = c.mode;
        o.output = c.output;
        std::string error;
        const int code = FrameCapture::checkOutput(o, &error);
        // PATH is restored before any expectation runs, so the next case and later tests see the
        // real one.
        setenv("PATH", path.c_str(), 1);
        EXPECT_EQ(code, c.expected) << error;
        // Every refusal must come with a message for the user.
        if (code != qm::kExitOk) {
            EXPECT_FALSE(error.empty());
        }
    }
    // The frames mode creates its directory, nested parents included, as part of the check.
    EXPECT_TRUE(fs::is_directory(base / "new" / "deeper"));
    // The still check may look at a.png's parent, but it must not create the file.
    EXPECT_FALSE(fs::exists(base / "a.png")) << "the check must not leave files behind";
}

TEST(PngWriter, WritesPixelsTheLoaderReadsBackExactly) {
    const int w = 7, h = 3;  // odd width: rows are not 4-byte aligned
    std::vector<uint8_t> rgb(w * h * 3);
    // The bytes wrap modulo 256 and vary from one byte to the next, so swapped channels, shifted
    // rows or a wrong stride would show as mismatches.
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 37 + 11);
    const std::string path = "pattern.png";
    std::string error;
    ASSERT_TRUE(qm::PngWriter::write(path, w, h, rgb, &error)) << error;

    ember::Ref<ember::PNGLoader> loader(new ember::PNGLoader());
    ember::DecodedImage image;
    ASSERT_TRUE(loader->readImage(path, image));
    ASSERT_EQ(image.width, w);
    ASSERT_EQ(image.height, h);
    const uint8_t* pixels = static_cast<const uint8_t*>(image.pixels);
    // The loader may flip rows for GL; compare row sets in either order.
    bool topDown = true, bottomUp = true;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 3; ++x) {
            topDown &= pixels[y * w * 3 + x] == rgb[y * w * 3 + x];
            bottomUp &= pixels[(h - 1 - y) * w * 3 + x] == rgb[y * w * 3 + x];
        }
    EXPECT_TRUE(topDown || bottomUp);

    // Equal pixels, equal files.
    ASSERT_TRUE(qm::PngWriter::write("pattern2.png", w, h, rgb, &error));
    std::ifstream a(path, std::ios::binary), b("pattern2.png", std::ios::binary);
    std::string da((std::istreambuf_iterator<char>(a)), {}), db((std::istreambuf_iterator<char>(b)), {});
    EXPECT_EQ(da, db);
}

// A missing directory fails with "cannot write" in the message. A buffer of 4 × 4 × 3 = 48 bytes,
// given as 4 × 5 (60 bytes wanted), is refused without creating the file.
TEST(PngWriter, FailsCleanlyOnBadInput) {
    std::string error;
    std::vector<uint8_t> rgb(4 * 4 * 3, 0);
    EXPECT_FALSE(qm::PngWriter::write("missing-dir/x.png", 4, 4, rgb, &error));
    EXPECT_NE(error.find("cannot write"), std::string::npos);
    EXPECT_FALSE(qm::PngWriter::write("short.png", 4, 5, rgb, &error));
    EXPECT_FALSE(std::filesystem::exists("short.png"));
}

TEST(FrameStats, SummarisesPerPartWithNearestRankPercentile) {
    qm::FrameStats stats;
    // Frame i spends i ms on the CPU, 2i ms on the GPU and makes 1000 + i GL calls.
    for (int i = 1; i <= 20; ++i) stats.add({"tunnel"}, i, 2.0 * i, 1000.0 + i);
    // A frame outside every part is filed under kNoPart. Without a call count, it counts zero GL
    // calls.
    stats.add({}, 5.0, 1.0);
    // A frame in two parts counts fully toward each of them.
    stats.add({"tunnel", "overlay"}, 100.0, 50.0, 4000.0);

    // Parts come out in the order they were first seen.
    ASSERT_EQ(stats.parts(), (std::vector<std::string>{"tunnel", qm::FrameStats::kNoPart, "overlay"}));
    qm::FrameStats::Summary cpu = stats.cpu("tunnel");
    EXPECT_EQ(cpu.frames, 21);
    EXPECT_DOUBLE_EQ(cpu.mean, (210.0 + 100.0) / 21.0);
    EXPECT_DOUBLE_EQ(cpu.p95, 20.0);  // rank ceil(0.95 × 21) = 20
    EXPECT_DOUBLE_EQ(cpu.worst, 100.0);
    EXPECT_DOUBLE_EQ(stats.gpu("tunnel").worst, 50.0);
    // The 21st tunnel frame adds 4000 calls to the twenty frames' 20 × 1000 + 210.
    EXPECT_DOUBLE_EQ(stats.glCalls("tunnel").mean, (20 * 1000.0 + 210.0 + 4000.0) / 21.0);
    EXPECT_DOUBLE_EQ(stats.glCalls("tunnel").worst, 4000.0);
    EXPECT_DOUBLE_EQ(stats.glCalls(qm::FrameStats::kNoPart).worst, 0.0);
    EXPECT_EQ(stats.cpu("overlay").frames, 1);
    EXPECT_EQ(stats.cpu("absent").frames, 0);

    EXPECT_DOUBLE_EQ(qm::FrameStats::percentile({}, 95), 0.0);
    // Sorted {1, 2, 3}. The 50th percentile is rank ceil(1.5) = 2, which is 2, and the 100th is
    // rank 3, which is 3. An empty list gives 0.
    EXPECT_DOUBLE_EQ(qm::FrameStats::percentile({3, 1, 2}, 50), 2.0);
    EXPECT_DOUBLE_EQ(qm::FrameStats::percentile({3, 1, 2}, 100), 3.0);
    const std::string table = stats.format();
    EXPECT_NE(table.find("tunnel"), std::string::npos);
    EXPECT_NE(table.find("gpu p95"), std::string::npos);
    EXPECT_NE(table.find("gl mean"), std::string::npos);
}

TEST(FrameStats, GivesPassesPerPartAndEveryGpuFigureInFullScreenPasses) {
    qm::FrameStats stats;
    stats.add({"Flow"}, 1.0, 8.0);
    // Pass timings go to the frame last added for the same parts.
    stats.addPasses({"Flow"}, {{"G-buffer", 2.0}, {"lights", 4.0}});
    stats.add({"Flow"}, 1.0, 12.0);
    // A pass that first shows in the second frame counts 0 for the first.
    stats.addPasses({"Flow"}, {{"G-buffer", 2.0}, {"shadow maps", 6.0}});
    EXPECT_EQ(stats.passes("Flow"), (std::vector<std::string>{"G-buffer", "lights", "shadow maps"}));
    // Lights ran 4 ms in frame one and is absent from frame two, so (4 + 0) / 2 = 2.
    EXPECT_DOUBLE_EQ(stats.pass("Flow", "lights").mean, 2.0);
    EXPECT_DOUBLE_EQ(stats.pass("Flow", "shadow maps").mean, 3.0);
    EXPECT_DOUBLE_EQ(stats.pass("Flow", "shadow maps").worst, 6.0);
    EXPECT_EQ(stats.pass("Flow", "absent").frames, 0);

    // No unit before the reference is known.
    EXPECT_EQ(stats.format().find("reference pass"), std::string::npos);
    // Before a reference is set, the columns in full-screen passes print "-".
    EXPECT_NE(stats.format().find("lights               2.000     4.000         -         -"),
              std::string::npos);
    stats.setReference(0.5, "a textured quad into an RGBA16F target of 64x36");
    const std::string table = stats.format();
    EXPECT_NE(table.find("reference pass: 0.5000 ms (a textured quad into an RGBA16F target of 64x36)"),
              std::string::npos);
    // GPU mean 10 ms, worst 12 ms: 20 and 24 passes; the lights pass 2 ms: 4 passes.
    EXPECT_NE(table.find("Flow                           2     20.00     24.00     24.00"), std::string::npos)
        << table;
    // Lights: a mean of 2 ms and a worst of 4 ms, over a 0.5 ms reference, are 4 and 8 passes.
    EXPECT_NE(table.find("Flow                     lights               2.000     4.000      4.00      8.00"),
              std::string::npos)
        << table;
}

// Single quotes keep $() literal for the shell. An embedded quote closes the quoting, is escaped,
// then reopens it.
TEST(VideoEncoder, QuotesPathsForTheShell) {
    EXPECT_EQ(qm::shellQuote("a b"), "'a b'");
    EXPECT_EQ(qm::shellQuote("it's"), "'it'\\''s'");
    EXPECT_EQ(qm::shellQuote("$(rm -rf x)"), "'$(rm -rf x)'");
}

}  // namespace

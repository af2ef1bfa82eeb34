/*
 * Tests that the logger's per-thread capture holds lines until the main thread writes them, that
 * ImagePrefetcher's background decodes match what PNGLoader and JPEGLoader give on the calling
 * thread, and that nextMipLevel produces bilinear downsamples. The fixtures write noisy PNG and
 * JPEG files to the working directory before each prefetcher is started. Jobs are then taken by
 * index, and each take writes that job's captured log lines at that moment. The reference decodes
 * run under their own capture, so only what take writes reaches the log file.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "LoaderFixtures.h"
#include "core/Logger.h"
#include "loaders/ImagePrefetcher.h"
#include "loaders/JPEGLoader.h"
#include "loaders/PNGLoader.h"

using namespace ember;
using namespace loadertest;

namespace {

// Rows are packed with no padding, width * channels bytes each. Each byte is a gradient term of at
// most 179 plus the top five bits of a seed that advances per byte (0 to 31), so the sum peaks at
// 210 and never wraps. The seed is a by-value copy, so the same arguments always give the same
// bytes.
Bytes noisyRows(uint32_t width, uint32_t height, int channels, uint32_t seed) {
    Bytes rows;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width * uint32_t(channels); ++x) {
            seed = seed * 1664525u + 1013904223u;
            rows.push_back(uint8_t((x * 3 + y * 11) % 180 + (seed >> 27)));
        }
    return rows;
}

// An image of noise in the given colour type and channel count.
PngSpec noisyPng(uint32_t width, uint32_t height, int colorType, int channels, uint32_t seed) {
    // The channel count only sizes the rows; the caller must pass one that matches colorType, for
    // example 4 with RGBA and 1 with GRAY.
    PngSpec spec;
    spec.width = width;
    spec.height = height;
    spec.colorType = colorType;
    spec.rows = noisyRows(width, height, channels, seed);
    return spec;
}

}  // namespace

// Lines written under a capture, from any thread, reach the file only when
// the main thread writes them, at its depth; the logger's depth is untouched.
TEST(LoggerCapture, KeepsAThreadsLinesUntilWritten) {
    // Opens a fresh log file, so contents() below sees only what this test writes.
    LogCapture log;
    Logger& logger = Logger::instance();
    std::vector<std::string> kept;
    std::thread worker([&] {
        // While this capture lives, lines from this thread are collected instead of written to the
        // file. Section markers are collected as plain "[inner]" lines, with no indent.
        Logger::Capture capture;
        logger.writeLine("first");
        logger.beginSection("inner");
        logger.writeFormatted("number %d", 7);
        logger.endSection("inner");
        {
            // A nested capture takes the lines written while it is alive, so "nested" never
            // appears in the outer capture's list.
            Logger::Capture nested;
            logger.writeLine("nested");
            EXPECT_EQ(nested.lines(), std::vector<std::string>{"nested"});
        }
        logger.writeLine("last");
        kept = capture.lines();
    });
    worker.join();
    EXPECT_EQ(kept, (std::vector<std::string>{"first", "[inner]", "number 7", "[inner]", "last"}));
    // Nothing reached the file, and the worker's sections left the shared depth at zero.
    EXPECT_EQ(log.contents(), "");
    EXPECT_EQ(logger.depth(), 0);

    logger.beginSection("load");
    // Replayed inside a section, each kept line gets one tab, while the section markers themselves
    // stay unindented.
    logger.writeLines(kept);
    logger.endSection("load");
    EXPECT_EQ(log.contents(), "[load]\n\tfirst\n\t[inner]\n\tnumber 7\n\t[inner]\n\tlast\n[load]\n");
}

// Images decoded on workers are the ones the loaders give on this thread
// (pixels and every level), failures included; what a job logged is written
// when, and only when, it is taken.
TEST(ImagePrefetch, DecodesWhatTheLoadersDecodeAndLogsOnTake) {
    ASSERT_TRUE(writeFile("prefetch-rgba.png", encodePng(noisyPng(37, 19, PNG_COLOR_TYPE_RGBA, 4, 1u))));
    const Bytes grey = encodePng(noisyPng(64, 16, PNG_COLOR_TYPE_GRAY, 1, 2u));
    ASSERT_TRUE(writeFile("prefetch-grey.png", grey));
    // The first half of a valid PNG, which the PNG loader rejects with its load error.
    ASSERT_TRUE(writeFile("prefetch-cut.png", Bytes(grey.begin(), grey.begin() + grey.size() / 2)));
    ASSERT_TRUE(writeFile("prefetch-colour.jpg", encodeJpeg(24, 12, 3, noisyRows(24, 12, 3, 3u))));
    // A single-row image, for which no mip chain is expected.
    ASSERT_TRUE(writeFile("prefetch-row.png", encodePng(noisyPng(16, 1, PNG_COLOR_TYPE_RGB, 3, 4u))));

    // Each job gives a path, whether to use the JPEG loader and whether to premultiply. The RGBA
    // file appears twice, with and without premultiplication, and both missing files must fail.
    const std::vector<ImagePrefetcher::Job> jobs = {
        {"prefetch-rgba.png", false, true},    {"prefetch-missing.png", false, false},
        {"prefetch-colour.jpg", true, false},  {"prefetch-cut.png", false, false},
        {"prefetch-grey.png", false, false},   {"prefetch-row.png", false, false},
        {"prefetch-missing.jpg", true, false}, {"prefetch-rgba.png", false, false},
    };

    for (bool mipmaps : {false, true}) {
        SCOPED_TRACE(mipmaps ? "with levels" : "level 0 only");
        LogCapture log;
        ImagePrefetcher prefetcher;
        ASSERT_TRUE(prefetcher.start(jobs, mipmaps, 3));
        ASSERT_EQ(prefetcher.size(), jobs.size());

        // The last job first: the failures before it have not been written.
        PreparedImage last;
        // Taking the last job first shows that earlier jobs' failures stay unwritten until their
        // own take.
        const bool lastOk = prefetcher.take(jobs.size() - 1, last);
        EXPECT_TRUE(lastOk);
        EXPECT_FALSE(log.contains("prefetch-missing.png"));
        EXPECT_FALSE(log.contains("Error while loading PNG image"));

        for (size_t i = 0; i < jobs.size(); ++i) {
            SCOPED_TRACE(jobs[i].path);
            PNGLoader png;
            JPEGLoader jpeg;
            png.setMipmaps(mipmaps);
            jpeg.setMipmaps(mipmaps);
            png.setPremultiply(jobs[i].premultiply);
            ImageLoader& loader = jobs[i].jpeg ? static_cast<ImageLoader&>(jpeg) : png;
            PreparedImage expected;
            std::vector<std::string> expectedLines;
            bool expectedOk = false;
            {
                // The reference decode's lines are captured here and never reach the file. They
                // give the exact text that take should write for this job.
                Logger::Capture capture;
                expectedOk = loader.prepareImage(jobs[i].path, expected);
                expectedLines = capture.lines();
            }

            const bool isLast = i + 1 == jobs.size();
            // The log size before the take, so the suffix read afterwards is exactly what the take
            // wrote.
            const size_t before = log.contents().size();
            PreparedImage got;
            bool ok = lastOk;
            // The last job was already taken above, so its result is reused. Its log text is not
            // checked below.
            if (isLast)
                got = std::move(last);
            else
                ok = prefetcher.take(i, got);
            ASSERT_EQ(ok, expectedOk);
            std::string written;
            for (const std::string& line : expectedLines) written += line + "\n";
            if (!isLast) {
                EXPECT_EQ(log.contents().substr(before), written);
            }
            // A failed job must leave no pixel buffer.
            if (!ok) {
                EXPECT_EQ(got.image.pixels, nullptr);
                continue;
            }
            ASSERT_EQ(got.image.width, expected.image.width);
            ASSERT_EQ(got.image.height, expected.image.height);
            ASSERT_EQ(got.image.channels, expected.image.channels);
            EXPECT_EQ(got.image.format, expected.image.format);
            EXPECT_EQ(0, std::memcmp(got.image.pixels, expected.image.pixels, got.image.byteSize()));
            ASSERT_EQ(got.levels.size(), expected.levels.size());
            // A chain down to 1 x 1 for images, none for a row or without mipmaps.
            const bool chained = mipmaps && got.image.height > 1;
            EXPECT_EQ(got.levels.empty(), !chained);
            if (chained) {
                EXPECT_EQ(got.levels.back().width, 1);
                EXPECT_EQ(got.levels.back().height, 1);
            }

            for (size_t l = 0; l < got.levels.size(); ++l) {
                EXPECT_EQ(got.levels[l].width, expected.levels[l].width);
                EXPECT_EQ(got.levels[l].height, expected.levels[l].height);
                EXPECT_EQ(got.levels[l].pixels, expected.levels[l].pixels) << "level " << l + 1;
            }
        }
        // The failures' lines came out in list order.
        const std::string all = log.contents();
        // prefetch-missing.png is job 1 and prefetch-cut.png is job 3. Both are taken in index
        // order, so the missing file's line comes first.
        const size_t missing = all.find("PNG: unable to open prefetch-missing.png");
        const size_t damaged = all.find("Error while loading PNG image");
        ASSERT_NE(missing, std::string::npos);
        ASSERT_NE(damaged, std::string::npos);
        EXPECT_LT(missing, damaged);

        PreparedImage again;
        // A taken index fails a second time, and an index equal to size() fails too.
        EXPECT_FALSE(prefetcher.take(0, again)) << "a job is taken once";
        EXPECT_FALSE(prefetcher.take(jobs.size(), again)) << "out of range";
    }
}

// Dropping a prefetcher with jobs left neither waits for them nor leaks them.
TEST(ImagePrefetch, StopsWithJobsLeft) {
    ASSERT_TRUE(writeFile("prefetch-big.png", encodePng(noisyPng(256, 256, PNG_COLOR_TYPE_RGB, 3, 5u))));
    // Sixty-four 256x256 jobs with mip levels, of which only the first is taken. The prefetcher is
    // then destroyed at the end of scope with 63 jobs untaken.
    std::vector<ImagePrefetcher::Job> jobs(64, ImagePrefetcher::Job{"prefetch-big.png", false, false});
    ImagePrefetcher prefetcher;
    ASSERT_TRUE(prefetcher.start(jobs, true, 2));
    PreparedImage first;
    EXPECT_TRUE(prefetcher.take(0, first));
    EXPECT_EQ(first.image.width, 256);
}

// With both sizes even, a level is exactly the rounded mean of each 2 x 2
// block (bilinear filtering at the texel centres); with an odd size, each
// texel is the bilinear sample at its centre mapped into the level above,
// within the last bit of rounding.
TEST(ImageMipLevels, AreTheBilinearSampleAtEachTexelCentre) {
    // The cases mix even sizes, odd sizes, a single column and a single row.
    const struct {
        int32_t w, h, channels;
    } cases[] = {{8, 6, 4}, {2, 2, 3}, {64, 2, 1}, {6, 10, 2}, {7, 5, 3}, {1, 9, 1}, {16, 1, 4}, {3, 3, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + "x" + std::to_string(c.channels));
        const Bytes src = noisyRows(uint32_t(c.w), uint32_t(c.h), c.channels, uint32_t(c.w * 31 + c.h));
        std::vector<uint8_t> dst;
        int32_t dw = 0, dh = 0;
        ImageLoader::nextMipLevel(src.data(), c.w, c.h, c.channels, dst, dw, dh);
        // Each size is halved, rounded down, and kept at least 1, for example 7x5 to 3x2 and 1x9
        // to 1x4.
        ASSERT_EQ(dw, std::max(1, c.w / 2));
        ASSERT_EQ(dh, std::max(1, c.h / 2));
        ASSERT_EQ(dst.size(), size_t(dw * dh * c.channels));
        const bool even = c.w % 2 == 0 && c.h % 2 == 0;
        // Coordinates are clamped, so samples past an edge repeat the edge texel.
        auto texel = [&](int32_t x, int32_t y, int32_t ch) {
            x = std::clamp(x, 0, c.w - 1);
            y = std::clamp(y, 0, c.h - 1);
            return double(src[size_t((y * c.w + x) * c.channels + ch)]);
        };
        for (int32_t y = 0; y < dh; ++y)
            for (int32_t x = 0; x < dw; ++x)
                for (int32_t ch = 0; ch < c.channels; ++ch) {
                    // Maps the destination texel's centre into source coordinates. For w=8 and
                    // dw=4, x=0 gives 0.5*2-0.5=0.5, halfway between source columns 0 and 1, which
                    // is their mean. For w=7 and dw=3, x=0 gives 0.5*7/3-0.5≈0.667, so x0=0 and
                    // tx≈0.667. For w=1 and dw=1, it gives sx=0 and tx=0.
                    const double sx = (x + 0.5) * c.w / dw - 0.5, sy = (y + 0.5) * c.h / dh - 0.5;
                    const double fx = std::floor(sx), fy = std::floor(sy);
                    const double tx = sx - fx, ty = sy - fy;
                    const int32_t x0 = int32_t(fx), y0 = int32_t(fy);
                    const double v = (texel(x0, y0, ch) * (1 - tx) + texel(x0 + 1, y0, ch) * tx) * (1 - ty) +
                                     (texel(x0, y0 + 1, ch) * (1 - tx) + texel(x0 + 1, y0 + 1, ch) * tx) * ty;
                    // Rounds halves upward. For example, v=12.5 expects 13.
                    const int expected = int(std::floor(v + 0.5));
                    const int got = dst[size_t((y * dw + x) * c.channels + ch)];
                    if (even) {
                        ASSERT_EQ(got, expected) << "texel " << x << "," << y;
                    } else {
                        // Odd sizes give fractional weights, so one unit of rounding difference is
                        // allowed.
                        ASSERT_LE(std::abs(got - expected), 1) << "texel " << x << "," << y;
                    }
                }
    }
}

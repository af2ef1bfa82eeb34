/*
 * Tests that need no GL context: the extension lists each loader reports and matches against, and
 * the gzip stream buffer used for compressed input. The stream tests write fixed pseudo-random
 * data with the fixture helpers, then read it back through gzifstream or a bare gzfilebuf. They
 * check the content, the refill count, position reporting, open and close results, behaviour on
 * truncated or corrupted input, and the saved zlib error text.
 */
#include <gtest/gtest.h>

#include <string>

#include "LoaderFixtures.h"
#include "loaders/JPEGLoader.h"
#include "loaders/PNGLoader.h"
#include "loaders/RAWMeshLoader.h"
#include "loaders/ShaderLoader.h"
#include "loaders/gzstream.h"

using namespace ember;
using namespace loadertest;

namespace {

struct CanLoadCase {
    const char* loader;
    const char* path;
    bool expected;
};

// Any kind other than png, jpeg or mesh gives a ShaderLoader rooted at "data/shaders/".
Ref<Loader> makeLoader(const std::string& kind) {
    if (kind == "png") return Ref<Loader>(new PNGLoader);
    if (kind == "jpeg") return Ref<Loader>(new JPEGLoader);
    if (kind == "mesh") return Ref<Loader>(new RAWMeshLoader);
    return Ref<Loader>(new ShaderLoader("data/shaders/"));
}

}  // namespace

TEST(Loader, ExtensionListsAreExact) {
    EXPECT_EQ(makeLoader("png")->extensions(), "png:PNG");
    EXPECT_EQ(makeLoader("jpeg")->extensions(), "jpg:jpeg:jif:jfif");
    EXPECT_EQ(makeLoader("mesh")->extensions(), "rmsh:rmzh");
    // Lists are colon-separated, and the shader list ends with an empty entry.
    EXPECT_EQ(makeLoader("shader")->extensions(), "vert:frag:geom:");
}

TEST(Loader, CanLoadComparesTheLastExtensionCaseSensitively) {
    const CanLoadCase cases[] = {
        {"png", "data/textures/a.png", true},
        {"png", "data/textures/a.PNG", true},
        {"png", "data/textures/a.Png", false},
        {"png", "png", false},
        {"png", "a.png.jpg", false},
        {"png", "dir.png/file", false},
        {"jpeg", "loading.jfif", true},
        {"jpeg", "a.jpg", true},
        {"jpeg", "a.jpeg", true},
        {"jpeg", "a.jif", true},
        {"jpeg", "a.JPG", false},
        {"jpeg", "jpg", false},
        {"mesh", "models/cone.rmzh", true},
        {"mesh", "models/cone.rmsh", true},
        {"mesh", "models/cone.rm", false},
        {"shader", "post/blit.frag", true},
        {"shader", "post/blit.geom", true},
        {"shader", "post/blit.comp", false},
        {"shader", "post/blit.", false},  // the empty entry after the last ":" matches nothing
        {"shader", "vert", false},
    };
    // A path must end in a dot followed by an exact, case-matching list entry, so a.Png,
    // a.png.jpg, dir.png/file and a bare png all fail.
    for (const CanLoadCase& c : cases)
        EXPECT_EQ(makeLoader(c.loader)->canLoad(c.path), c.expected) << c.loader << " " << c.path;
}

namespace {

Bytes patternBytes(size_t size) {
    Bytes bytes(size);
    uint32_t state = 12345;
    for (auto& b : bytes) {
        // Multiplies by 16807 modulo 2^32 and keeps the top byte, giving repeatable data for a
        // given size.
        state = state * 16807u;
        b = uint8_t(state >> 24);
    }
    return bytes;
}

Bytes readAll(std::istream& in) {
    Bytes out;
    char chunk[777];
    // Reads until a read returns nothing. A short final read sets eof and fail, but its gcount
    // bytes are still kept. 777 shares no factor with 512, so chunk ends fall at varying points
    // within the buffer.
    while (in.read(chunk, sizeof(chunk)) || in.gcount() > 0)
        out.insert(out.end(), chunk, chunk + in.gcount());
    return out;
}

// Counts the refills of the buffer.
class CountingBuf : public gzfilebuf {
public:
    int refills = 0;

protected:
    int_type underflow() override {
        // Counts only calls made with the get area exhausted, each of which makes gzfilebuf fetch
        // a new fill.
        if (gptr() == egptr()) ++refills;
        return gzfilebuf::underflow();
    }
};

}  // namespace

TEST(GzStream, ReadsGzipAndPlainFilesUnchanged) {
    const Bytes data = patternBytes(70000);
    ASSERT_TRUE(writeGzip("gz_pattern.gz", data));
    ASSERT_TRUE(writeFile("gz_pattern.bin", data));
    // The .gz file differs from the raw data, so one path truly decompresses while the .bin path
    // is passed through as stored.
    ASSERT_NE(readFile("gz_pattern.gz"), data);  // really compressed on disk
    for (const char* path : {"gz_pattern.gz", "gz_pattern.bin"}) {
        gzifstream in(path);
        ASSERT_FALSE(in.fail()) << path;
        EXPECT_EQ(readAll(in), data) << path;
        EXPECT_TRUE(in.eof());
    }
}

TEST(GzStream, ServesA5000ByteReadAcrossTenRefills) {
    const Bytes data = patternBytes(6000);
    ASSERT_TRUE(writeGzip("gz_refill.gz", data));
    CountingBuf buf;
    ASSERT_NE(buf.open("gz_refill.gz"), nullptr);
    std::istream in(&buf);
    Bytes got(5000);
    in.read(reinterpret_cast<char*>(got.data()), 5000);
    EXPECT_EQ(in.gcount(), 5000);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin()));
    // Ten refills for 5000 bytes implies 512 bytes per refill: nine give 4608 and ten give 5120.
    EXPECT_EQ(buf.refills, 10);
    // What is left of the tenth refill is what the buffer reports as available.
    EXPECT_EQ(buf.in_avail(), 10 * 512 - 5000);
}

TEST(GzStream, PositionsReportMinusOne) {
    ASSERT_TRUE(writeGzip("gz_pos.gz", patternBytes(100)));
    gzifstream in("gz_pos.gz");
    char c[10];
    in.read(c, 10);
    EXPECT_EQ(static_cast<std::streamoff>(in.tellg()), -1);
    // Clearing first means any failure below comes from seekg alone.
    in.clear();
    in.seekg(0);
    EXPECT_TRUE(in.fail());
}

TEST(GzStream, MissingFileFailsAndClosedBufferHasNothingAvailable) {
    gzifstream in("does_not_exist.gz");
    EXPECT_TRUE(in.fail());
    EXPECT_FALSE(in.is_open());
    gzfilebuf buf;
    EXPECT_EQ(buf.in_avail(), -1);
    EXPECT_EQ(buf.close(), nullptr);
    ASSERT_TRUE(writeFile("gz_small.bin", patternBytes(10)));
    ASSERT_NE(buf.open("gz_small.bin"), nullptr);
    // Opening a buffer that is already open returns null. close then succeeds, and the closed
    // buffer again reports -1 available.
    EXPECT_EQ(buf.open("gz_small.bin"), nullptr);  // already open
    EXPECT_EQ(buf.close(), &buf);
    EXPECT_EQ(buf.in_avail(), -1);
}

TEST(GzStream, DamagedGzipEndsEarlyWithoutCrashing) {
    const Bytes data = patternBytes(50000);
    ASSERT_TRUE(writeGzip("gz_whole.gz", data));
    const Bytes gz = readFile("gz_whole.gz");
    // The cuts fall at 5 and 11 bytes, halfway, and 20 bytes before the end. Each must reach eof
    // with fewer bytes than were written.
    for (size_t cut : {size_t(5), size_t(11), gz.size() / 2, gz.size() - 20}) {
        ASSERT_TRUE(writeFile("gz_cut.gz", Bytes(gz.begin(), gz.begin() + cut)));
        gzifstream in("gz_cut.gz");
        ASSERT_FALSE(in.fail());
        const Bytes got = readAll(in);
        EXPECT_LT(got.size(), data.size()) << cut;
        EXPECT_TRUE(in.eof());
    }
    Bytes flipped = gz;
    // For one flipped byte mid-stream, the test only requires eof and no more bytes than were
    // written.
    flipped[gz.size() / 2] ^= 0x5A;
    ASSERT_TRUE(writeFile("gz_flip.gz", flipped));
    gzifstream in("gz_flip.gz");
    const Bytes got = readAll(in);
    EXPECT_TRUE(in.eof());
    EXPECT_LE(got.size(), data.size());
}

TEST(GzStream, DamagedGzipReportsItsErrorPastTheStreamsEnd) {
    const Bytes data = patternBytes(50000);
    ASSERT_TRUE(writeGzip("gz_whole_error.gz", data));
    const Bytes gz = readFile("gz_whole_error.gz");
    ASSERT_TRUE(writeFile("gz_cut_error.gz", Bytes(gz.begin(), gz.begin() + gz.size() / 2)));

    // The message is asked for while the file is open and read after the
    // stream is gone, as a loader reports it once it has given up: zlib frees
    // its own text on close, the copy stays.
    std::string text = "unchanged";
    int code = Z_OK;
    {
        gzifstream in("gz_cut_error.gz");
        ASSERT_FALSE(in.fail());
        readAll(in);
        code = in.rdbuf()->error(&text);
    }
    EXPECT_EQ(code, Z_BUF_ERROR);
    EXPECT_EQ(text, "gz_cut_error.gz: unexpected end of file");

    // No error, or no file: Z_OK and an empty message.
    ASSERT_TRUE(writeGzip("gz_whole_ok.gz", patternBytes(100)));
    gzifstream whole("gz_whole_ok.gz");
    readAll(whole);
    EXPECT_EQ(whole.rdbuf()->error(&text), Z_OK);
    EXPECT_EQ(text, "");
    gzfilebuf closed;
    text = "unchanged";
    EXPECT_EQ(closed.error(&text), Z_OK);
    EXPECT_EQ(text, "");
    // error() also accepts no argument and then only returns the code.
    EXPECT_EQ(closed.error(), Z_OK);
}

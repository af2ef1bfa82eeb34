// Every packed file goes through these conversions: fixed byte patterns
// against their values (so a host-order or sign slip shows on any machine),
// and the stream forms at the end of the data.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "core/LittleEndian.h"

using namespace ember;

namespace {

TEST(LittleEndian, BytesAndValuesCorrespondBothWays) {
    struct Case {
        unsigned char bytes[4];
        uint32_t word;
        int32_t integer;
        float real;
    };
    const Case cases[] = {
        {{0x01, 0x02, 0x03, 0x04}, 0x04030201u, 0x04030201, 1.5399896e-36f},
        {{0x00, 0x00, 0x80, 0x3f}, 0x3f800000u, 0x3f800000, 1.0f},
        {{0x00, 0x00, 0x20, 0xc1}, 0xc1200000u, -1054867456, -10.0f},
        {{0xff, 0xff, 0xff, 0xff}, 0xffffffffu, -1, 0.0f},  // a NaN: compared by its bits below
        {{0xfe, 0xff, 0xff, 0x7f}, 0x7ffffffeu, 0x7ffffffe, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(le::load32(c.bytes), c.word);
        EXPECT_EQ(le::loadInt(c.bytes), c.integer);
        const float real = le::loadFloat(c.bytes);
        uint32_t bits;
        std::memcpy(&bits, &real, 4);
        EXPECT_EQ(bits, c.word);
        if (c.real != 0.0f) {
            EXPECT_EQ(real, c.real);
        }

        unsigned char stored[3][4];
        le::store32(stored[0], c.word);
        le::storeInt(stored[1], c.integer);
        le::storeFloat(stored[2], real);
        for (const auto& s : stored) EXPECT_EQ(std::memcmp(s, c.bytes, 4), 0);
    }
    const unsigned char pair[2] = {0x34, 0xf2};
    EXPECT_EQ(le::load16(pair), 0xf234);
    unsigned char stored[2];
    le::store16(stored, 0xf234);
    EXPECT_EQ(std::memcmp(stored, pair, 2), 0);
}

TEST(LittleEndian, StreamsWriteTheBytesAndStopAtTheEnd) {
    std::ostringstream out;
    EXPECT_TRUE(le::write16(out, 0x0101));
    EXPECT_TRUE(le::write32(out, 0xdeadbeefu));
    EXPECT_TRUE(le::writeInt(out, -2));
    EXPECT_TRUE(le::writeFloat(out, 0.5f));
    const std::string expected("\x01\x01\xef\xbe\xad\xde\xfe\xff\xff\xff\x00\x00\x00\x3f", 14);
    EXPECT_EQ(out.str(), expected);

    // The three values after the 16-bit one, then a read with three bytes left.
    std::istringstream in(expected.substr(2) + std::string("\x01\x02\x03", 3));
    uint32_t word = 0;
    int32_t integer = 0;
    float real = 0.0f;
    EXPECT_TRUE(le::read32(in, &word));
    EXPECT_TRUE(le::readInt(in, &integer));
    EXPECT_TRUE(le::readFloat(in, &real));
    EXPECT_EQ(word, 0xdeadbeefu);
    EXPECT_EQ(integer, -2);
    EXPECT_EQ(real, 0.5f);
    EXPECT_FALSE(le::readInt(in, &integer));
    EXPECT_EQ(integer, -2) << "a short read leaves the value as it was";

    std::ostringstream closed;
    closed.setstate(std::ios::badbit);
    EXPECT_FALSE(le::write32(closed, 1));
}

}  // namespace

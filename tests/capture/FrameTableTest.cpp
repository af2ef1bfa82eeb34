#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "playback/FrameTable.h"

namespace {

// Columns are every pass any frame ran, in the order first seen; a frame
// that skipped one (the shadow maps outside the Tunnel, the voxel pass in
// parts without cubes) has 0 there, and fsp is the frame's GPU time over the
// reference pass.
TEST(FrameTable, OneRowPerFrameWithEveryPassAsAColumn) {
    qm::FrameTable table;
    table.add(0, 355.5, "House", 12.0, 40.0, {{"G-buffer", 10.0}, {"lights", 20.0}});
    table.add(1, 356.0, "Tunnel", 14.0, 60.0, {{"shadow maps", 5.0}, {"G-buffer", 15.0}, {"lights", 25.0}});
    std::ostringstream out;
    ASSERT_TRUE(table.writeCsv(out, 2.5));
    EXPECT_EQ(out.str(),
              "frame,beat,part,cpu_ms,gpu_ms,fsp,G-buffer,lights,shadow maps\n"
              "0,355.5000,House,12.0000,40.0000,16.0000,10.0000,20.0000,0.0000\n"
              "1,356.0000,Tunnel,14.0000,60.0000,24.0000,15.0000,25.0000,5.0000\n");
}

TEST(FrameTable, WithoutAReferenceFspIsZeroAndAnEmptyTableIsItsHeader) {
    qm::FrameTable table;
    std::ostringstream empty;
    ASSERT_TRUE(table.writeCsv(empty, 0.0));
    EXPECT_EQ(empty.str(), "frame,beat,part,cpu_ms,gpu_ms,fsp\n");
    table.add(7, 1.0, "Intro", 1.0, 3.0, {});
    std::ostringstream out;
    ASSERT_TRUE(table.writeCsv(out, 0.0));
    EXPECT_EQ(out.str(), "frame,beat,part,cpu_ms,gpu_ms,fsp\n7,1.0000,Intro,1.0000,3.0000,0.0000\n");
}

}  // namespace

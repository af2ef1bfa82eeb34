#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "playback/PreRoll.h"

namespace {

using qm::PreRoll;

// The demo's timeline shape: a part without carried state, then one with.
const std::vector<PreRoll::Span> kSpans = {
    {0.0f, 96.0f, false}, {96.0f, 224.0f, true}, {300.0f, 310.0f, false}};

// 140 bpm: 18,900 samples a beat.
PreRoll::Clock clockAt(int32_t fps) {
    PreRoll::Clock clock;
    clock.sampleRate = 44100;
    clock.fps = fps;
    clock.beatAt = [](int64_t sample) { return static_cast<float>(static_cast<double>(sample) / 18900.0); };
    clock.sampleOf = [](double beat) { return std::llround(beat * 18900.0); };
    return clock;
}

TEST(PreRoll, AStillInsideAPartIsAFrameOfTheRangeFromItsStart) {
    const PreRoll::Clock clock = clockAt(30);
    const PreRoll still(kSpans, clock, 110.0, 0);
    const PreRoll range(kSpans, clock, 96.0, 0);
    // 14 beats at 140 bpm are 6 s: frame 180 at 30 fps.
    EXPECT_EQ(still.lead(), 180);
    EXPECT_EQ(range.lead(), 0);
    EXPECT_EQ(still.position(still.indexOf(0)), clock.sampleOf(110.0));
    for (int64_t i = 0; i <= 180; ++i) ASSERT_EQ(still.position(i), range.position(i)) << i;
    EXPECT_EQ(still.replayFrom(), 0);
    EXPECT_EQ(still.replayed(), std::vector<size_t>{1});
}

TEST(PreRoll, EveryChunkOfARangeRunsThroughTheSameFrames) {
    struct Case {
        double from;
        int32_t fps;
    } cases[] = {{103.0, 30}, {90.0, 30}, {100.5, 30}, {97.3, 24}, {0.0, 60}, {250.0, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        const PreRoll::Clock clock = clockAt(c.fps);
        const PreRoll whole(kSpans, clock, c.from, 0);
        for (int64_t first : {1, 17, 240}) {
            const PreRoll chunk(kSpans, clock, c.from, first);
            EXPECT_EQ(chunk.lead(), whole.lead());
            for (int64_t i = 0; i < whole.indexOf(first) + 5; ++i)
                ASSERT_EQ(chunk.position(i), whole.position(i));
            // Replayed: the parts on screen at the chunk's first frame, from the first frame in any of them.
            const int64_t written = chunk.indexOf(first);
            const float beat = clock.beatAt(chunk.position(written));
            std::vector<size_t> onScreen;
            for (size_t s = 0; s < kSpans.size(); ++s)
                if (kSpans[s].active(beat)) onScreen.push_back(s);
            EXPECT_EQ(chunk.replayed(), onScreen);
            if (onScreen.empty()) {
                EXPECT_EQ(chunk.replayFrom(), written);
                continue;
            }
            const float begin = kSpans[onScreen.front()].begin;
            EXPECT_GE(clock.beatAt(chunk.position(chunk.replayFrom())), begin);
            if (chunk.replayFrom() > 0) {
                EXPECT_LT(clock.beatAt(chunk.position(chunk.replayFrom() - 1)), begin);
            }
        }
    }
}

TEST(PreRoll, LeadsInOnThePartsGridAndStartsTheRangeOnItsOwn) {
    const PreRoll::Clock clock = clockAt(30);
    // 4.5 beats into the part: 57.86 frames of the part's grid lie before it.
    const PreRoll offGrid(kSpans, clock, 100.5, 0);
    EXPECT_EQ(offGrid.lead(), 58);
    EXPECT_LT(offGrid.position(57), clock.sampleOf(100.5));
    EXPECT_EQ(offGrid.position(57), clock.sampleOf(96.0) + PreRoll::offset(57, 44100, 30));
    EXPECT_EQ(offGrid.position(58), clock.sampleOf(100.5));
    EXPECT_EQ(offGrid.position(59), clock.sampleOf(100.5) + 1470);

    // At a part's first beat, or between parts, nothing leads in.
    EXPECT_EQ(PreRoll(kSpans, clock, 96.0, 0).lead(), 0);
    EXPECT_EQ(PreRoll(kSpans, clock, 0.0, 0).lead(), 0);
    const PreRoll gap(kSpans, clock, 250.0, 0);
    EXPECT_EQ(gap.lead(), 0);
    EXPECT_EQ(gap.replayFrom(), gap.indexOf(0));
    EXPECT_TRUE(gap.replayed().empty());
    // A part without carried state still leads in: its frames are counted.
    const PreRoll intro(kSpans, clock, 50.0, 0);
    // 50 beats: 945,000 samples; frames of 1,470 samples at 0 … 642 lie before.
    EXPECT_EQ(intro.lead(), 643);
    EXPECT_EQ(intro.replayed(), std::vector<size_t>{0});
}

TEST(PreRoll, ARangeIntoTheNextPartReplaysOnlyThatPart) {
    const PreRoll::Clock clock = clockAt(30);
    // From 90 (Intro), frame 120 (4 s, 9.33 beats later) shows Flow.
    const PreRoll range(kSpans, clock, 90.0, 120);
    const float beat = clock.beatAt(range.position(range.indexOf(120)));
    ASSERT_GE(beat, 96.0f);
    // The range itself is led in from the Intro's start: 90 beats are 1,157.1 frames.
    EXPECT_EQ(range.lead(), 1158);
    EXPECT_EQ(range.replayed(), std::vector<size_t>{1});
    // On the range's own grid: the first of its frames at or after 96.
    EXPECT_GE(clock.beatAt(range.position(range.replayFrom())), 96.0f);
    EXPECT_LT(clock.beatAt(range.position(range.replayFrom() - 1)), 96.0f);
    EXPECT_EQ(range.position(range.replayFrom()),
              clock.sampleOf(90.0) + PreRoll::offset(range.replayFrom() - range.lead(), 44100, 30));
}

}  // namespace

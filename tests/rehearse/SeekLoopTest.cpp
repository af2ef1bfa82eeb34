// Seeking and looping on the offline clock: after every jump and every wrap
// of the loop the sound mixed next is the song at the beat the picture
// shows, and a part whose frames depend on the frames before it has been led
// in from its first beat. The song's samples encode their own frame index, so
// the mixed sound says exactly where in the song it is.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "RehearsalFixtures.h"
#include "capture/FlashPart.h"
#include "sound/SoundFixtures.h"
#include "support/GLTestContext.h"
#include "support/TestLog.h"

namespace {

using namespace rehearsetest;

constexpr float kBpm = 140.0f;
constexpr double kSamplesPerBeat = 60.0 * ember::audio::kSampleRate / kBpm;

// Carries state from frame to frame, like Flow: records every beat it is
// stepped through, drawn or led in.
class StatefulPart : public ember::Part {
public:
    bool initiate() override { return true; }
    void terminate() override {}
    void update(float beat, float) override { beats.push_back(beat); }
    void render(ember::Device*, float, float) override {}
    bool carriesState() const override { return true; }
    std::vector<float> beats;
};

class LoopDemo : public ember::DemoApplication {
public:
    bool registerParts() override {
        // Back to back like the demo's parts, the second beside the stateful one.
        ember::addPart("Flash", 0.0f, new qm::FlashPart(), 16.0f);
        ember::addPart("Flash on", 16.0f, new qm::FlashPart(), 1.0e6f);
        stateful = new StatefulPart();
        ember::addPart("Stateful", 16.0f, stateful.get(), 32.0f);
        return true;
    }
    ember::Ref<StatefulPart> stateful;
};

class SeekLoop : public ::testing::Test {
protected:
    void SetUp() override {
        EMBER_REQUIRE_GL();
        testlog::openLog();
        std::filesystem::create_directories("data/music");
        ASSERT_TRUE(soundtest::writeMarkedWav("data/music/song.wav", 20 * ember::audio::kSampleRate));
        writeManifest("");
        demo_.reset(new OfflineTestDemo<LoopDemo>(32, 32));
        ASSERT_TRUE(demo_->load()) << testlog::readLog();
        ASSERT_TRUE(target_.create(32, 32));
        rehearsal_.reset(new qm::Rehearsal(*demo_));
    }
    void TearDown() override {
        rehearsal_.reset();
        demo_.reset();
    }

    struct Frame {
        float beat = 0;      // what the picture shows
        bool white = false;  // what it looks like
        int64_t heard = 0;   // the song frame the next mixed sample comes from
    };
    // One frame as the rehearsal plays it: the picture at the song's beat,
    // then the next 60th of a second of sound mixed.
    Frame frame() {
        Frame f;
        f.beat = rehearsal_->beginFrame();
        f.white = target_.render(demo_->renderDevice(), f.beat, 1.0f / 60.0f) == 0xffffffu;
        pcm_.clear();
        demo_->sound()->advance(kFrameSamples, &pcm_);
        f.heard = soundtest::frameOf(pcm_.data());
        return f;
    }
    static int64_t sampleOf(double beat) { return std::llround(beat * kSamplesPerBeat); }
    static bool flashAt(double beat) { return beat - std::floor(beat) < 0.125; }

    std::unique_ptr<OfflineTestDemo<LoopDemo>> demo_;
    FrameTarget target_;
    std::unique_ptr<qm::Rehearsal> rehearsal_;
    std::vector<int16_t> pcm_;
};

TEST_F(SeekLoop, EveryJumpPutsTheSoundWhereThePictureIs) {
    ASSERT_TRUE(rehearsal_->setLoop(0.0f, 40.0f));
    struct Jump {
        const char* what;
        std::function<void(qm::Rehearsal&)> act;
        double beat;  // where sound and picture are afterwards
    };
    const Jump jumps[] = {
        {"seek to a beat", [](qm::Rehearsal& r) { r.seek(10.0f); }, 10.0},
        {"seek between beats", [](qm::Rehearsal& r) { r.seek(10.5f); }, 10.5},
        {"one bar on", [](qm::Rehearsal& r) { r.step(qm::Rehearsal::kBarBeats, true); }, 12.0},
        {"one bar back: the start of the bar it is in",
         [](qm::Rehearsal& r) { r.step(qm::Rehearsal::kBarBeats, false); }, 12.0},
        {"one bar back from a bar's start",
         [](qm::Rehearsal& r) {
             r.seek(12.0f);
             r.step(qm::Rehearsal::kBarBeats, false);
         },
         8.0},
        {"one phrase on", [](qm::Rehearsal& r) { r.step(qm::Rehearsal::kPhraseBeats, true); }, 16.0},
        {"the second part's start", [](qm::Rehearsal& r) { r.jumpToPart(2); }, 16.0},
        {"inside the stateful part", [](qm::Rehearsal& r) { r.seek(21.25f); }, 21.25},
        {"the loop's start", [](qm::Rehearsal& r) { r.home(); }, 0.0},
    };
    for (const Jump& jump : jumps) {
        SCOPED_TRACE(jump.what);
        jump.act(*rehearsal_);
        const Frame f = frame();
        EXPECT_NEAR(f.beat, jump.beat, 1e-4);
        EXPECT_EQ(f.heard, sampleOf(jump.beat));
        EXPECT_EQ(f.white, flashAt(jump.beat));
        // A few frames on, picture and sound still go together.
        for (int i = 0; i < 3; ++i) {
            const Frame next = frame();
            // The beat is a float: one sample either way is its rounding.
            EXPECT_NEAR(next.heard, sampleOf(next.beat), 1) << "frame " << i;
            EXPECT_EQ(next.white, flashAt(next.beat));
        }
    }
}

TEST_F(SeekLoop, TheLoopWrapsSoundAndPictureTogetherAndLeadsInThePartThere) {
    // The loop starts inside the stateful part, which begins at 16.
    ASSERT_TRUE(rehearsal_->setLoop(20.0f, 22.0f));
    rehearsal_->seek(21.75f);
    // Led in frame by frame from the part's first beat up to the jump, at the lead-in's frame step.
    const double step = kBpm / 60.0 / qm::Rehearsal::kLeadInFps;
    const int64_t frames = static_cast<int64_t>(std::ceil((21.75 - 16.0) / step));
    EXPECT_EQ(rehearsal_->lastLeadInFrames(), frames);
    ASSERT_EQ(static_cast<int64_t>(demo_->stateful->beats.size()), frames);
    EXPECT_FLOAT_EQ(demo_->stateful->beats.front(), 16.0f);
    EXPECT_LT(demo_->stateful->beats.back(), 21.75f);
    EXPECT_GE(demo_->stateful->beats.back(), 21.75f - step - 1e-4);

    int wraps = 0;
    float previous = 21.75f;
    for (int i = 0; i < 120 && wraps < 2; ++i) {
        const size_t steps = demo_->stateful->beats.size();
        const Frame f = frame();
        // The picture and the sound mixed next never part.
        ASSERT_NEAR(f.heard, sampleOf(f.beat), 1) << "frame " << i << " at beat " << f.beat;
        EXPECT_EQ(f.white, flashAt(f.beat));
        EXPECT_GE(f.beat, 20.0f);
        EXPECT_LT(f.beat, 22.0f);
        if (f.beat < previous) {
            ++wraps;
            // The sound wrapped sample-exactly; the part was led in again to where it is.
            EXPECT_LT(f.beat, 20.0f + 1.0f / 60.0f * kBpm / 60.0f + 1e-4f);
            EXPECT_FLOAT_EQ(demo_->stateful->beats[steps], 16.0f);
        }
        previous = f.beat;
    }
    EXPECT_EQ(wraps, 2);
    EXPECT_NE(testlog::readLog().find("Rehearsal: loop 20 to 22"), std::string::npos);
}

TEST_F(SeekLoop, PausedTheClockStandsAndJumpsStillMoveSoundAndPicture) {
    ASSERT_TRUE(rehearsal_->setLoop(0.0f, 40.0f));
    rehearsal_->seek(5.0f);
    rehearsal_->setPaused(true);
    Frame f = frame();
    EXPECT_NEAR(f.beat, 5.0f, 1e-4);
    EXPECT_EQ(rehearsal_->frameTime(0.02), 0.0);
    // Nothing plays while paused: the mixer gives silence and the song stays.
    EXPECT_EQ(demo_->demoSong()->positionInBytes(), static_cast<uint64_t>(sampleOf(5.0)) * 4u);
    rehearsal_->seek(7.0f);
    f = frame();
    EXPECT_NEAR(f.beat, 7.0f, 1e-4);
    EXPECT_TRUE(f.white);
    rehearsal_->setPaused(false);
    f = frame();
    EXPECT_NEAR(f.beat, 7.0f, 1e-4);
    EXPECT_EQ(f.heard, sampleOf(7.0));
}

}  // namespace

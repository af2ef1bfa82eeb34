// A part's parameter file saved while the loop plays: the part reads it again
// and its envelopes return the new values; a file that does not read leaves
// the part with what it had. On a scratch copy of the demo's own data, with
// the real Flow part.
#include <gtest/gtest.h>

#include <filesystem>

#include "RehearsalFixtures.h"
#include "Schedule.h"
#include "parts/Flow.h"
#include "scene/Envelope.h"
#include "sound/SoundFixtures.h"
#include "support/GLTestContext.h"
#include "support/TestLog.h"

namespace {

using namespace rehearsetest;

// The production's content with Flow alone on the timeline.
class FlowOnly : public qm::Quillmoor {
public:
    bool registerParts() override {
        ember::addPart(qm::Schedule::Flow.name, qm::Schedule::Flow.begin, new qm::Flow(),
                       qm::Schedule::Flow.end);
        return true;
    }
};

ember::Ref<ember::Envelope> constant(float value) {
    ember::Ref<ember::Envelope> envelope(new ember::Envelope());
    ember::Envelope::Key key;
    key.shape = ember::Envelope::Linear;
    key.time = 0.0f;
    key.value = value;
    envelope->addKey(key);
    return envelope;
}

TEST(ParameterReload, AnEditedParameterFileChangesWhatThePartsEnvelopesReturn) {
    EMBER_REQUIRE_GL();
    const std::filesystem::path data = std::filesystem::path(EMBER_RUN_DIR) / "data";
    EMBER_REQUIRE(std::filesystem::exists(data / "flow.dat"), "no generated content in " + data.string());
    std::filesystem::copy(data, "data", std::filesystem::copy_options::recursive);
    testlog::openLog();

    OfflineTestDemo<FlowOnly> demo(320, 180);
    qm::ContentReloader reloader(demo);
    ember::FileObserver::install(&reloader);
    ASSERT_TRUE(demo.load()) << testlog::readLog();
    reloader.finishStartUp();
    ASSERT_TRUE(reloader.readManifest());
    qm::FileWatcher watcher;
    ASSERT_TRUE(watcher.watch("data"));
    qm::Rehearsal rehearsal(demo);
    ASSERT_TRUE(rehearsal.setLoop(96.0f, 104.0f));
    rehearsal.seek(100.0f);
    FrameTarget target;
    ASSERT_TRUE(target.create(320, 180));

    auto* flow = dynamic_cast<qm::DemoPart*>(ember::timelineEntries().at(0).part.get());
    ASSERT_NE(flow, nullptr);
    const qm::PartParameters& parameters = flow->parameters();
    ASSERT_NE(parameters.envelope("camera"), nullptr);
    const float before = parameters.envelope("camera")->evaluate(100.0f);
    auto frame = [&] {
        for (const std::string& path : watcher.takeChanges()) reloader.fileChanged(path);
        demo.sound()->advance(kFrameSamples);
        target.render(demo.renderDevice(), rehearsal.beginFrame(), 1.0f / 60.0f);
    };
    // Plays until the camera envelope returns `value` at beat 100, at most kPatience.
    auto playUntil = [&](float value) {
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < kPatience) {
            frame();
            if (parameters.envelope("camera")->evaluate(100.0f) == value) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    };

    // The file as the content tool writes it, with the camera envelope held at 7.5.
    ember::Ref<ember::Envelope> running(parameters.envelope("camera"));
    ASSERT_TRUE(parameters.setEnvelope("camera", constant(7.5f)));
    {
        std::ofstream out("data/flow.dat.new", std::ios::binary);
        ASSERT_TRUE(flow->save(out));
    }
    ASSERT_TRUE(parameters.setEnvelope("camera", running));
    ASSERT_EQ(parameters.envelope("camera")->evaluate(100.0f), before);
    // Saved over the old file the way editors do: a new file renamed into place.
    std::filesystem::rename("data/flow.dat.new", "data/flow.dat");

    ASSERT_TRUE(playUntil(7.5f)) << testlog::readLog();
    EXPECT_NE(testlog::readLog().find("Reload data/flow.dat: Flow's parameters read again"),
              std::string::npos)
        << testlog::readLog();

    // A file cut inside its first block does not read: the envelopes stay as they were.
    const std::string whole = soundtest::readBytes("data/flow.dat");
    writeText("data/flow.dat", whole.substr(0, 10));
    const auto start = std::chrono::steady_clock::now();
    while (testlog::readLog().find("Flow's parameters do not read") == std::string::npos &&
           std::chrono::steady_clock::now() - start < kPatience) {
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_NE(
        testlog::readLog().find("Reload data/flow.dat: Flow's parameters do not read (see log.txt); the "
                                "previous ones stay"),
        std::string::npos)
        << testlog::readLog();
    EXPECT_EQ(parameters.envelope("camera")->evaluate(100.0f), 7.5f);
    ember::FileObserver::install(nullptr);
}

}  // namespace

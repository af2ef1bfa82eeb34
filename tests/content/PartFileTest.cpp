// The parts' generated parameter files against the parts that read them: what
// a part changes frame by frame (the Tunnel's fade of the exposure, the
// House's gamma and distortion envelopes, the Intro's morph value, the Flow's
// shape displacements) is the frame's own and never reaches what save writes.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "Schedule.h"
#include "core/Object.h"
#include "fuzz/OfflineParts.h"

namespace contenttest {
namespace {

using ember::Ref;

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(PartFiles, ASaveAfterFramesWritesWhatWasLoaded) {
    struct Case {
        const char* file;
        qm::PartSpan span;
        std::function<Ref<qm::DemoPart>()> make;
    };
    const Case cases[] = {
        {"intro.dat", qm::Schedule::Intro, [] { return Ref<qm::DemoPart>(new ember::fuzz::OfflineIntro()); }},
        {"flow.dat", qm::Schedule::Flow, [] { return Ref<qm::DemoPart>(new ember::fuzz::OfflineFlow()); }},
        {"pinhead.dat", qm::Schedule::PinHead,
         [] { return Ref<qm::DemoPart>(new ember::fuzz::OfflinePinHead()); }},
        {"house.dat", qm::Schedule::House, [] { return Ref<qm::DemoPart>(new ember::fuzz::OfflineHouse()); }},
        {"tunnel.dat", qm::Schedule::Tunnel,
         [] { return Ref<qm::DemoPart>(new ember::fuzz::OfflineTunnel()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string bytes = fileBytes(std::string(EMBER_RUN_DIR) + "/data/" + c.file);
        ASSERT_FALSE(bytes.empty());
        // What a save right after the load writes (the load settles the
        // depth-of-field blur at two passes, whatever the file held).
        std::string loaded;
        {
            Ref<qm::DemoPart> fresh = c.make();
            std::istringstream in(bytes);
            std::ostringstream out;
            ASSERT_TRUE(fresh->load(in) && fresh->save(out));
            loaded = out.str();
        }
        Ref<qm::DemoPart> part = c.make();
        std::istringstream in(bytes);
        ASSERT_TRUE(part->load(in));
        // Every quarter of a beat through the whole part, the fade included.
        for (float beat = c.span.begin; beat < c.span.end; beat += 0.25f) part->update(beat, 1.0f / 30.0f);
        std::ostringstream out;
        ASSERT_TRUE(part->save(out));
        EXPECT_TRUE(out.str() == loaded) << "the frames reached the saved file";
    }
}

}  // namespace
}  // namespace contenttest

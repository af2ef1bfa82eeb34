// A shader saved while the loop plays: the program the part holds is rebuilt
// in place and draws the new source a few frames later; a broken save keeps
// the old program drawing and reports the compiler's message until a good
// save replaces it.
#include <gtest/gtest.h>

#include "RehearsalFixtures.h"
#include "sound/SoundFixtures.h"
#include "support/GLTestContext.h"
#include "support/TestLog.h"

namespace {

using namespace rehearsetest;

const char* const kVertex =
    "#version 330 core\n"
    "void main() {\n"
    "    vec2 p = vec2(float(gl_VertexID & 1) * 4.0 - 1.0, float(gl_VertexID >> 1) * 4.0 - 1.0);\n"
    "    gl_Position = vec4(p, 0.0, 1.0);\n"
    "}\n";

std::string fragment(const char* colour) {
    return std::string("#version 330 core\nout vec4 color;\nvoid main() { color = vec4(") + colour + "); }\n";
}

// Draws a full-screen triangle with the program "probe/flat" it took from
// the registry when it was initiated, as a part holds its programs.
class ProbePart : public ember::Part {
public:
    bool initiate() override {
        program = ember::programRegistry().get("probe/flat");
        return bool(program);
    }
    void terminate() override { program.reset(); }
    void update(float, float) override {}
    void render(ember::Device* device, float, float) override {
        device->setProgram(program.get());
        glDrawArrays(GL_TRIANGLES, 0, 3);
        device->setProgram(nullptr);
    }
    ember::Ref<ember::Program> program;
};

class ProbeDemo : public ember::DemoApplication {
public:
    bool registerParts() override {
        part = new ProbePart();
        ember::addPart("Probe", 0.0f, part.get(), 1.0e6f);
        return true;
    }
    ember::Ref<ProbePart> part;
};

class ShaderReload : public ::testing::Test {
protected:
    void SetUp() override {
        EMBER_REQUIRE_GL();
        testlog::openLog();
        // A scratch data folder: a song, and one program the part draws with.
        std::filesystem::create_directories("data/music");
        ASSERT_TRUE(soundtest::writeMarkedWav("data/music/song.wav", 10 * ember::audio::kSampleRate));
        writeManifest("<program name=\"probe/flat\"/>");
        writeText("data/shaders/probe/flat.vert", kVertex);
        writeText("data/shaders/probe/flat.frag", fragment("1.0, 0.0, 0.0, 1.0"));

        demo_.reset(new OfflineTestDemo<ProbeDemo>(64, 64));
        ASSERT_TRUE(demo_->load()) << testlog::readLog();
        ASSERT_TRUE(target_.create(64, 64));
        reloader_.reset(new qm::ContentReloader(*demo_));
        ASSERT_TRUE(reloader_->readManifest());
        ASSERT_TRUE(watcher_.watch("data"));
        rehearsal_.reset(new qm::Rehearsal(*demo_));
        ASSERT_TRUE(rehearsal_->setLoop(0.0f, 8.0f));
        rehearsal_->seek(2.0f);
        program_ = demo_->part->program;
        glName_ = program_->glName();
        ASSERT_EQ(frame(), 0xff0000u);
    }
    void TearDown() override {
        rehearsal_.reset();
        reloader_.reset();
        demo_.reset();
    }

    // One frame of the loop as the rehearsal runs it: changed files first,
    // then a 60th of a second of song, then the picture at the song's beat.
    uint32_t frame() {
        for (const std::string& path : watcher_.takeChanges()) reloader_->fileChanged(path);
        demo_->sound()->advance(kFrameSamples);
        const float beat = rehearsal_->beginFrame();
        return target_.render(demo_->renderDevice(), beat, 1.0f / 60.0f);
    }

    // Plays frames until the centre pixel is `colour` or `seconds` of wall
    // time went by (the file monitor reports from the kernel in its own time);
    // the frames it took, or -1.
    int playUntil(uint32_t colour, double seconds) {
        const auto start = std::chrono::steady_clock::now();
        for (int frames = 1;; ++frames) {
            if (frame() == colour) return frames;
            if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > seconds)
                return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    std::unique_ptr<OfflineTestDemo<ProbeDemo>> demo_;
    FrameTarget target_;
    qm::FileWatcher watcher_;
    std::unique_ptr<qm::ContentReloader> reloader_;
    std::unique_ptr<qm::Rehearsal> rehearsal_;
    ember::Ref<ember::Program> program_;
    GLuint glName_ = 0;
};

TEST_F(ShaderReload, AnEditedShaderIsInUseAFewFramesLaterInTheSameProgram) {
    writeText("data/shaders/probe/flat.frag", fragment("0.0, 1.0, 0.0, 1.0"));
    const int frames = playUntil(0x00ff00u, kPatience.count());
    ASSERT_GT(frames, 0) << "the edit never reached the picture\n" << testlog::readLog();
    std::printf("[rehearse] shader edit drawn %d frames after the save\n", frames);
    // The part still holds the same object; its GL program is a new one.
    EXPECT_EQ(demo_->part->program.get(), program_.get());
    EXPECT_EQ(ember::programRegistry().get("probe/flat").get(), program_.get());
    EXPECT_NE(program_->glName(), glName_);
    EXPECT_TRUE(reloader_->shaderErrors().empty());
    EXPECT_NE(testlog::readLog().find("Reload data/shaders/probe/flat.frag: relinked probe/flat"),
              std::string::npos)
        << testlog::readLog();
    // The loop went on playing meanwhile.
    EXPECT_GT(rehearsal_->beat(), 2.0f);
}

TEST_F(ShaderReload, ABrokenEditKeepsTheOldProgramAndShowsTheCompilersMessageUntilFixed) {
    struct Case {
        const char* why;
        std::string source;
        const char* message;  // in the reported message
    };
    const Case broken[] = {
        {"does not compile", "#version 330 core\nout vec4 color;\nvoid main() { color = vec4(0.0, 1.0; }\n",
         "flat.frag"},
        {"does not link",
         "#version 330 core\nout vec4 color;\nvec4 shade();\nvoid main() { color = shade(); }\n", "link"},
    };
    for (const Case& c : broken) {
        SCOPED_TRACE(c.why);
        writeText("data/shaders/probe/flat.frag", c.source);
        const auto start = std::chrono::steady_clock::now();
        auto reported = [&] {
            auto found = reloader_->shaderErrors().find("probe/flat");
            return found != reloader_->shaderErrors().end() &&
                   found->second.find(c.message) != std::string::npos;
        };
        while (!reported() && std::chrono::steady_clock::now() - start < kPatience) {
            // The old program keeps drawing on every frame while the broken file waits.
            ASSERT_EQ(frame(), 0xff0000u);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(reported()) << testlog::readLog();
        EXPECT_EQ(program_->glName(), glName_);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(frame(), 0xff0000u);
        EXPECT_NE(testlog::readLog().find("Reload data/shaders/probe/flat.frag: failed, the running program "
                                          "stays: probe/flat ("),
                  std::string::npos)
            << testlog::readLog();
    }

    // Fixed: the new source runs and the message goes.
    writeText("data/shaders/probe/flat.frag", fragment("0.0, 0.0, 1.0, 1.0"));
    ASSERT_GT(playUntil(0x0000ffu, kPatience.count()), 0) << testlog::readLog();
    EXPECT_TRUE(reloader_->shaderErrors().empty());
    EXPECT_EQ(demo_->part->program.get(), program_.get());
}

}  // namespace

// The content manifest against the real GL context: every failure message,
// and the edge cases of sizes, formats, programs and textures.
#include <gtest/gtest.h>

#include <memory>

#include "RuntimeFixtures.h"
#include "loaders/Mesh.h"
#include "rend/Framebuffer.h"
#include "rend/Program.h"
#include "rend/Registry.h"
#include "rend/Texture2D.h"
#include "sound/Song.h"
#include "support/GLTestContext.h"

using namespace ember;
using namespace runtimetest;

namespace {

// Holds one XML fragment for each top-level section. text() joins them in the fixed order song,
// framebuffers, shaders, textures, models inside a demo element. A test replaces one field and the
// others stay as valid empty sections. An empty field drops that section's element altogether,
// which is how the "no song" and similar cases remove an element.
struct Manifest {
    std::string song = R"(<song file="music/song.wav" bpm="140"/>)";
    std::string framebuffers = "<framebuffers/>";
    std::string shaders = "<shaders/>";
    std::string textures = "<textures/>";
    std::string models = "<models/>";
    std::string text() const {
        return "<?xml version=\"1.0\"?>\n<demo>\n" + song + "\n" + framebuffers + "\n" + shaders + "\n" +
               textures + "\n" + models + "\n</demo>\n";
    }
};

// Each test needs a GL context, the shared fixture files on disk and an open log before the
// TestDemo is made. TearDown resets the demo before destroying the Logger singleton, so the demo
// is gone before the logger it may write to.
class ManifestTest : public ::testing::Test {
protected:
    void SetUp() override {
        EMBER_REQUIRE_GL();
        writeCommonContent();
        // Opening log.txt gives the test a fresh log. The failure cases rely on this by requiring
        // the log to begin with the [content] header.
        Logger::instance().open("log.txt");
        demo = std::make_unique<TestDemo>();
    }
    void TearDown() override {
        demo.reset();
        Logger::destroy();
    }
    // Overwrites the single manifest path data/demo.xml on every call and returns the loader's
    // verdict.
    bool load(const Manifest& m) {
        writeText("data/demo.xml", m.text());
        return demo->loadContentFromXML("data/demo.xml");
    }
    std::string logText() { return readText("log.txt"); }

    std::unique_ptr<TestDemo> demo;
};

// One table drives every failure. Each case replaces a single section of an otherwise valid
// manifest and names the exact reason that must be the log's final line before the closing header.
TEST_F(ManifestTest, EveryFailureEndsTheLoadWithItsOwnLine) {
    struct Case {
        const char* what;
        // A pointer to member, so each case chooses which of Manifest's strings it replaces.
        std::string Manifest::*field;
        std::string xml;
        std::string line;
    };
    // Shared opening tag; each framebuffers case appends its own children and closing tag to it.
    const std::string fb = "<framebuffers>";
    // The cases depend on the fixture files: song.wav and tile.png exist, the none.* files and the
    // absent cubemap faces do not, and only plain and capture have stage sources. "texture divisor
    // 0" shows that screen/0 counts as invalid rather than failing later. "fbo incomplete"
    // attaches a depth_24 texture as color0 so that creating the framebuffer fails. "other
    // element" shows that an unknown element inside textures is reported as a failed image/cubemap
    // load.
    const Case cases[] = {
        {"no demo", &Manifest::song, "", ""},  // replaced below by a file without a demo element
        {"no song", &Manifest::song, "", "Unable to find song element"},
        {"song without file", &Manifest::song, R"(<song bpm="140"/>)", "Song without file attribute"},
        {"bpm zero", &Manifest::song, R"(<song file="music/song.wav" bpm="0"/>)",
         "Song without bpm attribute"},
        {"bpm text", &Manifest::song, R"(<song file="music/song.wav" bpm="fast"/>)",
         "Song without bpm attribute"},
        {"song missing", &Manifest::song, R"(<song file="music/none.ogg" bpm="140"/>)",
         "Unable to load song"},
        {"no framebuffers", &Manifest::framebuffers, "", "Unable to find framebuffers element"},
        {"texture attrs", &Manifest::framebuffers,
         fb + R"(<texture name="t" width="4" height="4"/></framebuffers>)",
         "Missing attributes in texture t"},
        {"texture format", &Manifest::framebuffers,
         fb + R"(<texture name="t" width="4" height="4" format="rgba_9999"/></framebuffers>)",
         "Invalid attributes in texture t"},
        {"texture divisor 0", &Manifest::framebuffers,
         fb + R"(<texture name="t" width="screen/0" height="4" format="red_8"/></framebuffers>)",
         "Invalid attributes in texture t"},
        {"texture filtering", &Manifest::framebuffers,
         fb +
             R"(<texture name="t" width="4" height="4" format="red_8"><sampler><filtering/></sampler></texture></framebuffers>)",
         "Unable to find filtering attributes for texture t"},
        {"texture wrap", &Manifest::framebuffers,
         fb +
             R"(<texture name="t" width="4" height="4" format="red_8"><sampler><wrap/></sampler></texture></framebuffers>)",
         "Unable to find wrap attributes for texture t"},
        {"cubemap format", &Manifest::framebuffers,
         fb + R"(<cubemap name="c" width="4" height="4" format="none"/></framebuffers>)",
         "Invalid attributes in texture c"},
        {"renderbuffer attrs", &Manifest::framebuffers,
         fb + R"(<renderbuffer name="r" width="4"/></framebuffers>)", "Missing attributes in renderbuffer r"},
        {"renderbuffer format", &Manifest::framebuffers,
         fb + R"(<renderbuffer name="r" width="4" height="4" format="depth_99"/></framebuffers>)",
         "Invalid attributes in renderbuffer r"},
        {"fbo name", &Manifest::framebuffers, fb + "<fbo/></framebuffers>", "FBO without name"},
        {"fbo type", &Manifest::framebuffers,
         fb +
             R"(<texture name="t" width="4" height="4" format="rgba_8888"/><fbo name="f"><attachment buffer="t" type="color9"/></fbo></framebuffers>)",
         "FBO f unknown attachment type color9"},
        {"fbo buffer", &Manifest::framebuffers,
         fb + R"(<fbo name="f"><attachment buffer="nothing" type="color0"/></fbo></framebuffers>)",
         "Unable to find attachment nothing FBO f"},
        {"fbo incomplete", &Manifest::framebuffers,
         fb +
             R"(<texture name="d" width="4" height="4" format="depth_24"/><fbo name="f"><attachment buffer="d" type="color0"/></fbo></framebuffers>)",
         "Unable to create FBO f"},
        {"no shaders", &Manifest::shaders, "", "Unable to find shaders element"},
        {"program name", &Manifest::shaders, "<shaders><program/></shaders>", "Program without name"},
        {"varying name", &Manifest::shaders,
         R"(<shaders><program name="capture"><feedback><varying/></feedback></program></shaders>)",
         "Feedback varying without name: capture"},
        {"sampler name", &Manifest::shaders,
         R"(<shaders><program name="plain"><sampler/></program></shaders>)",
         "Program sampler without name: plain"},
        {"sampler twice", &Manifest::shaders,
         R"(<shaders><program name="plain"><sampler name="image"/><sampler name="image"/></program></shaders>)",
         "Program sampler image redefined: plain"},
        {"geometry only", &Manifest::shaders, R"(<shaders><program name="plain" geom="yes"/></shaders>)",
         "Program without valid shader setup: plain"},
        {"no stage files", &Manifest::shaders, R"(<shaders><program name="absent"/></shaders>)",
         "Unable to load program absent"},
        {"no textures", &Manifest::textures, "", "Unable to find textures element"},
        {"image attrs", &Manifest::textures, R"(<textures><image name="i"/></textures>)",
         "malformed image/cubemap element"},
        {"image loader", &Manifest::textures, R"(<textures><image name="i" file="tile.tga"/></textures>)",
         "ERROR! Unable to find suitable loader for data/textures/tile.tga\n"},
        {"image missing", &Manifest::textures, R"(<textures><image name="i" file="none.png"/></textures>)",
         "Unable to load image/cubemap i\n"},
        {"other element", &Manifest::textures,
         R"(<textures><image name="i" file="tile.png"/><picture name="p" file="tile.png"/></textures>)",
         "Unable to load image/cubemap p\n"},
        {"image filtering", &Manifest::textures,
         R"(<textures><image name="i" file="tile.png"><sampler><filtering anisotropic="1"/></sampler></image></textures>)",
         "Unable to find filtering attributes"},
        {"image wrap", &Manifest::textures,
         R"(<textures><image name="i" file="tile.png"><sampler><wrap/></sampler></image></textures>)",
         "Unable to find wrap attributes"},
        {"cube face missing", &Manifest::textures, R"(<textures><cubemap name="sky" file="sky"/></textures>)",
         "Unable to load image/cubemap sky\n"},
        {"no models", &Manifest::models, "", "Unable to find models element"},
        {"mesh attrs", &Manifest::models, R"(<models><mesh name="m"/></models>)",
         "Unable to find mesh attributes"},
        {"mesh missing", &Manifest::models, R"(<models><mesh name="m" file="none.rmsh"/></models>)",
         "Unable to load mesh none.rmsh"},
    };
    // Each case builds a fresh Manifest, so a replacement from an earlier case never carries over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reopened for every case so the log holds only this case's output, which the starts-with
        // check below needs.
        Logger::instance().open("log.txt");
        Manifest m;
        // Applying the member pointer changes only the chosen section and leaves the defaults in
        // the rest.
        m.*(c.field) = c.xml;
        std::string text = m.text();
        std::string expected = c.line;
        // "no demo" cannot be expressed by replacing one section, so its whole file is swapped for
        // one whose root element is not demo.
        if (std::string(c.what) == "no demo") {
            text = "<?xml version=\"1.0\"?>\n<production/>\n";
            expected = "Unable to find demo element";
        }
        writeText("data/demo.xml", text);
        EXPECT_FALSE(demo->loadContentFromXML("data/demo.xml"));
        // The section is closed on the way out, and the reason is its last line
        // (loaders may have explained the details before it).
        const std::string log = logText();
        // The tail is the reason indented by a tab, then the header written again. For example,
        // "bpm text" must end in a tab, "Song without bpm attribute", a newline and "[content]".
        const std::string tail = "\t" + expected + "\n[content]\n";
        // rfind with position 0 can only match at the start, so this is a starts-with test.
        EXPECT_EQ(log.rfind("[content]\n", 0), 0u) << log;
        // Guards the substr below. A log shorter than the tail would make the start position wrap
        // around, and substr would throw.
        ASSERT_GE(log.size(), tail.size()) << log;
        EXPECT_EQ(log.substr(log.size() - tail.size()), tail) << log;
        // The registries are global and keep whatever an earlier case added. They are emptied so
        // the next case cannot find leftover names such as t or plain.
        textureRegistry().clear();
        framebufferRegistry().clear();
        programRegistry().clear();
        meshRegistry().clear();
    }
}

// Both a missing file and a malformed file fail before any section is read.
TEST_F(ManifestTest, UnreadableFilesNameThePathAndTheParserError) {
    EXPECT_FALSE(demo->loadContentFromXML("data/absent.xml"));
    std::string log = logText();
    EXPECT_NE(log.find("\tUnable to load data/absent.xml\n"), std::string::npos) << log;

    // Reopened so the second check sees only the malformed file's output.
    Logger::instance().open("log.txt");
    // The song element is never closed, so the document is not well-formed. The expected log puts
    // the parser's message, prefixed with "XML: ", on the line right after the path.
    writeText("data/demo.xml", "<demo><song file=\"x\" bpm=\"1\"></demo>");
    EXPECT_FALSE(demo->loadContentFromXML("data/demo.xml"));
    log = logText();
    EXPECT_NE(log.find("\tUnable to load data/demo.xml\n\tXML: "), std::string::npos) << log;
}

// Screen-relative sizes are resolved against TestDemo's 640x360: screen/2 by screen gives 320x360,
// and screen/4 by screen/4 gives 160x90. The fbo is listed before the buffers it uses, and a
// repeated name keeps the first definition.
TEST_F(ManifestTest, RenderTargetSizesFormatsAndStates) {
    Manifest m;
    m.framebuffers = R"(<framebuffers>
        <fbo name="gbuffer"><attachment buffer="half" type="color0"/><attachment buffer="depth" type="depth_stencil"/></fbo>
        <texture name="half" width="screen/2" height="screen" format="rgba_fp16"/>
        <texture name="quarter" width="screen/4" height="screen/4" format="rgb_fp32"/>
        <texture name="rg" width="16" height="8" format="red_green_fp32"/>
        <texture name="depth" width="screen/2" height="screen" format="depth_stencil_fp32_8"/>
        <texture name="shadow" width="64" height="64" format="depth_24">
          <sampler><filtering mag="linear"/><wrap s="repeat" t="border"/></sampler></texture>
        <texture name="half" width="8" height="8" format="red_8"/>
        <renderbuffer name="rb" width="screen" height="screen/3" format="depth_24"/>
      </framebuffers>)";
    ASSERT_TRUE(load(m)) << logText();

    struct Expect {
        const char* name;
        int width, height;
        TextureFormat format;
    };
    // Fixed sizes pass through unchanged (rg stays 16x8). Each format name maps to the
    // TextureFormat listed here.
    const Expect expects[] = {
        {"half", 320, 360, TextureFormat::RGBA16F},  // the second "half" does not replace the first
        {"quarter", 160, 90, TextureFormat::RGB32F},
        {"rg", 16, 8, TextureFormat::RG32F},
        {"depth", 320, 360, TextureFormat::Depth32FStencil8},
    };
    for (const Expect& e : expects) {
        SCOPED_TRACE(e.name);
        Ref<Texture> t = textureRegistry().get(e.name);
        ASSERT_TRUE(t);
        // Render targets are looked up in the texture registry, and each must actually be a
        // Texture2D for its size and format to be checked.
        auto* t2 = dynamic_cast<Texture2D*>(t.get());
        ASSERT_NE(t2, nullptr);
        EXPECT_EQ(t2->width(), e.width);
        EXPECT_EQ(t2->height(), e.height);
        EXPECT_EQ(t2->format(), e.format);
    }
    // The renderbuffer is expected in the texture registry too, under its own name.
    ASSERT_TRUE(textureRegistry().get("rb"));

    // A depth render target compares nothing, and its sampler child changed
    // only the named fields.
    Ref<Texture> shadow = textureRegistry().get("shadow");
    // The parameters are read straight from GL with the texture bound, then the binding is cleared
    // so no later GL call acts on it.
    glBindTexture(GL_TEXTURE_2D, shadow->glName());
    GLint mode = -1, mag = 0, min = 0, s = 0, t = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, &mode);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &s);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &t);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(mode, GL_NONE);
    EXPECT_EQ(mag, GL_LINEAR);
    // The sampler named only mag, so min keeps the render target's nearest filtering.
    EXPECT_EQ(min, GL_NEAREST);
    EXPECT_EQ(s, GL_REPEAT);
    // "repeat" maps to GL_REPEAT and "border" to GL_CLAMP_TO_BORDER.
    EXPECT_EQ(t, GL_CLAMP_TO_BORDER);

    // The framebuffer named its attachments before they were listed.
    Ref<Framebuffer> gbuffer = framebufferRegistry().get("gbuffer");
    ASSERT_TRUE(gbuffer);
    // The raw pointers are compared, so the attachment has to be the very object registered as the
    // first "half".
    EXPECT_EQ(gbuffer->texture(Attachment::Color0), textureRegistry().get("half").get());
}

// Two programs are named plain. The test checks only the one the registry returns under that name:
// the image sampler declared in plain.frag has to be findable.
TEST_F(ManifestTest, ProgramsFollowTheStageRules) {
    Manifest m;
    m.shaders = R"(<shaders>
        <program name="plain"/>
        <program name="capture" frag="yes" comp="yes"><feedback type="separate"><varying name="value"/></feedback></program>
        <program name="plain" vert="yes" frag="yes"><sampler name="nothing"/></program>
      </shaders>)";
    ASSERT_TRUE(load(m)) << logText();
    Ref<Program> plain = programRegistry().get("plain");
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->findSampler("image"));
    // The feedback program ignored its switches: a vertex stage only.
    Ref<Program> capture = programRegistry().get("capture");
    ASSERT_TRUE(capture);
    EXPECT_TRUE(capture->shader(ShaderStage::Vertex));
    EXPECT_FALSE(capture->shader(ShaderStage::Fragment));
    EXPECT_FALSE(capture->shader(ShaderStage::Compute));
    // Mesa is not NVIDIA: program samplers are not applied and nothing is said.
    EXPECT_TRUE(vendorIsNotNvidia);
    EXPECT_EQ(logText().find("probably harmless"), std::string::npos);
    EXPECT_TRUE(plain->samplers().empty());
}

// The requested 4 and maximum 16 must be set before loading, because every loaded texture takes
// its anisotropy from them.
TEST_F(ManifestTest, TexturesStartAtTheFirstImageAndGetTheirDefaults) {
    demo->setAnisotropy(4.0f, 16.0f);
    Manifest m;
    m.textures = R"(<textures>
        <cubemap name="skipped" file="absent"/>
        <image name="tile" file="tile.png"/>
        <image name="clamped" file="tile.png"><sampler><filtering min="nearest" anisotropic="0.1"/><wrap s="edge"/></sampler></image>
      </textures>)";
    ASSERT_TRUE(load(m)) << logText();
    // Listed before the first image, the cubemap with no face files is passed over, and the load
    // still succeeds.
    EXPECT_FALSE(textureRegistry().get("skipped"));
    Ref<Texture> tile = textureRegistry().get("tile");
    Ref<Texture> clamped = textureRegistry().get("clamped");
    ASSERT_TRUE(tile && clamped);

    struct Probe {
        Texture* texture;
        GLint min, wrapS;
        float anisotropy;
    };
    // anisotropic 0.1 of a maximum of 16 gives min(4, 0.1 * 16 + 1) = 2.6.
    const Probe probes[] = {{tile.get(), GL_LINEAR_MIPMAP_LINEAR, GL_REPEAT, 4.0f},
                            {clamped.get(), GL_NEAREST, GL_CLAMP_TO_EDGE, 2.6f}};
    for (const Probe& p : probes) {
        glBindTexture(GL_TEXTURE_2D, p.texture->glName());
        GLint min = 0, wrap = 0, levels = 0;
        GLfloat aniso = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
        // The float read here is the value compared with each probe's anisotropy.
        glGetTexParameterfv(GL_TEXTURE_2D, 0x84FE, &aniso);
        // GL reports width 0 for a level that does not exist, so 1 here shows the mip chain was
        // built.
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 3, GL_TEXTURE_WIDTH, &levels);  // 8x8 has a 1x1 level 3
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(min, p.min);
        EXPECT_EQ(wrap, p.wrapS);
        // A tolerance is used because 0.1 * 16 + 1 is not exact in floating point.
        EXPECT_NEAR(aniso, p.anisotropy, 1e-4);
        EXPECT_EQ(levels, 1) << "mipmaps generated";
    }
}

// The optional song attributes are read as a chain of start, then stop, then looping, and a
// missing link leaves the later ones at their defaults.
TEST_F(ManifestTest, SongAttributesAreReadOnlyInOrder) {
    struct Case {
        const char* attrs;
        float start, stop;
        bool looping;
    };
    // The defaults depend on how far the chain got. With no start, stop stays -1 and
    // looping="true" is ignored. With start but no stop, stop is 0. Looping is true here only for
    // "YES", and "maybe" leaves it false.
    const Case cases[] = {
        {R"(stop="32" looping="true")", 0.0f, -1.0f, false},  // no start: nothing more is read
        {R"(start="8")", 8.0f, 0.0f, false},
        {R"(start="8" stop="16" looping="maybe")", 8.0f, 16.0f, false},
        {R"(start="8" stop="16" looping="YES")", 8.0f, 16.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attrs);
        Manifest m;
        m.song = std::string(R"(<song file="music/song.wav" bpm="120" )") + c.attrs + "/>";
        ASSERT_TRUE(load(m)) << logText();
        EXPECT_EQ(demo->songStartBeat(), c.start);
        EXPECT_EQ(demo->songStopBeat(), c.stop);
        EXPECT_EQ(demo->songLooping(), c.looping);
        ASSERT_TRUE(demo->demoSong());
        EXPECT_EQ(demo->demoSong()->bpm(), 120);
        // Dividing bpm by 60 gives beats per second, and multiplying by 0.001 gives beats per
        // millisecond. 120 bpm is 2 per second, or 0.002 per millisecond.
        EXPECT_FLOAT_EQ(demo->demoSong()->beatsPerMillisecond(), 120.0f * (1.0f / 60.0f) * 0.001f);
    }
}

}  // namespace

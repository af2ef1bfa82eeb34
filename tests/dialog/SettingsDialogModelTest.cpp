/*
 * Checks SettingsDialogModel, which takes pre-filled ApplicationSettings and a list of display
 * modes, builds the dialog's state from them, and writes that state back through apply. Table
 * tests cover which modes pass the filter, how refresh rates merge into one entry per size, the
 * cap at maxResolutions, and which resolution is selected for a given pre-fill. Other tests cover
 * the coupling between full screen and always-on-top, the power-of-two sliders, and that apply
 * writes only dialog fields. Every model starts from the demo's defaultSettings, so expectations
 * such as full screen or disabled multisampling come from those defaults.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Quillmoor.h"
#include "application/SettingsDialogModel.h"

using namespace ember;

namespace {
using Resolution = SettingsDialogModel::Resolution;

// The parameters are ordered for the tables, with refresh before depth, while DisplayMode is
// filled as width, height, bits, bytes, refresh. By default the mode is 32-bit, 4-byte, 60 Hz.
DisplayMode mode(int w, int h, int hz = 60, int bits = 32, int bytes = 4) {
    return DisplayMode{w, h, bits, bytes, hz};
}

// The demo's own pre-filled values.
ApplicationSettings demoSettings() {
    return qm::Quillmoor::defaultSettings();
}

// Turns the list into resolutionLabel strings such as "1920 * 1080", so each test compares the
// list as the viewer sees it.
std::vector<std::string> labels(const SettingsDialogModel& m) {
    std::vector<std::string> out;
    for (const Resolution& r : m.resolutions()) out.push_back(SettingsDialogModel::resolutionLabel(r));
    return out;
}
}  // namespace

TEST(SettingsDialogModel, OffersWideModesAndSelectsTheExactMatch) {
    const std::vector<DisplayMode> modes = {mode(1920, 1200), mode(1920, 1080), mode(1280, 1024),
                                            mode(1280, 800),  mode(1280, 720),  mode(1024, 768),
                                            mode(800, 600),   mode(640, 400),   mode(640, 360)};
    SettingsDialogModel m(demoSettings(), modes);
    // Only five of the nine modes pass: 1280 x 1024, 1024 x 768 and 800 x 600 are not wide, and
    // 640 x 360 is lower than 400. The kept modes stay in the order given.
    EXPECT_EQ(labels(m), (std::vector<std::string>{"1920 * 1200", "1920 * 1080", "1280 * 800", "1280 * 720",
                                                   "640 * 400"}));
    ASSERT_EQ(m.selectedResolution(), 3);
    EXPECT_EQ(m.resolutions()[3], (Resolution{1280, 720}));
    EXPECT_EQ(m.title(), "Quillmoor / Marrowgate");
}

TEST(SettingsDialogModel, ModeFilterTable) {
    struct Case {
        DisplayMode mode;
        int colorBits;
        bool kept;
    };
    const Case cases[] = {
        {mode(1280, 720), 32, true},
        {mode(1280, 800), 32, true},
        {mode(1024, 768), 32, false},             // 4:3
        {mode(1366, 768), 32, true},              // 1366 * 9 / 16 = 768 (truncated)
        {mode(1360, 768), 32, false},             // 765 would be 16:9
        {mode(640, 400), 32, true},               // smallest accepted
        {mode(624, 390), 32, false},              // 16:10 but narrower than 640
        {mode(640, 360), 32, false},              // 16:9 but lower than 400
        {mode(1280, 720, 60, 24, 4), 32, true},   // padded RGB: 4 bytes count as 32 bits
        {mode(1280, 720, 60, 24, 3), 32, false},  // packed 24-bit RGB
        {mode(1280, 720, 60, 24, 3), 24, true},
        {mode(1280, 720, 60, 16, 2), 32, false},
        {mode(1280, 720, 60, 16, 2), 16, true},
        {mode(0, 0), 32, false},
        {mode(-1280, -720), 32, false},
        {mode(2147483647, 1207959551), 32, true},  // width * 9 computed without overflow
    };
    // In the last row, 2147483647 * 9 is 19327352823, which is past the int range; divided by 16
    // and truncated it gives 1207959551, the height, so the mode is kept.
    for (const Case& c : cases)
        EXPECT_EQ(SettingsDialogModel::acceptsMode(c.mode, c.colorBits), c.kept)
            << c.mode.width << "x" << c.mode.height << " " << c.mode.bitsPerPixel << "/"
            << c.mode.bytesPerPixel;
}

TEST(SettingsDialogModel, SelectsTheExactSizeThenTheSameWidthThenOffersThePrefill) {
    struct Case {
        const char* what;
        int width, height;  // pre-filled
        std::vector<DisplayMode> modes;
        std::vector<std::string> listed;
        int selected;    // -1: nothing
        Resolution run;  // what "Run" writes
    };
    const Case cases[] = {
        {"the last entry of the pre-filled width",
         1280,
         720,
         {mode(1920, 1080), mode(1280, 800), mode(1152, 720)},
         {"1920 * 1080", "1280 * 800", "1152 * 720"},
         1,
         {1280, 800}},
        // A 1920 x 1080 desktop without a 1280 x 720 mode: the box is never blank.
        {"no entry of that width",
         1280,
         720,
         {mode(1920, 1080), mode(1680, 1050)},
         {"1920 * 1080", "1680 * 1050", "1280 * 720"},
         2,
         {1280, 720}},
        {"no mode passes the filter", 1280, 720, {mode(1024, 768)}, {"1280 * 720"}, 0, {1280, 720}},
        {"no modes at all", 1280, 720, {}, {"1280 * 720"}, 0, {1280, 720}},
        {"a pre-filled size of nothing", 0, 0, {mode(1920, 1080)}, {"1920 * 1080"}, -1, {0, 0}},
    };
    // The pre-fill is looked up by exact size first, then by width, and is otherwise added as its
    // own last entry, so the box always has an entry. The one exception is a 0 x 0 pre-fill, which
    // adds nothing, selects nothing and leaves 0 x 0 for Run.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ApplicationSettings prefilled = demoSettings();
        prefilled.width = c.width;
        prefilled.height = c.height;
        SettingsDialogModel m(prefilled, c.modes);
        EXPECT_EQ(labels(m), c.listed);
        EXPECT_EQ(m.selectedResolution(), c.selected);
        ApplicationSettings out = prefilled;
        m.apply(out);
        EXPECT_EQ(out.width, c.run.width);
        EXPECT_EQ(out.height, c.run.height);
    }
}

TEST(SettingsDialogModel, RefreshRatesCollapseAndTheListIsBounded) {
    SettingsDialogModel m(
        demoSettings(), {mode(1920, 1080, 75), mode(1920, 1080, 60), mode(1280, 720, 75), mode(1280, 720, 60),
                         mode(1920, 1080, 50), mode(1280, 720, 60, 24, 4)});
    EXPECT_EQ(labels(m), (std::vector<std::string>{"1920 * 1080", "1280 * 720"}));
    EXPECT_EQ(m.selectedResolution(), 1);

    std::vector<DisplayMode> many;
    // Each width is a multiple of 16, so w * 10 / 16 is an exact 16:10 height (656 gives 410), and
    // every one of the 5000 modes passes the filter.
    for (int w = 640; many.size() < 5000; w += 16) many.push_back(mode(w, w * 10 / 16));
    SettingsDialogModel bounded(demoSettings(), many);
    // The list keeps the first maxResolutions sizes in the order given, so the last kept width is
    // the one at index maxResolutions - 1.
    EXPECT_EQ(bounded.resolutions().size(), static_cast<size_t>(SettingsDialogModel::maxResolutions));
    EXPECT_EQ(bounded.resolutions().back().width, 640 + 16 * (SettingsDialogModel::maxResolutions - 1));
}

TEST(SettingsDialogModel, SelectionFollowsTheViewer) {
    SettingsDialogModel m(demoSettings(), {mode(1920, 1080), mode(1280, 720)});
    m.selectResolution(0);
    ApplicationSettings out = demoSettings();
    m.apply(out);
    EXPECT_EQ(out.width, 1920);
    EXPECT_EQ(out.height, 1080);
    // There are only two entries, so index 7 is out of range and clears the selection to -1 rather
    // than keeping index 0.
    m.selectResolution(7);
    EXPECT_EQ(m.selectedResolution(), -1);
}

TEST(SettingsDialogModel, FullScreenClearsAndDisablesAlwaysOnTop) {
    ApplicationSettings windowed = demoSettings();
    windowed.fullscreen = false;
    windowed.alwaysOnTop = true;
    SettingsDialogModel m(windowed, {mode(1280, 720)});
    EXPECT_TRUE(m.alwaysOnTop());
    EXPECT_TRUE(m.alwaysOnTopEnabled());

    // Switching to full screen both unticks and disables always-on-top. A later
    // setAlwaysOnTop(true) is ignored, so apply writes false.
    m.setFullscreen(true);
    EXPECT_FALSE(m.alwaysOnTop());
    EXPECT_FALSE(m.alwaysOnTopEnabled());
    m.setAlwaysOnTop(true);  // the disabled box cannot be ticked
    EXPECT_FALSE(m.alwaysOnTop());
    ApplicationSettings out = windowed;
    m.apply(out);
    EXPECT_TRUE(out.fullscreen);
    EXPECT_FALSE(out.alwaysOnTop);

    // Leaving full screen enables the box again but does not restore its tick; the tick only comes
    // back through setAlwaysOnTop.
    m.setFullscreen(false);
    EXPECT_TRUE(m.alwaysOnTopEnabled());
    EXPECT_FALSE(m.alwaysOnTop());
    m.setAlwaysOnTop(true);
    m.apply(out);
    EXPECT_FALSE(out.fullscreen);
    EXPECT_TRUE(out.alwaysOnTop);

    // Opened in full screen: the box keeps its tick but cannot be changed.
    SettingsDialogModel opened(demoSettings(), {});
    // The constructor does not do what setFullscreen(true) does: a full-screen pre-fill keeps
    // always-on-top ticked, but the box is disabled.
    EXPECT_TRUE(opened.fullscreen());
    EXPECT_TRUE(opened.alwaysOnTop());
    EXPECT_FALSE(opened.alwaysOnTopEnabled());
}

TEST(SettingsDialogModel, SliderTableAndLabels) {
    const int expected[] = {1, 2, 4, 8, 16};
    // Slider position p gives 2^p, from 1x at position 0 to 16x at position 4.
    for (int p = 0; p <= 4; ++p) {
        EXPECT_EQ(SettingsDialogModel::sliderValue(p), expected[p]);
        EXPECT_EQ(SettingsDialogModel::sliderLabel(p), std::to_string(expected[p]) + "x");
    }
    // Positions outside 0..4 are clamped to the nearest end.
    EXPECT_EQ(SettingsDialogModel::sliderValue(9), 16);
    EXPECT_EQ(SettingsDialogModel::sliderValue(-3), 1);
}

TEST(SettingsDialogModel, DisabledMultisamplingYieldsOneAndAnisotropyEndYieldsSixteen) {
    SettingsDialogModel m(demoSettings(), {mode(1280, 720)});
    EXPECT_FALSE(m.multisamplingEnabled());
    EXPECT_TRUE(m.anisotropyEnabled());
    EXPECT_EQ(m.multisamplingLabel(), "1x");
    EXPECT_EQ(m.anisotropyLabel(), "1x");

    // With multisampling disabled, the position stays 0 and apply writes 1 sample. Anisotropy is
    // enabled, so position 4 sets its value to 16.
    m.setMultisamplingPosition(3);
    EXPECT_EQ(m.multisamplingPosition(), 0);
    m.setAnisotropyPosition(4);
    EXPECT_EQ(m.anisotropyLabel(), "16x");
    ApplicationSettings out = demoSettings();
    m.apply(out);
    EXPECT_EQ(out.samples, 1);
    EXPECT_EQ(out.anisotropy, 16);

    m.setAnisotropyPosition(12);  // past the end stays at the end
    EXPECT_EQ(m.anisotropyPosition(), 4);
}

TEST(SettingsDialogModel, SlidersStartAtOneWhateverThePrefill) {
    struct Case {
        int samples, anisotropy;
        bool multisampling, anisotropic;
    };
    const Case cases[] = {{1, 1, false, true},
                          {0, 0, false, false},
                          {4, 16, true, true},
                          {8, 0, true, false},
                          {2, -1, true, false}};
    // The pre-fill only decides whether each slider is enabled: multisampling for samples 2, 4 and
    // 8 but not for 0 or 1, and anisotropy for 1 and 16 but not for 0 or -1. Both sliders start at
    // position 0, so position 2 writes 4 samples only when multisampling is enabled, and
    // anisotropy stays at 1.
    for (const Case& c : cases) {
        ApplicationSettings s = demoSettings();
        s.samples = c.samples;
        s.anisotropy = c.anisotropy;
        SettingsDialogModel m(s, {});
        EXPECT_EQ(m.multisamplingEnabled(), c.multisampling) << c.samples;
        EXPECT_EQ(m.anisotropyEnabled(), c.anisotropic) << c.anisotropy;
        EXPECT_EQ(m.multisamplingPosition(), 0);
        EXPECT_EQ(m.anisotropyPosition(), 0);
        m.setMultisamplingPosition(2);
        ApplicationSettings out = s;
        m.apply(out);
        EXPECT_EQ(out.samples, c.multisampling ? 4 : 1);
        EXPECT_EQ(out.anisotropy, 1);
    }
}

TEST(SettingsDialogModel, RunWritesOnlyTheDialogFields) {
    ApplicationSettings s = demoSettings();
    s.colorBits = 32;
    s.depthBits = 16;
    s.stencilBits = 0;
    s.showCursor = true;
    s.sRGB = true;
    SettingsDialogModel m(s, {mode(1920, 1080), mode(1280, 720)});
    m.setVerticalSync(false);
    m.setFullscreen(false);
    ApplicationSettings out = s;
    // out starts as a copy of s. Vertical sync is a dialog field and changes, while title, depth,
    // stencil, cursor, sRGB, GL version and colour bits keep the values out already held.
    m.apply(out);
    EXPECT_FALSE(out.verticalSync);
    EXPECT_EQ(out.title, s.title);
    EXPECT_EQ(out.depthBits, 16);
    EXPECT_EQ(out.stencilBits, 0);
    EXPECT_TRUE(out.showCursor);
    EXPECT_TRUE(out.sRGB);
    EXPECT_EQ(out.glVersion, 3);
    EXPECT_EQ(out.colorBits, 32);
}

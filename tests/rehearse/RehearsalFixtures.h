#pragma once
// What the rehearsal tests share: demos on the test's GL context with an
// offline audio output (time moves only when a test mixes), a frame to read
// back, and the rehearsal's pieces driven one frame at a time as the program
// drives them.
#include <GL/glew.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "DemoApplication.h"
#include "Quillmoor.h"
#include "Timeline.h"
#include "rehearse/ContentReloader.h"
#include "rehearse/FileWatcher.h"
#include "rehearse/Rehearsal.h"
#include "rend/Device.h"
#include "rend/OffscreenSurface.h"
#include "rend/Program.h"
#include "rend/Registry.h"
#include "sound/Song.h"
#include "sound/SoundDevice.h"
#include "sound/audio/AudioFormat.h"

namespace rehearsetest {

inline void writeText(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A manifest with a song of 140 BPM and the given programs, every other
// section empty.
inline void writeManifest(const std::string& programs) {
    writeText("data/demo.xml", "<demo><song file=\"music/song.wav\" bpm=\"140\"/><framebuffers/><shaders>" +
                                   programs + "</shaders><textures/><models/></demo>");
}

// How long a test waits for the file monitor to report a save: the kernel
// and GIO report in their own time, which on a loaded machine can be seconds.
// The waits end as soon as what they wait for has happened.
constexpr std::chrono::seconds kPatience(20);

// The frames of one 60 fps frame of song time.
constexpr uint32_t kFrameSamples = ember::audio::kSampleRate / 60;

// Sets up what DemoApplication::onInitiate would around the manifest, on the
// test's context: an offline output, a device, the content, the parts, the
// song playing from 0.
template <class Demo>
class OfflineTestDemo : public Demo {
public:
    OfflineTestDemo(int32_t width, int32_t height) {
        ember::ApplicationSettings s = this->settings();
        s.width = width;
        s.height = height;
        this->setSettings(s);
        Demo::onResize(width, height);
        this->soundDevice = new ember::SoundDevice();
        this->soundDevice->initiateOffline();
        this->device = new ember::Device();
    }
    ~OfflineTestDemo() override { this->onTerminate(); }

    bool load() {
        if (!this->loadContentFromXML("data/demo.xml") || !this->onContentLoaded()) return false;
        if (!this->registerParts() || !ember::initiateParts()) return false;
        this->soundDevice->start();
        this->song->play();
        return true;
    }
    ember::SoundDevice* sound() const { return this->soundDevice.get(); }
    ember::Device* renderDevice() const { return this->device.get(); }
};

// A frame of the demo at the song's beat into an off-screen target; the
// centre pixel read back.
struct FrameTarget {
    ember::Ref<ember::OffscreenSurface> surface{new ember::OffscreenSurface()};
    std::vector<uint8_t> rgb;
    int32_t width = 0, height = 0;

    bool create(int32_t w, int32_t h) {
        width = w;
        height = h;
        return surface->create(w, h);
    }
    ~FrameTarget() { surface->destroy(); }

    // Renders the timeline at beat; returns the centre pixel as 0xRRGGBB.
    uint32_t render(ember::Device* device, float beat, float dt) {
        surface->activate();
        device->resetDevice();
        device->setClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        device->clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        ember::updateParts(device, beat, dt);
        device->resetDevice();
        surface->readRGB(&rgb);
        surface->deactivate();
        const size_t at = (static_cast<size_t>(height / 2) * static_cast<size_t>(width) + width / 2) * 3;
        return (uint32_t(rgb[at]) << 16) | (uint32_t(rgb[at + 1]) << 8) | uint32_t(rgb[at + 2]);
    }
};

}  // namespace rehearsetest

/*
 * Drives the demo's life cycle on top of the application adapter. onInitiate shows a fading
 * loading screen, opens the audio output (with a silent output as fallback), loads the XML
 * manifest and the parts, then starts the song at its start beat. Each onFrame measures the
 * elapsed counter time, reads the current beat from the song, clears the frame, lets the parts
 * update and presents the result, asking to quit once updateParts returns false. onTerminate and
 * the destructor release the parts, registries, song, sound device, device and loading screen. The
 * frame timer gives meaningful values only after onInitiate has set the counter baseline and
 * frequency.
 */
#include "DemoApplication.h"

#include <GL/glew.h>
#include <SDL.h>

#include "ContentManifest.h"
#include "LoadingScreen.h"
#include "Timeline.h"
#include "core/Logger.h"
#include "loaders/Mesh.h"
#include "rend/Device.h"
#include "rend/DeviceError.h"
#include "rend/Framebuffer.h"
#include "rend/OffscreenSurface.h"
#include "rend/Program.h"
#include "rend/Registry.h"
#include "rend/Texture.h"
#include "sound/Song.h"
#include "sound/SoundDevice.h"

#ifndef GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT
#define GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT 0x84FF
#endif

namespace ember {

namespace {

// Short access to the process-wide logger used by every entry in this file.
Logger& log() {
    return Logger::instance();
}

}  // namespace

// ---- construction -----------------------------------------------------------

DemoApplication::DemoApplication() {
    configureThread();
}

DemoApplication::~DemoApplication() {
    loadingScreen.reset();
    device.reset();
    song.reset();
    soundDevice.reset();
}

void DemoApplication::configureThread() {
    // The demo's thread asks for a higher scheduling priority where the system
    // grants it. It is deliberately not pinned to one processor: on Linux every
    // thread created later (the GL driver's rasterizer threads, the audio
    // mixer) inherits the mask, and pinning them all to one core serialises the
    // renderer behind the frame loop.
    SDL_SetThreadPriority(SDL_THREAD_PRIORITY_HIGH);
}

// ---- input ------------------------------------------------------------------

void DemoApplication::onKeyUp(int key, int) {
    if (key == 27) quit();
}

void DemoApplication::onResize(int width, int height) {
    clientWidth = width;
    clientHeight = height;
}

bool DemoApplication::onContentLoaded() {
    return true;
}

bool DemoApplication::initiateSoundOutput() {
    std::string reason;
    // On failure, initiate fills reason, which is then logged before falling back.
    if (soundDevice->initiate(getWindowHandle(), &reason)) return true;
    // A machine without a sound card (or with its sound server down) still
    // shows the demo: the song's clock runs on a silent output instead.
    log().writeFormatted("No audio output (%s); playing on a silent clock", reason.c_str());
    // The silent output's result alone now decides whether onInitiate goes on.
    return soundDevice->initiateSilent();
}

// ---- frame ------------------------------------------------------------------

Ref<FrameSurface> DemoApplication::createFrameSurface() {
    return Ref<FrameSurface>(new OffscreenSurface());
}

float DemoApplication::currentBeat() const {
    return song ? song->positionInBeats() : 0.0f;
}

double DemoApplication::measureFrameTime() {
    int64_t counter = static_cast<int64_t>(SDL_GetPerformanceCounter());
    // counterFrequency stays 0 until onInitiate sets it, so earlier calls report 0 seconds; with a
    // frequency of 1,000,000,000 a counter delta of 16,000,000 gives 0.016 s.
    double seconds = counterFrequency > 0 ? double(counter - lastCounter) / double(counterFrequency) : 0.0;
    lastCounter = counter;
    return seconds;
}

void DemoApplication::onFrame() {
    frameTime = measureFrameTime();

    float beat = currentBeat();

    device->resetDevice();
    // The frame is cleared to transparent black, depth 1 and stencil 0 before any part draws.
    device->setClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    device->setClearDepth(1.0);
    device->setClearStencil(0);
    device->clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    // The frame time is narrowed to float for the parts; the beat was read before the clear so
    // every part of this frame sees the same beat.
    bool running = updateParts(device.get(), beat, static_cast<float>(frameTime));

    swapBuffers();
    // The song is updated after presenting, and quitting is only requested after the finished
    // frame has been shown.
    if (song) song->update();
    if (!running) quit();
}

// ---- loading and shutdown ---------------------------------------------------

void DemoApplication::fadeLoadingScreen(bool in) {
    // Thirty-two frames; step runs from 0 up to 31 × 0.032258064 ≈ 1.0, so the fade ends fully
    // opaque or fully clear, and with the 25 ms default pause a fade takes about 0.8 s.
    for (int i = 0; i < 32; ++i) {
        float step = 0.032258064f * static_cast<float>(i);
        loadingScreen->render(device.get(), in ? step : 1.0f - step, in ? 0.0f : 1.0f);
        swapBuffers();
        if (uint32_t pause = fadePauseMilliseconds()) SDL_Delay(pause);
    }
}

void DemoApplication::showProgress(float progress) {
    // Progress callbacks can come before the device exists or after the loading screen is
    // released; they are dropped then.
    if (!loadingScreen || !device) return;
    loadingScreen->render(device.get(), 1.0f, progress);
    swapBuffers();
}

bool DemoApplication::onInitiate() {
    log().beginSection("initiate");
    // Every failure path goes through this lambda, so the "initiate" log section is always closed.
    auto fail = [] {
        log().endSection("initiate");
        return false;
    };

    loadingScreen = new LoadingScreen();
    if (!loadingScreen->initiate()) return fail();

    device = new Device();
    device->resetDevice();
    if (vendorIsNotNvidia) {
        log().beginSection("AMD driver test");
        log().endSection("AMD driver test");
    }

    GLfloat maximum = 0.0f;
    // The requested anisotropy is clamped to what the driver reports: with 16 requested and 8
    // supported, 8 is used.
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maximum);
    checkGLError(__LINE__, "DemoApplication::onInitiate", "src/DemoApplication");
    maxAnisotropy = maximum;
    if (anisotropy > maxAnisotropy) anisotropy = maxAnisotropy;

    // The fade-in runs before audio and content loading so the screen is visible while
    // showProgress reports load progress.
    fadeLoadingScreen(true);

    soundDevice = new SoundDevice();
    if (!initiateSoundOutput()) return fail();

    // Short-circuiting means onContentLoaded runs only after a successful manifest load, and
    // initiateParts only after registerParts succeeded.
    if (!loadContentFromXML("data/demo.xml") || !onContentLoaded()) return fail();
    if (!registerParts() || !initiateParts()) return fail();

    device->resetDevice();
    fadeLoadingScreen(false);
    // After the loading screen is released, showProgress returns at once.
    loadingScreen.reset();

    // The counter baseline is taken right before the song starts, so the first frame's time
    // excludes the loading time.
    lastCounter = static_cast<int64_t>(SDL_GetPerformanceCounter());
    counterFrequency = static_cast<int64_t>(SDL_GetPerformanceFrequency());
    frameTime = 0;

    if (soundDevice->isInitialised()) soundDevice->start();
    song->play();
    // A start beat of 0 plays from the beginning without seeking; a loop is set only when looping
    // is on and the stop beat lies after the start.
    if (songStart > 0.0f) {
        song->seekToBeat(songStart);
        if (looping && songStop > songStart) song->setLoop(songStart, songStop);
    }

    log().endSection("initiate");
    return true;
}

void DemoApplication::onTerminate() {
    log().beginSection("terminate");
    terminateParts();
    // Registries are cleared after the parts are terminated and before the device is released.
    textureRegistry().clear();
    framebufferRegistry().clear();
    programRegistry().clear();
    meshRegistry().clear();
    song.reset();
    soundDevice.reset();
    device.reset();
    loadingScreen.reset();
    log().endSection("terminate");
}

// ---- content manifest -------------------------------------------------------

bool DemoApplication::loadContentFromXML(const std::string& path) {
    // The manifest receives the screen size, both anisotropy values, the sound device and a
    // progress callback that redraws the loading screen.
    ContentManifest manifest(settings().width, settings().height, anisotropy, maxAnisotropy,
                             soundDevice.get(), [this](float progress) { showProgress(progress); });
    // The current song settings go in and whatever the manifest leaves in them is copied back,
    // even when loading fails.
    ContentManifest::SongChoice choice{song, songStart, songStop, looping};
    const bool loaded = manifest.load(path, choice);
    song = choice.song;
    songStart = choice.start;
    songStop = choice.stop;
    looping = choice.looping;
    return loaded;
}

}  // namespace ember

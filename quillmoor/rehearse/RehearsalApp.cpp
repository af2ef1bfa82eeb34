/*
 * Runs the demo in a rehearsal window. Each frame renders into an off-screen surface at the
 * options' size, and swapBuffers scales that surface into whatever drawable size the window has,
 * with the overlay drawn on top. onFrame takes in changed data files, then runs the actions
 * onKeyDown queued. It then asks Rehearsal for the beat and the frame time and updates the parts
 * with the GPU timed per pass. measure averages those timings over quarter-second windows for
 * overlayLines. Rehearsal, the reloader and the timers exist only between onInitiate and
 * onTerminate, and started_ keeps onFrame and the overlay idle outside that span.
 */
#include "rehearse/RehearsalApp.h"

#include <GL/glew.h>
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Timeline.h"
#include "application/KeyTranslation.h"
#include "core/FileObserver.h"
#include "core/Logger.h"
#include "core/PassProfiler.h"
#include "lighting/DeferredScene.h"
#include "playback/FrameStats.h"
#include "rend/Device.h"
#include "rend/OffscreenSurface.h"
#include "rend/Query.h"
#include "scene/Camera.h"
#include "sound/Song.h"

namespace qm {

namespace {

// How long measure gathers frames before the overlay's fps and costs are replaced by the new
// averages.
constexpr double kOverlaySeconds = 0.25;

// The text is cut at 255 characters by the fixed buffer. The pattern uses as many of the three
// doubles as it names, e.g. format("%.1f fps", 59.94) gives "59.9 fps".
std::string format(const char* pattern, double a, double b = 0.0, double c = 0.0) {
    char text[256];
    std::snprintf(text, sizeof(text), pattern, a, b, c);
    return text;
}

// "camera 2/5" for a part with scene cameras, the part's own camera otherwise.
std::string cameraText(const ember::Part* part) {
    // Only deferred scenes carry scene cameras; any other part, or a scene with no current camera,
    // reads "no camera". The current camera is found among the scene's cameras by address, and if
    // it is none of them the scene uses its own.
    const auto* scene = dynamic_cast<const ember::DeferredScene*>(part);
    if (!scene || !scene->camera) return "no camera";
    for (size_t i = 0; i < scene->cameras.size(); ++i)
        if (static_cast<const ember::Node*>(scene->cameras[i].get()) == scene->camera.get())
            return "camera " + std::to_string(i + 1) + "/" + std::to_string(scene->cameras.size());
    return "own camera";
}

}  // namespace

// The surface gets its size and GL storage only in onInitiate.
RehearsalApp::RehearsalApp(const RehearsalOptions& options) : options_(options), reloader_(*this) {
    frame_ = new ember::OffscreenSurface();
}

RehearsalApp::~RehearsalApp() {
    // Uninstalled only while the reloader is still the installed observer, so an observer
    // installed since is left in place.
    if (ember::FileObserver::installed() == &reloader_) ember::FileObserver::install(nullptr);
}

bool RehearsalApp::onConfigure() {
    ember::ApplicationSettings s = defaultSettings();
    s.title = "Quillmoor rehearsal";
    s.width = options_.width;
    s.height = options_.height;
    s.fullscreen = false;
    s.resizable = true;
    s.alwaysOnTop = false;
    s.showCursor = true;
    setSettings(s);
    anisotropy = static_cast<float>(s.anisotropy);
    return true;
}

// The demo is always resized to the frame's fixed size, so its render targets never follow the
// window; only the recorded window size changes.
void RehearsalApp::onResize(int width, int height) {
    windowWidth_ = width;
    windowHeight_ = height;
    // What the demo calls its client is the frame.
    Quillmoor::onResize(options_.width, options_.height);
}

bool RehearsalApp::onInitiate() {
    ember::Logger& log = ember::Logger::instance();
    // The frame is bound before the demo's own set-up runs, so its drawing goes to the frame
    // rather than the window.
    if (!frame_->create(options_.width, options_.height)) return false;
    frame_->activate();

    // What each part reads while it sets up, to know what to rebuild later.
    ember::FileObserver::install(&reloader_);
    // The reloader is installed before the demo's set-up, and finishStartUp runs after it, so the
    // reloader sees what each part reads as it is built.
    if (!Quillmoor::onInitiate()) return false;
    reloader_.finishStartUp();
    reloader_.readManifest();

    rehearsal_ = std::make_unique<Rehearsal>(*this);
    float end = 0.0f;
    // The default loop end is the latest end of any timeline entry; with no entries it stays 0, an
    // end at or before the start.
    for (const ember::PartEntry& entry : ember::timelineEntries()) end = std::max(end, entry.end);
    const float to = options_.to >= 0.0 ? static_cast<float>(options_.to) : end;
    rehearsal_->setLoop(static_cast<float>(options_.from), to);
    // Seeking to the loop's start leads the parts there in before the first frame.
    rehearsal_->seek(static_cast<float>(options_.from));

    // Without a watch, changed files are taken in only when R asks for a full reload.
    if (!watcher_.watch("data")) log.writeLine("Rehearsal: data/ is not watched; R reloads by hand");
    // Text that leaves room for the picture in a small frame.
    overlay_.create(options_.height <= 400 ? 12 : options_.height <= 720 ? 14 : 16);
    if (reference_.create(options_.width, options_.height)) {
        // The median of three measured full-screen passes becomes the fsp unit. measure may bind
        // its own target, so the frame is bound again. If create fails, fullScreenPass_ stays 0
        // and costs show milliseconds only.
        fullScreenPass_ = FrameStats::percentile(reference_.measure(3), 50.0);
        frame_->activate();
    }
    frameQuery_ = new ember::Query(ember::QueryTarget::TimeElapsed);
    frameQuery_->create();
    started_ = true;
    log.writeFormatted("Rehearsal: beats %g to %g, frame %dx%d, %zu folders watched, 1 fsp = %.3f ms",
                       static_cast<double>(rehearsal_->loopStart()),
                       static_cast<double>(rehearsal_->loopEnd()), options_.width, options_.height,
                       watcher_.folderCount(), fullScreenPass_);
    return true;
}

void RehearsalApp::onTerminate() {
    // The profiler and file observer are uninstalled first, so nothing calls back into members
    // while they are torn down. The frame surface goes last, after the demo's own terminate.
    ember::PassProfiler::install(nullptr);
    ember::FileObserver::install(nullptr);
    if (frameQuery_) frameQuery_->destroy();
    frameQuery_.reset();
    passTimer_.destroy();
    reference_.destroy();
    overlay_.destroy();
    rehearsal_.reset();
    Quillmoor::onTerminate();
    frame_->destroy();
    started_ = false;
}

void RehearsalApp::takeInChanges() {
    bool leadIn = false;
    // fileChanged sits on the left of ||, so it runs for every changed path even after an earlier
    // path has already set leadIn.
    for (const std::string& path : watcher_.takeChanges()) leadIn = reloader_.fileChanged(path) || leadIn;
    leadIn = reloader_.rebuildStale(rehearsal_->beat()) || leadIn;
    // A part built or loaded again starts from its first beat like any other jump.
    if (leadIn) rehearsal_->seek(rehearsal_->beat());
}

void RehearsalApp::onFrame() {
    if (!started_) return;
    frame_->activate();
    // Nothing of the last frame stays bound while programs relink and parts rebuild.
    device->resetDevice();
    takeInChanges();
    std::vector<std::function<void()>> actions;
    // The queue is swapped out before running, so actions_ is left empty and any action queued
    // meanwhile waits for the next frame.
    actions.swap(actions_);
    for (const auto& action : actions) action();

    // beginFrame runs first because it may lead in after a wrap. That jump is what makes frameTime
    // return the lead-in step instead of the measured time.
    const float beat = rehearsal_->beginFrame();
    frameTime = rehearsal_->frameTime(measureFrameTime());

    // Reset again, since the actions and a lead-in may have left state bound.
    device->resetDevice();
    device->setClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    device->setClearDepth(1.0);
    device->setClearStencil(0);
    device->clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    // The profiler is installed only around updateParts, so only the parts' passes are timed; the
    // query brackets the whole update.
    ember::PassProfiler::install(&passTimer_);
    passTimer_.beginFrame();
    frameQuery_->begin();
    ember::updateParts(device.get(), beat, static_cast<float>(frameTime));
    frameQuery_->end();
    const std::vector<std::pair<std::string, double>> passes = passTimer_.endFrame();
    ember::PassProfiler::install(nullptr);
    // The elapsed-time query reports nanoseconds; dividing by 1e6 gives milliseconds.
    measure(static_cast<double>(frameQuery_->getResult64()) / 1.0e6, passes);

    swapBuffers();
    if (song) song->update();
    // frames_ counts finished frames, so with --frames 3 the third frame quits.
    if (options_.frames > 0 && ++frames_ >= options_.frames) quit();
}

void RehearsalApp::measure(double gpuMilliseconds,
                           const std::vector<std::pair<std::string, double>>& passes) {
    sample_.frames += 1;
    sample_.gpu += gpuMilliseconds;
    // Passes are summed by name, and each keeps the place of its first appearance, so the
    // overlay's list order stays stable.
    for (const auto& [name, milliseconds] : passes) {
        auto found = std::find_if(sample_.passes.begin(), sample_.passes.end(),
                                  [&name = name](const auto& entry) { return entry.first == name; });
        if (found == sample_.passes.end())
            sample_.passes.emplace_back(name, milliseconds);
        else
            found->second += milliseconds;
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - windowStart_).count();
    if (elapsed < kOverlaySeconds) return;
    const double frames = static_cast<double>(sample_.frames);
    // Averages use the real elapsed time, not kOverlaySeconds: 16 frames in 0.26 s gives about
    // 61.5 fps, and 32 ms of GPU time over 16 frames gives 2 ms.
    fps_ = frames / elapsed;
    gpu_ = sample_.gpu / frames;
    passes_ = sample_.passes;
    for (auto& entry : passes_) entry.second /= frames;
    sample_ = Window();
    windowStart_ = Clock::now();
}

std::vector<TextOverlay::Line> RehearsalApp::overlayLines() const {
    std::vector<TextOverlay::Line> lines;
    if (!rehearsal_) return lines;
    // Bar and beat count from 1 with four beats to a bar: beat 9.5 has whole 9, so bar
    // floor(9/4)+1 = 3 and beat fmod(9,4)+1 = 2. Every part whose [begin, end) holds the beat is
    // listed.
    const float beat = std::max(0.0f, rehearsal_->beat());
    const double whole = std::floor(static_cast<double>(beat));
    std::string parts, cameras;
    for (const ember::PartEntry& entry : ember::timelineEntries()) {
        if (!(beat >= entry.begin && beat < entry.end)) continue;
        parts += (parts.empty() ? "" : " + ") + entry.name;
        cameras += (cameras.empty() ? "" : ", ") + cameraText(entry.part.get());
    }
    lines.push_back({format("beat %.2f   bar %.0f, beat %.0f of 4", beat, std::floor(whole / 4.0) + 1.0,
                            std::fmod(whole, 4.0) + 1.0) +
                     "   " + (parts.empty() ? "no part" : parts) + "   " +
                     (cameras.empty() ? "-" : cameras)});
    lines.push_back({format("loop %g to %g   ", rehearsal_->loopStart(), rehearsal_->loopEnd()) +
                         (rehearsal_->paused() ? "paused" : "playing") + format("   %.1f fps", fps_),
                     0.8f, 0.8f, 0.8f});
    // What broke first, then what the last save did (on one line), then the costs.
    for (const auto& [program, message] : reloader_.shaderErrors()) {
        lines.push_back({"shader " + program + " does not build; the previous one runs:", 1.0f, 0.4f, 0.35f});
        size_t start = 0;
        // The compiler message is split at newlines, empty lines dropped, and each piece indented
        // under its heading.
        while (start < message.size()) {
            size_t end = message.find('\n', start);
            if (end == std::string::npos) end = message.size();
            if (end > start) lines.push_back({"  " + message.substr(start, end - start), 1.0f, 0.55f, 0.5f});
            start = end + 1;
        }
    }
    if (!reloader_.lastLine().empty()) {
        std::string text = reloader_.lastLine();
        // Longer text keeps 97 characters plus "...", 100 in all.
        if (text.size() > 100) text = text.substr(0, 97) + "...";
        lines.push_back({text, 0.6f, 0.9f, 1.0f});
    }
    // The fsp column, and the unit note on the GPU line, appear only when the reference pass was
    // measured.
    const double unit = fullScreenPass_ > 0.0 ? fullScreenPass_ : 0.0;
    auto cost = [unit](double milliseconds) {
        return unit > 0.0 ? format("%7.2f ms %6.1f fsp", milliseconds, milliseconds / unit)
                          : format("%7.2f ms", milliseconds);
    };
    lines.push_back({"GPU frame         " + cost(gpu_) +
                         (unit > 0.0 ? format("   (1 fsp = %.3f ms at %.0fx", unit, options_.width) +
                                           format("%.0f)", options_.height)
                                     : std::string()),
                     1.0f, 0.9f, 0.6f});
    for (const auto& [name, milliseconds] : passes_) {
        std::string label = "  " + name;
        // Pass labels are padded to 18 characters, the width of "GPU frame" and its spaces, so the
        // cost columns align. A longer name still gets one space.
        label.resize(std::max<size_t>(label.size() + 1, 18), ' ');
        lines.push_back({label + cost(milliseconds), 1.0f, 0.9f, 0.6f});
    }
    lines.push_back(
        {"space pause  left/right bar  pgup/pgdn phrase  home start  [ ] loop  1-5 part  "
         "R reload  H hide  esc quit",
         0.6f, 0.6f, 0.6f});
    return lines;
}

void RehearsalApp::swapBuffers() {
    SDL_Window* window = getWindowHandle();
    if (!window) return;
    int width = 0, height = 0;
    // The drawable size is in pixels, which can differ from the window size that onResize reports.
    SDL_GL_GetDrawableSize(window, &width, &height);
    // The frame is unbound so it is presented into the window's framebuffer and the overlay drawn
    // over it. It is bound again afterwards for whatever renders before the next onFrame.
    frame_->deactivate();
    frame_->presentScaled(width, height);
    if (showOverlay_ && started_) overlay_.draw(overlayLines(), width, height);
    Quillmoor::swapBuffers();
    frame_->activate();
}

void RehearsalApp::onKeyDown(int key, int repeat) {
    if (!rehearsal_) return;
    Rehearsal& r = *rehearsal_;
    switch (key) {
        // Pause, reload, overlay and part keys ignore auto-repeat. Bar and phrase steps, Home and
        // the loop marks repeat while the key is held.
        case ' ':
            if (!repeat) later([&r] { r.setPaused(!r.paused()); });
            return;
        case ember::KEY_LEFT:
        case ember::KEY_RIGHT: {
            const bool forward = key == ember::KEY_RIGHT;
            later([&r, forward] { r.step(Rehearsal::kBarBeats, forward); });
            return;
        }
        case ember::KEY_PAGE_UP:
        case ember::KEY_PAGE_DOWN: {
            const bool forward = key == ember::KEY_PAGE_DOWN;
            later([&r, forward] { r.step(Rehearsal::kPhraseBeats, forward); });
            return;
        }
        case ember::KEY_HOME:
            later([&r] { r.home(); });
            return;
        case '[':
            later([&r] { r.markLoopStart(); });
            return;
        case ']':
            later([&r] { r.markLoopEnd(); });
            return;
        case 'r':
        case 'R':
            if (!repeat)
                later([this] {
                    // After a full reload, seeking to the current beat leads in every part from
                    // its first beat.
                    if (reloader_.reloadAll(rehearsal_->beat())) rehearsal_->seek(rehearsal_->beat());
                });
            return;
        case 'h':
        case 'H':
            if (!repeat) showOverlay_ = !showOverlay_;
            return;
        default:
            // Digits 1 to 9 are taken; jumpToPart returns false for a part that does not exist,
            // and nothing moves.
            if (key >= '1' && key <= '9' && !repeat) {
                const int32_t part = key - '0';
                later([&r, part] { r.jumpToPart(part); });
            }
            return;
    }
}

}  // namespace qm

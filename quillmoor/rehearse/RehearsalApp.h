#pragma once
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Quillmoor.h"
#include "playback/GpuPassTimer.h"
#include "playback/ReferencePass.h"
#include "rehearse/ContentReloader.h"
#include "rehearse/FileWatcher.h"
#include "rehearse/Rehearsal.h"
#include "rehearse/RehearsalOptions.h"
#include "rehearse/TextOverlay.h"

namespace ember {
class OffscreenSurface;
class Query;
}  // namespace ember

namespace qm {

// The demo in a rehearsal window: windowed and resizable, the frame rendered
// at the chosen size off-screen and shown scaled to fit, a beat range played
// in a loop with the song (Rehearsal), data files taken in as they change
// (FileWatcher, ContentReloader), and the overlay: beat, bar, part, camera,
// frames per second and the frame's GPU cost per pass in milliseconds and
// full-screen passes (GpuPassTimer, ReferencePass). Keys as rehearsalUsage()
// lists them. Ends on Escape, when the window closes, or after --frames.
class RehearsalApp : public Quillmoor {
public:
    explicit RehearsalApp(const RehearsalOptions& options);
    ~RehearsalApp() override;

    // The demo's own settings, windowed and resizable at the frame's size; no dialog.
    bool onConfigure() override;
    bool onInitiate() override;
    void onTerminate() override;
    void onFrame() override;
    void onKeyDown(int key, int repeat) override;
    // The window's size: the frame keeps its own.
    void onResize(int width, int height) override;
    // The frame scaled into the window, the overlay over it, then the swap.
    void swapBuffers() override;

    // The overlay's lines for the frame just drawn.
    std::vector<TextOverlay::Line> overlayLines() const;

private:
    using Clock = std::chrono::steady_clock;
    // Keys act at the start of the next frame, with the frame's target bound.
    void later(std::function<void()> action) { actions_.push_back(std::move(action)); }
    void takeInChanges();
    void measure(double gpuMilliseconds, const std::vector<std::pair<std::string, double>>& passes);

    RehearsalOptions options_;
    ember::Ref<ember::OffscreenSurface> frame_;
    std::unique_ptr<Rehearsal> rehearsal_;
    ContentReloader reloader_;
    FileWatcher watcher_;
    TextOverlay overlay_;
    GpuPassTimer passTimer_;
    ReferencePass reference_;
    ember::Ref<ember::Query> frameQuery_;
    std::vector<std::function<void()>> actions_;
    int32_t windowWidth_ = 0;
    int32_t windowHeight_ = 0;
    int64_t frames_ = 0;
    bool showOverlay_ = true;
    bool started_ = false;
    double fullScreenPass_ = 0.0;  // milliseconds of one full-screen pass

    // What the overlay shows: averages over the last quarter second.
    struct Window {
        int64_t frames = 0;
        double gpu = 0.0;
        std::vector<std::pair<std::string, double>> passes;
    };
    Window sample_;
    Clock::time_point windowStart_ = Clock::now();
    double fps_ = 0.0;
    double gpu_ = 0.0;
    std::vector<std::pair<std::string, double>> passes_;
};

}  // namespace qm

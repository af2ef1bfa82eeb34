#pragma once

namespace ember {

// Where the renderer tells a measuring tool which pass the GPU work it
// submits belongs to. The renderer opens a scope with a fixed pass name at
// each pass boundary; nothing is measured unless a tool has installed a
// profiler (none by default, and then a scope costs one pointer test).
// Scopes nest; a pass may open several times in a frame. Main thread only.
class PassProfiler {
public:
    // The fixed pass names; parts use the same names for the same kind of work.
    static constexpr const char* ShadowMaps = "shadow maps";
    static constexpr const char* VoxelPass = "voxel pass";
    static constexpr const char* GBuffer = "G-buffer";
    static constexpr const char* Lights = "lights";
    static constexpr const char* AfterLighting = "after lighting";
    static constexpr const char* Advection = "advection";
    static constexpr const char* SSAO = "SSAO";
    static constexpr const char* Glow = "glow";
    static constexpr const char* LightStreaks = "light streaks";
    static constexpr const char* RadialBlur = "radial blur";
    static constexpr const char* DepthOfField = "depth of field";
    static constexpr const char* MotionBlur = "motion blur";
    static constexpr const char* Composite = "composite";

    // Opens a pass for as long as it lives, when a profiler is installed.
    class Scope {
    public:
        explicit Scope(const char* pass) : pass_(pass), profiler_(installed()) {
            if (profiler_) profiler_->beginPass(pass_);
        }
        ~Scope() {
            if (profiler_) profiler_->endPass(pass_);
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        const char* pass_;
        PassProfiler* profiler_;
    };

    virtual ~PassProfiler() = default;
    // The GPU work submitted from now on belongs to pass (a fixed name).
    virtual void beginPass(const char* pass) = 0;
    // The pass opened last with this name ends here.
    virtual void endPass(const char* pass) = 0;

    // Installs the profiler the scopes report to (borrowed; null removes it).
    static void install(PassProfiler* profiler);
    static PassProfiler* installed();
};

}  // namespace ember

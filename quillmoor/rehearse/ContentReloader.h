#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/FileObserver.h"

namespace ember {
class DemoApplication;
}

namespace qm {

// Puts the data files the rehearsal sees change into the running demo:
//
// - a shader stage or include (data/shaders/...): every program whose
//   expanded source changed is relinked in place (ember::Program::relink);
//   one that fails keeps running its old program, and the compiler's message
//   stays in shaderErrors() until that program builds again;
// - a part's parameter file: the part reads it again (Part::load), and keeps
//   what it had when the file does not read;
// - any other file a part read while it set up (scene, instance and point
//   files, meshes it opened itself): the part is built again, a fresh
//   instance beside the running one that takes its place only once its
//   set-up succeeded;
// - a manifest image: uploaded into the texture everything already holds
//   (same size and format); a manifest mesh: registered afresh, and every
//   part is rebuilt when it next comes on screen, as after a relink that
//   moved a program's uniforms.
//
// What each part reads is learnt by observing the loaders (FileObserver)
// while the demo initiates and while a part is rebuilt. Every change writes
// one log line "Reload <path>: <what happened>". Main thread, GL context current.
class ContentReloader : public ember::FileObserver {
public:
    explicit ContentReloader(ember::DemoApplication& demo);
    ~ContentReloader() override;

    // Reads the program, image and mesh lists of the manifest. False (logged)
    // when it does not read; the reloader then knows no programs.
    bool readManifest(const std::string& path = "data/demo.xml");

    // FileObserver: records which part (ember::initiatingPart, or the part
    // being rebuilt) or, until finishStartUp(), the manifest read the file.
    void fileOpened(const std::string& path) override;
    // The demo has started: reads outside a part's set-up are the reloader's
    // own from now on, not the manifest's.
    void finishStartUp() { startingUp_ = false; }

    // Acts on one changed file (a path as the loaders are given it, under
    // "data/"). True when a part was built again or reloaded, so the caller
    // leads the parts on screen in again.
    bool fileChanged(const std::string& path);
    // R: every program relinked whose sources changed, every part's parameter
    // file read again, the parts on screen at beat rebuilt. True as above.
    bool reloadAll(float beat);
    // Rebuilds the parts marked for it that are on screen at beat. True when one was.
    bool rebuildStale(float beat);

    // Programs whose last build failed: program name -> message (the file
    // and the compiler's or linker's log).
    const std::map<std::string, std::string>& shaderErrors() const { return shaderErrors_; }
    // The latest reload's log line (without the "Reload " prefix's time).
    const std::string& lastLine() const { return lastLine_; }
    // Files each part read during its set-up ("" for the manifest).
    const std::map<std::string, std::set<std::string>>& readers() const { return readers_; }

private:
    struct Image {
        std::string name;
        bool premultiply = false;
    };

    // Relinks the programs whose sources differ (all of them when force);
    // fills what happened. True when one needs the parts rebuilt.
    bool reloadPrograms(bool force, std::string* summary);
    bool reloadParameters(const std::string& part, const std::string& path, std::string* what);
    bool rebuildPart(const std::string& part, std::string* what);
    bool reloadImage(const std::string& path, const Image& image, std::string* what);
    bool reloadMesh(const std::string& path, const std::string& name, std::string* what);
    void markAllStale();
    void report(const std::string& path, const std::string& what);

    ember::DemoApplication& demo_;
    std::vector<std::string> programs_;
    std::map<std::string, Image> images_;        // path -> manifest image
    std::map<std::string, std::string> meshes_;  // path -> manifest mesh name
    std::map<std::string, std::set<std::string>> readers_;
    std::set<std::string> stale_;
    std::string rebuilding_;
    bool startingUp_ = true;
    std::map<std::string, std::string> shaderErrors_;
    std::string lastLine_;
};

}  // namespace qm

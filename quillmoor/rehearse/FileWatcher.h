#pragma once
#include <chrono>
#include <map>
#include <string>
#include <vector>

typedef struct _GFileMonitor GFileMonitor;
typedef struct _GFile GFile;
typedef struct _GMainContext GMainContext;

namespace qm {

// Watches a folder tree for files that change, through GIO's file monitors
// (inotify on Linux): one monitor per folder, folders created later included.
// Editors save in different ways (writing in place, writing a new file and
// renaming it over the old one, deleting and creating), so every kind of
// event counts as a change of the file it names, and a file is reported once
// it has been quiet for a moment, not while it is still being written.
// The monitors report on a main context of their own, dispatched by
// takeChanges(); no thread of ours is involved. Main thread only.
class FileWatcher {
public:
    FileWatcher();
    ~FileWatcher();
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

    // Watches root and every folder below it. Paths are reported as root
    // followed by their path below it ("data/shaders/a.frag" for root
    // "data"). False (logged) when root is no folder or GIO cannot watch it.
    bool watch(const std::string& root);

    // Handles the monitors' pending events without waiting and returns the
    // files that changed and have been quiet for at least `settle` since, each
    // once, in the order they first changed. Folders, and files that no longer
    // exist, are not reported.
    std::vector<std::string> takeChanges(std::chrono::milliseconds settle = std::chrono::milliseconds(60));

    // Number of folders watched.
    size_t folderCount() const { return monitors_.size(); }

private:
    using Clock = std::chrono::steady_clock;
    static void onEvent(GFileMonitor* monitor, GFile* file, GFile* other, int event, void* self);
    void noteEvent(GFile* file, int event);
    void notePath(const std::string& absolute);
    bool watchFolder(const std::string& absolute);
    // The reported form of an absolute path; empty outside the root.
    std::string reported(const std::string& absolute) const;

    GMainContext* context_ = nullptr;
    std::string root_;          // as given
    std::string absoluteRoot_;  // without a trailing slash
    std::map<std::string, GFileMonitor*> monitors_;
    struct Pending {
        Clock::time_point last;
        size_t order = 0;
    };
    std::map<std::string, Pending> pending_;
    size_t nextOrder_ = 0;
};

}  // namespace qm

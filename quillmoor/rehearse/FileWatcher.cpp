#include "rehearse/FileWatcher.h"

#include <gio/gio.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/Logger.h"

namespace qm {

namespace {

std::string absolutePath(const std::string& path) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec).lexically_normal();
    std::string text = ec ? path : absolute.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

}  // namespace

FileWatcher::FileWatcher() : context_(g_main_context_new()) {}

FileWatcher::~FileWatcher() {
    for (auto& [path, monitor] : monitors_) {
        g_file_monitor_cancel(monitor);
        g_signal_handlers_disconnect_by_data(monitor, this);
        g_object_unref(monitor);
    }
    monitors_.clear();
    // Whatever the monitors queued before they were cancelled goes with the context.
    while (g_main_context_iteration(context_, FALSE)) {
    }
    g_main_context_unref(context_);
}

bool FileWatcher::watch(const std::string& root) {
    std::error_code ec;
    if (!std::filesystem::is_directory(root, ec)) {
        ember::Logger::instance().writeFormatted("FileWatcher: %s is no folder; nothing is watched",
                                                 root.c_str());
        return false;
    }
    root_ = root;
    while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
    absoluteRoot_ = absolutePath(root);
    if (!watchFolder(absoluteRoot_)) return false;
    for (std::filesystem::recursive_directory_iterator it(absoluteRoot_, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (it->is_directory(ec)) watchFolder(it->path().string());
    }
    return true;
}

bool FileWatcher::watchFolder(const std::string& absolute) {
    if (monitors_.count(absolute)) return true;
    // The monitor reports on the context that is the thread's default while it is made.
    g_main_context_push_thread_default(context_);
    GFile* folder = g_file_new_for_path(absolute.c_str());
    GError* error = nullptr;
    GFileMonitor* monitor = g_file_monitor_directory(folder, G_FILE_MONITOR_WATCH_MOVES, nullptr, &error);
    g_object_unref(folder);
    g_main_context_pop_thread_default(context_);
    if (!monitor) {
        ember::Logger::instance().writeFormatted("FileWatcher: cannot watch %s: %s", absolute.c_str(),
                                                 error ? error->message : "no reason given");
        if (error) g_error_free(error);
        return false;
    }
    g_signal_connect(monitor, "changed", G_CALLBACK(&FileWatcher::onEvent), this);
    monitors_.emplace(absolute, monitor);
    return true;
}

std::string FileWatcher::reported(const std::string& absolute) const {
    if (absolute.compare(0, absoluteRoot_.size(), absoluteRoot_) != 0) return {};
    if (absolute.size() == absoluteRoot_.size()) return root_;
    if (absolute[absoluteRoot_.size()] != '/') return {};
    return root_ + absolute.substr(absoluteRoot_.size());
}

void FileWatcher::onEvent(GFileMonitor*, GFile* file, GFile* other, int event, void* self) {
    FileWatcher* watcher = static_cast<FileWatcher*>(self);
    // A file renamed within the folder (a new version written beside the old
    // one and renamed over it, as many editors and sed -i save) changes under
    // its new name; the temporary name is gone.
    if (event == G_FILE_MONITOR_EVENT_RENAMED) {
        watcher->noteEvent(other, event);
        return;
    }
    watcher->noteEvent(file, event);
}

void FileWatcher::noteEvent(GFile* file, int event) {
    if (!file) return;
    if (event == G_FILE_MONITOR_EVENT_ATTRIBUTE_CHANGED || event == G_FILE_MONITOR_EVENT_PRE_UNMOUNT ||
        event == G_FILE_MONITOR_EVENT_UNMOUNTED)
        return;
    char* path = g_file_get_path(file);
    if (!path) return;
    const std::string absolute(path);
    g_free(path);
    std::error_code ec;
    if (std::filesystem::is_directory(absolute, ec)) {
        // A new folder is watched, and what is already in it counts as changed.
        if (event == G_FILE_MONITOR_EVENT_CREATED || event == G_FILE_MONITOR_EVENT_MOVED_IN) {
            watchFolder(absolute);
            for (std::filesystem::recursive_directory_iterator it(absolute, ec), end; !ec && it != end;
                 it.increment(ec)) {
                if (it->is_directory(ec))
                    watchFolder(it->path().string());
                else
                    notePath(it->path().string());
            }
        }
        return;
    }
    notePath(absolute);
}

void FileWatcher::notePath(const std::string& absolute) {
    const std::string name = reported(absolute);
    if (name.empty()) return;
    auto found = pending_.find(name);
    if (found == pending_.end()) found = pending_.emplace(name, Pending{Clock::now(), nextOrder_++}).first;
    found->second.last = Clock::now();
}

std::vector<std::string> FileWatcher::takeChanges(std::chrono::milliseconds settle) {
    while (g_main_context_iteration(context_, FALSE)) {
    }
    const Clock::time_point now = Clock::now();
    std::vector<std::pair<size_t, std::string>> ready;
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (now - it->second.last >= settle) {
            ready.emplace_back(it->second.order, it->first);
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    std::sort(ready.begin(), ready.end());
    std::vector<std::string> changes;
    for (auto& entry : ready) {
        // A file gone again (an editor's or sed's temporary, renamed over the
        // real one) is nothing to take in; a file deleted for good leaves
        // what it had given.
        std::error_code ec;
        if (std::filesystem::is_regular_file(entry.second, ec)) changes.push_back(std::move(entry.second));
    }
    return changes;
}

}  // namespace qm

#pragma once
#include <string>

namespace ember {

// Where the loaders tell a tool which data files they open: the compressed
// stream reader (parameter, scene, instance and point files, packed meshes),
// the mesh loader and the image loaders report each path as they open it.
// Nothing happens unless a tool has installed an observer (none by default,
// and then a report costs one pointer test). Main thread only.
class FileObserver {
public:
    virtual ~FileObserver() = default;
    // path was opened for reading (as the loader was given it).
    virtual void fileOpened(const std::string& path) = 0;

    // Installs the observer the loaders report to (borrowed; null removes it).
    static void install(FileObserver* observer);
    static FileObserver* installed();
    // Reports path to the installed observer, if any.
    static void notify(const char* path);
};

}  // namespace ember

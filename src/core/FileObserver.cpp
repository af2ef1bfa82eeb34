/*
 * Keeps the one installed observer in a file-local pointer; notify forwards a path only when both
 * are non-null.
 */
#include "core/FileObserver.h"

namespace ember {

namespace {
FileObserver* gInstalled = nullptr;
}  // namespace

void FileObserver::install(FileObserver* observer) {
    gInstalled = observer;
}

FileObserver* FileObserver::installed() {
    return gInstalled;
}

void FileObserver::notify(const char* path) {
    if (gInstalled && path) gInstalled->fileOpened(path);
}

}  // namespace ember

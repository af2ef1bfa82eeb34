/*
 * Copies the fuzz input into an anonymous in-memory file so that readers which only open files by
 * name can take it, reachable as /proc/self/fd/N. With a suffix, a symlink in a temporary
 * directory, named after the process id and the suffix, points at that descriptor and becomes the
 * path. A failed write or link closes the descriptor and sets fd_ to -1. The destructor removes
 * the link, then closes the descriptor.
 */
#include "MemoryFile.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

namespace ember::fuzz {

MemoryFile::MemoryFile(const uint8_t* data, size_t size, const std::string& suffix) {
    fd_ = memfd_create("ember-fuzz", MFD_CLOEXEC);
    if (fd_ < 0) return;
    size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd_, data + written, size - written);
        if (n <= 0) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
        written += static_cast<size_t>(n);
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_);
    if (suffix.empty()) return;
    // The name depends only on the process id and the suffix, so each input reuses it. A link left
    // by an earlier input is removed first because symlink refuses a name that already exists.
    link_ = temporaryDirectory() + "/ember-fuzz-" + std::to_string(::getpid()) + suffix;
    ::unlink(link_.c_str());
    if (::symlink(path_.c_str(), link_.c_str()) != 0) {
        ::close(fd_);
        fd_ = -1;
        link_.clear();
        return;
    }
    path_ = link_;
}

std::string MemoryFile::temporaryDirectory() {
    // tmpfs when there is one: the fuzzer makes thousands of files a second.
    if (::access("/dev/shm", W_OK) == 0) return "/dev/shm";
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

MemoryFile::~MemoryFile() {
    if (!link_.empty()) ::unlink(link_.c_str());
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace ember::fuzz

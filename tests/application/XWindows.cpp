/*
 * Test helpers that talk to an X server through Xlib: they find a window by its title, ask it to
 * close the way a window manager does, read the screen size, and start a private Xvfb server. Each
 * free function opens its own connection to the named display, or to the default one when the name
 * is empty, and closes it before returning. PrivateDisplay forks Xvfb in its constructor and stops
 * it in its destructor. Its name stays empty when the server never reports a display number.
 */
#include "XWindows.h"

#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace apptest {

namespace {

// Depth-first search of the window tree below parent for a window whose name equals title; returns
// 0 when none matches.
Window findWindow(Display* display, Window parent, const std::string& title) {
    char* name = nullptr;
    if (XFetchName(display, parent, &name) && name) {
        const bool match = title == name;
        XFree(name);
        if (match) return parent;
    }
    Window root = 0, up = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // A failed query counts as no match, and the caller goes on with the sibling subtrees.
    if (!XQueryTree(display, parent, &root, &up, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) found = findWindow(display, children[i], title);
    if (children) XFree(children);
    return found;
}

}  // namespace

unsigned long waitForWindow(const std::string& title, const std::string& displayName, double seconds) {
    Display* display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (!display) return 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    Window found = 0;
    // Polls every 20 ms until the window appears or the time runs out; returns 0 on timeout or
    // when the display can't be opened.
    while (!found && std::chrono::steady_clock::now() < end) {
        found = findWindow(display, DefaultRootWindow(display), title);
        if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    XCloseDisplay(display);
    return found;
}

bool requestClose(unsigned long window, const std::string& displayName) {
    Display* display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (!display) return false;
    // A WM_PROTOCOLS client message carrying WM_DELETE_WINDOW, the request a window manager sends
    // when the user closes a window.
    XEvent close = {};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display, window, False, NoEventMask, &close) != 0;
    // XSendEvent only queues the event, so it is flushed before the connection is closed.
    XFlush(display);
    XCloseDisplay(display);
    return sent;
}

bool screenSize(int& width, int& height, const std::string& displayName) {
    Display* display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (!display) return false;
    width = DisplayWidth(display, DefaultScreen(display));
    height = DisplayHeight(display, DefaultScreen(display));
    XCloseDisplay(display);
    return true;
}

PrivateDisplay::PrivateDisplay() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        // -displayfd makes Xvfb pick a free display number and write it to the pipe; -noreset
        // keeps the server running when its last client disconnects.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        // Reached only when exec fails.
        _exit(127);
    }
    close(fds[1]);
    // The server writes its display number once it accepts connections.
    std::string number;
    pollfd wait = {fds[0], POLLIN, 0};
    // Reads one byte at a time until a newline, end of file, a read error, or 20 s without data;
    // when fork failed, pid_ is negative and the loop is skipped.
    while (pid_ > 0 && poll(&wait, 1, 20000) > 0) {
        char c = 0;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (!number.empty()) name_ = ":" + number;
}

PrivateDisplay::~PrivateDisplay() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

}  // namespace apptest

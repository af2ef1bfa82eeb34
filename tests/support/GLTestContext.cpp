#include "support/GLTestContext.h"

#include <GL/glew.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace embertest {

namespace {
SDL_Window* gWindow = nullptr;
SDL_GLContext gContext = nullptr;
std::string gError;
std::string gWrongRenderer;
bool gTried = false;
int gMajor = 0, gMinor = 0;
}  // namespace

bool GLTestContext::acquire(int major, int minor) {
    if (!gTried) {
        gTried = true;
        // With a display named, only X11 will do: SDL would otherwise go on to
        // its other drivers when the display refuses the connection, and the
        // test would fail later with a misleading reason (GLEW finding no GLX).
        const char* display = std::getenv("DISPLAY");
        if (display && *display && !std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            gError = std::string("SDL_Init: ") + SDL_GetError() +
                     (display && *display ? std::string(" (DISPLAY=") + display + ")" : std::string());
            return false;
        }
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        gWindow = SDL_CreateWindow("test", 0, 0, 256, 256, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!gWindow) {
            gError = std::string("SDL_CreateWindow: ") + SDL_GetError();
            return false;
        }
        gContext = SDL_GL_CreateContext(gWindow);
        if (!gContext) {
            gError = std::string("SDL_GL_CreateContext: ") + SDL_GetError();
            return false;
        }
        glewExperimental = GL_TRUE;
        GLenum e = glewInit();
        if (e != GLEW_OK) {
            gError = std::string("glewInit: ") + reinterpret_cast<const char*>(glewGetErrorString(e));
            return false;
        }
        while (glGetError() != GL_NO_ERROR) {
        }
        glGetIntegerv(GL_MAJOR_VERSION, &gMajor);
        glGetIntegerv(GL_MINOR_VERSION, &gMinor);
        // A run meant for one driver (EMBER_GL_RENDERER names it, as the test
        // command's second-driver pass does) must not pass on another: Mesa
        // quietly falls back to its default driver when the one asked for
        // cannot start.
        const char* wanted = std::getenv("EMBER_GL_RENDERER");
        const GLubyte* renderer = glGetString(GL_RENDERER);
        const std::string name = renderer ? reinterpret_cast<const char*>(renderer) : "";
        if (wanted && *wanted && name.find(wanted) == std::string::npos)
            gWrongRenderer = "GL_RENDERER is \"" + name + "\", not the \"" + wanted + "\" this run is for";
    }
    if (!gWrongRenderer.empty()) {
        ADD_FAILURE() << gWrongRenderer;
        gError = gWrongRenderer;
        return false;
    }
    if (!gContext) return false;
    if (gMajor * 10 + gMinor < major * 10 + minor) {
        gError = "context version too low";
        return false;
    }
    return true;
}

const std::string& GLTestContext::error() {
    return gError;
}
bool GLTestContext::skipsFail() {
    const char* ci = std::getenv("CI");
    return ci && *ci && std::strcmp(ci, "false") != 0 && std::strcmp(ci, "0") != 0;
}

SDL_Window* GLTestContext::window() {
    return gWindow;
}

}  // namespace embertest

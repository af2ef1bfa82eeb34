#pragma once
#include <string>

struct SDL_Window;

namespace embertest {

// A hidden SDL window with a current core-profile GL context and GLEW
// initialised, for tests that talk to a real driver. One per test process is
// enough; acquire() creates it on first use and keeps it until exit.
class GLTestContext {
public:
    // Returns true when a context of at least major.minor exists (created on
    // first call). On failure, error() says why. With EMBER_GL_RENDERER set,
    // a context whose GL_RENDERER does not contain it fails the calling test
    // (also outside CI) and returns false.
    static bool acquire(int major = 4, int minor = 3);
    static const std::string& error();
    static SDL_Window* window();
    // True under CI (CI set and not "false" or "0"): there a test whose
    // environment is missing fails with the reason instead of skipping, so a
    // run can never pass without its GL tests.
    static bool skipsFail();
};

}  // namespace embertest

// Skips the current test when the condition does not hold, with the reason;
// under CI it fails instead.
#define EMBER_REQUIRE(condition, reason)                                           \
    do {                                                                           \
        if (!(condition)) {                                                        \
            if (::embertest::GLTestContext::skipsFail()) GTEST_FAIL() << (reason); \
            GTEST_SKIP() << (reason);                                              \
        }                                                                          \
    } while (0)

// Skips (under CI: fails) the current test when no GL context can be had.
#define EMBER_REQUIRE_GL()                               \
    EMBER_REQUIRE(::embertest::GLTestContext::acquire(), \
                  "no GL context: " + ::embertest::GLTestContext::error())

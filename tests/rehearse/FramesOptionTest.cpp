// quillmoor-rehearse run as a script runs it: --frames N plays N frames of the
// real demo and ends with exit code 0; bad arguments end with 2 before
// anything loads, a run directory without the demo's content with 3.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/GLTestContext.h"
#include "support/TestLog.h"

namespace {

namespace fs = std::filesystem;

const std::string kProgram = std::string(EMBER_RUN_DIR) + "/quillmoor-rehearse";

// Runs the program in dir with args; its exit code (-1 when it did not exit).
int run(const fs::path& dir, const std::string& args) {
    const std::string command =
        "cd '" + dir.string() + "' && '" + kProgram + "' " + args + " >out.txt 2>err.txt";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(RehearseProgram, BadArgumentsEndWithTwoBeforeLoading) {
    fs::create_directories("args");
    struct Case {
        const char* args;
        int code;
        const char* file;  // where the program says why
        const char* says;
    };
    const Case cases[] = {
        {"--help", 0, "args/out.txt", "--frames N"},
        {"--frames 0", 2, "args/err.txt", "quillmoor-rehearse: bad --frames '0'"},
        {"--frames x", 2, "args/err.txt", "quillmoor-rehearse: bad --frames 'x'"},
        {"--frames", 2, "args/err.txt", "quillmoor-rehearse: --frames needs a value"},
        {"--size 8x8", 2, "args/err.txt", "quillmoor-rehearse: bad --size '8x8'"},
        {"--from 10 --to 5", 2, "args/err.txt", "quillmoor-rehearse: --to must lie after --from"},
        {"--bogus", 2, "args/err.txt", "quillmoor-rehearse: unknown option '--bogus'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(run("args", c.args), c.code) << readFile("args/err.txt");
        EXPECT_NE(readFile(c.file).find(c.says), std::string::npos) << readFile(c.file);
        EXPECT_FALSE(fs::exists("args/log.txt")) << "loaded the demo";
    }
}

TEST(RehearseProgram, FramesEndsTheRealDemoWithExitCodeZero) {
    EMBER_REQUIRE(std::getenv("DISPLAY") != nullptr, "no X display for the rehearsal's window");
    EMBER_REQUIRE(fs::exists(fs::path(EMBER_RUN_DIR) / "data" / "demo.xml"), "no run directory content");
    fs::create_directories("real");
    fs::create_directory_symlink(fs::path(EMBER_RUN_DIR) / "data", "real/data");
    EXPECT_EQ(run("real", "--frames 12 --from 436 --to 448 --size 320x180"), 0) << readFile("real/err.txt");
    const std::string log = readFile("real/log.txt");
    EXPECT_NE(log.find("Rehearsal: beats 436 to 448, frame 320x180"), std::string::npos) << log;
    EXPECT_NE(log.find("Application has quit"), std::string::npos) << log;

    // Without the demo's content the start fails, with its own exit code.
    fs::create_directories("empty");
    EXPECT_EQ(run("empty", "--frames 1"), 3);
    EXPECT_NE(readFile("empty/err.txt").find("failed to start"), std::string::npos);
}

}  // namespace

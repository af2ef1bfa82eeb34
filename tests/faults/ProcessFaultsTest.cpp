// The fault matrix's whole-program lines: the real demo loaded (through the
// capture tool, which reports instead of showing a message box) with each of
// its data files missing in turn, with each program's shaders failing to
// compile and to link, without the OpenGL context it asks for; and the demo
// runtime without an audio output. Every case is a process of its own; none
// may crash, hang, leak, or load as if nothing were wrong.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tinyxml.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FaultRunner.h"
#include "SoundFixtures.h"
#include "loaders/XmlFile.h"

namespace {

namespace fs = std::filesystem;
using faults::Verdict;

const fs::path kData = fs::path(EMBER_RUN_DIR) / "data";
const std::string kCapture = EMBER_RUN_DIR "/quillmoor-capture";
const std::string kRuntimeApp = EMBER_BINARY_DIR "/tests/ember-runtime-app";

// Files no load reads: the settings dialog's picture is shown before the demo
// loads, by the dialog alone; the content toolkit's showcase is read by its
// tests and the content checks only.
const std::vector<std::string> kNotLoaded = {"loading/dialog.png", "models/showcase.rmzh",
                                             "scenes/showcase.lwz"};
// Files whose absence is no error: a grey ramp stands in for the gradient,
// with a line in the log.
const std::vector<std::string> kOptional = {"qm_gradient.grad"};

bool listed(const std::vector<std::string>& list, const std::string& file) {
    return std::find(list.begin(), list.end(), file) != list.end();
}

// A line of the log that names what (by its file name without the
// extension: loaders name meshes and programs by their manifest names) and
// says that something failed.
bool logNames(const std::string& log, const std::string& what) {
    return faults::logNames(log, {fs::path(what).stem().string()});
}

// Every content file, relative to data/, sorted; listed once.
const std::vector<std::string>& dataFiles() {
    static const std::vector<std::string> files = [] {
        std::vector<std::string> list;
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(kData, ec))
            if (entry.is_regular_file()) list.push_back(fs::relative(entry.path(), kData).generic_string());
        std::sort(list.begin(), list.end());
        return list;
    }();
    return files;
}

// A run directory whose data/ links to the generated content, except for
// changed (relative to data/): left out when replacement is null, written
// with its text otherwise.
fs::path makeRunDirectory(const std::string& name, const std::string& changed,
                          const std::string* replacement) {
    const fs::path dir = fs::current_path() / name;
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir / "data");
    for (const std::string& file : dataFiles()) {
        const fs::path target = dir / "data" / file;
        fs::create_directories(target.parent_path());
        if (file != changed) {
            fs::create_symlink(kData / file, target);
        } else if (replacement) {
            std::ofstream(target, std::ios::binary) << *replacement;
        }
    }
    return dir;
}

struct Outcome {
    faults::CaseResult result;
    int exitCode = -1;
    std::string log;     // log.txt
    std::string output;  // standard output and error
};

Outcome run(const std::vector<std::string>& argv, const fs::path& dir,
            const std::vector<std::string>& env = {}) {
    Outcome o;
    const std::string outputPath = (dir / "output.txt").string();
    o.result =
        faults::runProcess(argv, dir.string(), env, outputPath, faults::hangSeconds() * 3, &o.exitCode);
    o.log = soundtest::readBytes((dir / "log.txt").string());
    o.output = soundtest::readBytes(outputPath);
    return o;
}

// The demo loaded and one still rendered.
Outcome captureOnce(const fs::path& dir, const std::vector<std::string>& env = {}) {
    return run({kCapture, "--beat", "1", "--size", "64x36", "--quiet", "--output", "frame.png"}, dir, env);
}

constexpr int kLoadFailed = 3;  // the capture tool's exit code for a failed load

// A load that had to fail: refused with a line naming what, not crashed,
// hung or leaked.
Verdict judgeRefusal(const Outcome& o, const std::string& what) {
    if (o.result.verdict != Verdict::Same) return o.result.verdict;
    if (o.exitCode == 0) return Verdict::SilentSuccess;
    if (o.exitCode != kLoadFailed) return Verdict::Crash;
    return logNames(o.log, what) ? Verdict::Rejected : Verdict::Unlogged;
}

void finish(faults::FigureLine& line, int expectedCases) {
    line.publish();
    EXPECT_EQ(line.cases, expectedCases);
    EXPECT_EQ(line.faults(), 0) << line.text();
}

TEST(ProcessFaults, TheUndamagedContentLoads) {
    const fs::path dir = makeRunDirectory("clean", "", nullptr);
    const Outcome o = captureOnce(dir);
    EXPECT_EQ(o.result.verdict, Verdict::Same);
    EXPECT_EQ(o.exitCode, 0) << o.output;
    EXPECT_TRUE(fs::exists(dir / "frame.png"));
}

// The whole-program cases go in shards by content folder (and by program
// family below), so that no single test carries the whole matrix: ctest
// spreads the shards over its jobs, and content added with a part adds to
// its folder's shard. Files outside the named folders fall to "other".
const char* const kFolders[] = {"data",         "loading",        "music",
                                "models",       "textures",       "shaders/deferred",
                                "shaders/post", "shaders/marrow", "shaders/shadows"};

// The shard a data file (relative to data/) belongs to.
std::string folderOf(const std::string& file) {
    const std::string parent = fs::path(file).parent_path().generic_string();
    if (parent.empty()) return "data";
    for (const char* folder : kFolders)
        if (parent == folder || parent.rfind(std::string(folder) + "/", 0) == 0) return folder;
    return "other";
}

std::string shardName(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    for (char& c : name)
        if (c == '/') c = '_';
    return name;
}

class MissingFiles : public ::testing::TestWithParam<std::string> {};

TEST_P(MissingFiles, EachRefusedWithItsNameOrLoadedWhereItMayBe) {
    const std::string folder = GetParam();
    ASSERT_GT(dataFiles().size(), 20u) << "is the content generated?";
    std::vector<std::string> files;
    for (const std::string& file : dataFiles())
        if (folderOf(file) == folder) files.push_back(file);
    if (folder != "other") {
        ASSERT_FALSE(files.empty()) << "no content in " << folder;
    }
    faults::FigureLine line("missing files in " + folder);
    int notLoaded = 0, optional = 0;
    for (const std::string& file : files) {
        const fs::path dir = makeRunDirectory("missing", file, nullptr);
        const Outcome o = captureOnce(dir);
        faults::CaseResult result = o.result;
        const bool loaded = o.result.verdict == Verdict::Same && o.exitCode == 0;
        notLoaded += listed(kNotLoaded, file) ? 1 : 0;
        optional += listed(kOptional, file) ? 1 : 0;
        if (loaded && listed(kNotLoaded, file)) {
            result.verdict = Verdict::Accepted;
        } else if (loaded && listed(kOptional, file)) {
            result.verdict = logNames(o.log, file) ? Verdict::Warned : Verdict::SilentSuccess;
        } else {
            result.verdict = judgeRefusal(o, file);
        }
        line.add(file, result);
    }
    finish(line, static_cast<int>(files.size()));
    EXPECT_EQ(line.accepted, notLoaded);
    EXPECT_EQ(line.warned, optional);
}

INSTANTIATE_TEST_SUITE_P(ProcessFaults, MissingFiles,
                         ::testing::Values("data", "loading", "music", "models", "textures",
                                           "shaders/deferred", "shaders/post", "shaders/marrow",
                                           "shaders/shadows", "other"),
                         shardName);

// The programs of the manifest with their stage files.
struct ProgramFiles {
    std::string name;
    std::vector<std::string> stages;  // relative to data/, vertex stage first
};

std::vector<ProgramFiles> manifestPrograms() {
    std::vector<ProgramFiles> programs;
    TiXmlDocument document;
    if (!ember::XmlFile::load((kData / "demo.xml").string(), document)) return programs;
    const TiXmlElement* demo = document.FirstChildElement("demo");
    const TiXmlElement* shaders = demo ? demo->FirstChildElement("shaders") : nullptr;
    for (const TiXmlElement* p = shaders ? shaders->FirstChildElement("program") : nullptr; p;
         p = p->NextSiblingElement("program")) {
        ProgramFiles program;
        program.name = p->Attribute("name") ? p->Attribute("name") : "";
        for (const char* stage : {"vert", "geom", "frag"}) {
            const std::string file = "shaders/" + program.name + "." + stage;
            if (fs::exists(kData / file)) program.stages.push_back(file);
        }
        programs.push_back(program);
    }
    return programs;
}

// The family of a program: its name up to the first '/'.
std::string familyOf(const std::string& program) {
    const size_t slash = program.find('/');
    return slash == std::string::npos ? std::string() : program.substr(0, slash);
}

class ProgramFailures : public ::testing::TestWithParam<std::string> {};

TEST_P(ProgramFailures, EachRefusedWithTheProgramsName) {
    const std::string family = GetParam();
    const std::vector<ProgramFiles> all = manifestPrograms();
    ASSERT_GT(all.size(), 10u);
    std::vector<ProgramFiles> programs;
    for (const ProgramFiles& program : all) {
        const std::string own = familyOf(program.name);
        const bool known = own == "deferred" || own == "post" || own == "marrow" || own == "shadows";
        if (own == family || (family == "other" && !known)) programs.push_back(program);
    }
    if (family != "other") {
        ASSERT_FALSE(programs.empty()) << "no " << family << "/ programs";
    }
    faults::FigureLine line("shader compile and link failures in " + family);
    // Text no compiler takes, and a vertex stage that compiles but cannot link.
    const std::string broken = "#version 330 core\nvoid main() { this is not glsl; }\n";
    const std::string noMain = "#version 330 core\nvoid unused() {}\n";
    int cases = 0;
    for (const ProgramFiles& program : programs) {
        ASSERT_FALSE(program.stages.empty()) << program.name;
        const std::string& last = program.stages.back();
        const Outcome compile = captureOnce(makeRunDirectory("compile", last, &broken));
        line.add(program.name + " (" + last + " does not compile)",
                 {judgeRefusal(compile, program.name), compile.result.peakRssKb, compile.result.ms});
        const std::string& vertex = program.stages.front();
        const Outcome link = captureOnce(makeRunDirectory("link", vertex, &noMain));
        line.add(program.name + " (" + vertex + " does not link)",
                 {judgeRefusal(link, program.name), link.result.peakRssKb, link.result.ms});
        cases += 2;
    }
    finish(line, cases);
}

INSTANTIATE_TEST_SUITE_P(ProcessFaults, ProgramFailures,
                         ::testing::Values("deferred", "post", "marrow", "shadows", "other"), shardName);

TEST(ProcessFaults, TheContextRefused) {
    faults::FigureLine line("GL context refused");
    const fs::path dir = makeRunDirectory("context", "", nullptr);
    // Drivers offering less than the demo asks for, and no video at all.
    const std::vector<std::vector<std::string>> environments = {{"MESA_GL_VERSION_OVERRIDE=3.0"},
                                                                {"MESA_GL_VERSION_OVERRIDE=3.3"},
                                                                {"MESA_GL_VERSION_OVERRIDE=4.1"},
                                                                {"SDL_VIDEODRIVER=nonexistent"}};
    for (const auto& env : environments) {
        const Outcome o = captureOnce(dir, env);
        line.add(env.front(), {judgeRefusal(o, "createWindow failed"), o.result.peakRssKb, o.result.ms});
    }
    finish(line, static_cast<int>(environments.size()));
}

TEST(ProcessFaults, NoAudioOutput) {
    faults::FigureLine line("audio output failures");
    const fs::path dir = makeRunDirectory("audio", "", nullptr);
    // An audio driver that does not exist, and one that cannot write its file.
    const std::vector<std::vector<std::string>> environments = {
        {"SDL_AUDIODRIVER=nonexistent"},
        {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=/nonexistent/directory/audio.raw"}};
    for (const auto& env : environments) {
        Outcome o = run({kRuntimeApp, "short"}, dir, env);
        faults::CaseResult result = o.result;
        if (result.verdict == Verdict::Same) {
            // The demo plays on, on a silent clock, and says why; then it ends by itself.
            const bool said = o.log.find("No audio output (") != std::string::npos;
            const bool ended = o.exitCode == 0 && o.log.find("Application has quit") != std::string::npos;
            result.verdict = !ended ? Verdict::Crash : (said ? Verdict::Warned : Verdict::SilentSuccess);
        }
        line.add(env.front(), result);
    }
    finish(line, static_cast<int>(environments.size()));
    EXPECT_EQ(line.warned, static_cast<int>(environments.size()));
}

}  // namespace

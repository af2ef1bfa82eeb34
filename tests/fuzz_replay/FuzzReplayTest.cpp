// Every saved fuzz input (the minimised corpora and the reproducers of the
// bugs the fuzzers found) run through the same bodies as the fuzzers: each
// must come back without a crash, a sanitizer report (in the sanitizer
// build) or a hang. The seeds the fuzzers start from (the hand-made ones and
// the small generated content files) must get past their loaders: a body
// whose loader refused everything would otherwise replay cleanly too.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "FuzzTargets.h"
#include "seeds/SeedWriter.h"

namespace {

using FuzzOne = int (*)(const uint8_t*, size_t);

struct Target {
    const char* name;
    FuzzOne fuzzOne;
};

#define EMBER_FUZZ_ENTRY(name) Target{#name, &ember::fuzz::name::fuzzOne},
const Target targets[] = {EMBER_FUZZ_TARGETS(EMBER_FUZZ_ENTRY)};
#undef EMBER_FUZZ_ENTRY

std::vector<std::filesystem::path> corpusFiles(const std::string& name) {
    std::vector<std::filesystem::path> files;
    const std::filesystem::path directory = std::filesystem::path(EMBER_FUZZ_CORPUS_DIR) / name;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(directory, ec))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// The generated content files each target starts from (as scripts/fuzz.sh
// picks them: by name ending, under 64 KiB). Shaders are no seeds here: the
// target's include directory holds only its own pieces, so a stage that
// includes the demo's files is refused by design.
const std::vector<std::pair<std::string, std::vector<std::string>>> kContentSeeds = {
    {"manifest", {".xml"}},
    {"png", {".png"}},
    {"jpeg", {".jpg"}},
    {"song", {".ogg"}},
    {"lightwave", {".lws", ".lwz"}},
    {"mesh", {".rmsh"}},
    {"mesh_gz", {".rmzh"}},
    {"intro_params", {"/intro.dat"}},
    {"flow_params", {"/flow.dat"}},
    {"pinhead_params", {"/pinhead.dat"}},
    {"house_params", {"/house.dat"}},
    {"tunnel_params", {"/tunnel.dat"}},
};

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::vector<std::filesystem::path> filesUnder(const std::filesystem::path& directory) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(directory, ec))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// The hand-made seeds, written once per process into the working directory.
const std::filesystem::path& handMadeSeeds() {
    static const std::filesystem::path directory = [] {
        const std::filesystem::path d = std::filesystem::current_path() / "seeds";
        std::error_code ec;
        std::filesystem::remove_all(d, ec);
        ember::fuzz::SeedWriter::write(d.string());
        return d;
    }();
    return directory;
}

std::vector<std::filesystem::path> seedFiles(const std::string& name) {
    std::vector<std::filesystem::path> files = filesUnder(handMadeSeeds() / name);
    for (const auto& kind : kContentSeeds) {
        if (kind.first != name) continue;
        for (const auto& path : filesUnder(std::filesystem::path(EMBER_RUN_DIR) / "data")) {
            std::error_code ec;
            if (std::filesystem::file_size(path, ec) >= 64 * 1024) continue;
            for (const std::string& end : kind.second)
                if (endsWith(path.generic_string(), end)) files.push_back(path);
        }
    }
    return files;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class FuzzReplay : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzReplay, EveryCorpusInputRunsClean) {
    const Target& target = GetParam();
    const std::vector<std::filesystem::path> files = corpusFiles(target.name);
    // An empty or missing corpus would make the test pass without replaying anything.
    ASSERT_FALSE(files.empty()) << "no corpus for " << target.name;
    int loaded = 0;
    for (const auto& path : files) {
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in.is_open()) << path;
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(path.string());
        const int outcome = target.fuzzOne(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        EXPECT_TRUE(outcome == ember::fuzz::kLoaded || outcome == ember::fuzz::kRefused) << outcome;
        if (outcome == ember::fuzz::kLoaded) ++loaded;
    }
    // A corpus the loader refuses whole never reached the code behind it.
    EXPECT_GT(loaded, 0) << "no corpus input of " << target.name << " loads";
}

TEST_P(FuzzReplay, EverySeedLoads) {
    const Target& target = GetParam();
    const std::vector<std::filesystem::path> files = seedFiles(target.name);
    ASSERT_FALSE(files.empty()) << "no seeds for " << target.name;
    const std::vector<std::string>& refused = ember::fuzz::SeedWriter::refusedSeeds();
    for (const auto& path : files) {
        const std::string bytes = readFile(path);
        ASSERT_FALSE(bytes.empty()) << path;
        const std::string seed = std::string(target.name) + "/" + path.filename().string();
        const bool mustRefuse = path.string().find(handMadeSeeds().string()) == 0 &&
                                std::find(refused.begin(), refused.end(), seed) != refused.end();
        EXPECT_EQ(target.fuzzOne(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                  mustRefuse ? ember::fuzz::kRefused : ember::fuzz::kLoaded)
            << path.string() << (mustRefuse ? " was loaded" : " was refused");
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(targets),
                         [](const ::testing::TestParamInfo<Target>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

// The fault matrix over every file format: each undamaged sample cut at every
// block boundary (and one byte into it) and at strided lengths, damaged by
// seeded byte flips, and read again with each of its allocations failing in
// turn. Every case runs in a child process; none may crash, hang, leak, load
// damage the format can notice, or refuse without a reason. Each format
// prints one figure line (and writes it to fault-matrix/ in the build tree).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <set>

#include "AllocationFaults.h"
#include "FaultRunner.h"
#include "Formats.h"
#include "core/Logger.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using faults::Bytes;
using faults::Format;
using faults::LoadResult;
using faults::Verdict;

constexpr int kFlipCases = 160;
constexpr int kStrides = 48;
constexpr uint64_t kMostAllocationCases = 200;

enum class Damage { Truncation, Flip, Allocation };

struct Case {
    std::string name;
    Damage damage;
    Bytes input;
    size_t prefix = 0;        // truncations: the length kept
    uint64_t allocation = 0;  // allocation failures: which one fails
    size_t firstFlip = 0;     // flips: the lowest offset damaged
};

std::string readText(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The names a refusal's line may carry: the reader's own and the input's
// path (an in-memory file, reached as /proc/self/fd/N or through a link
// named ember-fuzz-*).
std::vector<std::string> namesOf(const Format& format) {
    std::vector<std::string> names = format.logNames;
    names.push_back("/proc/self/fd/");
    names.push_back("ember-fuzz-");
    return names;
}

// How the format's answer to one case is judged. A refusal needs its reason:
// handed back by the code, or a failure line in the log that names the
// reader or the input (any other log text is no reason).
Verdict judge(const Format& format, const Case& c, const LoadResult& result, const std::string& log,
              const std::string& original, size_t required) {
    const bool logged = !log.empty();
    if (!result.ok)
        return faults::logNames(log, namesOf(format)) || !result.reason.empty() ? Verdict::Rejected
                                                                                : Verdict::Unlogged;
    if (result.digest == original) return Verdict::Same;
    bool noticeable = true;
    switch (c.damage) {
        case Damage::Truncation:
            noticeable = c.prefix < required;
            break;
        case Damage::Flip:
            noticeable = format.checksummed && c.firstFlip >= format.shortestCut;
            break;
        // Nothing was damaged: a different result is a wrong one.
        case Damage::Allocation:
            return Verdict::SilentSuccess;
    }
    if (logged) return Verdict::Warned;
    return noticeable ? Verdict::SilentSuccess : Verdict::Accepted;
}

// The case as the child runs it: the log open, the load, its verdict, and the
// allocations it left behind.
Verdict runCase(const Format& format, const Case& c, const std::string& original, size_t required) {
    ember::Logger::instance().open("case.log");
    const int64_t liveBefore = faults::liveAllocations();
    Verdict verdict;
    {
        faults::failWindowAllocation(c.allocation);
        const LoadResult result = format.load(c.input);
        faults::failWindowAllocation(0);
        ember::Logger::instance().close();
        const std::string log = readText("case.log");
        verdict = judge(format, c, result, log, original, required);
        // What such a refusal did say, for whoever mends its reader.
        if (verdict == Verdict::Unlogged)
            std::fprintf(stderr, "refused without a reason: %s; its log: %s\n", c.name.c_str(),
                         log.empty() ? "(empty)" : log.substr(0, log.find('\n')).c_str());
    }
    // A node the parser had made but not yet linked is lost when the
    // allocation after it fails; what it read is refused all the same.
    const bool library = c.damage == Damage::Allocation && !format.leakyLibrary.empty();
    const Verdict leak = library && verdict == Verdict::Rejected ? Verdict::LibraryLeak : Verdict::Leak;
    if (faults::liveAllocations() > liveBefore) return leak;
#if defined(__SANITIZE_ADDRESS__)
    // The count above nets out what the case freed of memory allocated before
    // it (the log's buffer): a node lost as above can hide behind that, and
    // the leak checker still finds it.
    if (__lsan_do_recoverable_leak_check()) return leak;
#endif
    return verdict;
}

std::vector<Case> casesFor(const Format& format, const Bytes& sample, size_t sampleIndex,
                           uint64_t allocations) {
    std::vector<Case> cases;
    const std::string tag = format.name + "#" + std::to_string(sampleIndex);

    std::set<size_t> lengths;
    for (size_t b : format.boundaries(sample)) {
        lengths.insert(b);
        lengths.insert(b + 1);
    }
    const size_t stride = std::max<size_t>(1, sample.size() / kStrides);
    for (size_t p = 0; p < sample.size(); p += stride) lengths.insert(p);
    for (size_t p : lengths) {
        if (p >= sample.size() || p < format.shortestCut) continue;
        cases.push_back(
            {tag + " cut at " + std::to_string(p), Damage::Truncation, sample.substr(0, p), p, 0});
    }

    std::mt19937 random(static_cast<uint32_t>(0x5eed + sampleIndex * 7919 + format.name.size()));
    for (int i = 0; i < kFlipCases; ++i) {
        Bytes damaged = sample;
        const int flips = 1 + static_cast<int>(random() % 4);
        std::string where;
        size_t first = damaged.size();
        for (int f = 0; f < flips; ++f) {
            const size_t at = random() % damaged.size();
            first = std::min(first, at);
            damaged[at] = static_cast<char>(damaged[at] ^ static_cast<char>(1 + random() % 255));
            where += " " + std::to_string(at);
        }
        cases.push_back(
            {tag + " flip seed " + std::to_string(i) + " at" + where, Damage::Flip, damaged, 0, 0, first});
    }

    // Every allocation of a clean read fails once; spread over long reads.
    const uint64_t step =
        std::max<uint64_t>(1, (allocations + kMostAllocationCases - 1) / kMostAllocationCases);
    for (uint64_t k = 1; k <= allocations; k += step)
        cases.push_back(
            {tag + " allocation " + std::to_string(k) + " of " + std::to_string(allocations) + " fails",
             Damage::Allocation, sample, 0, k});
    return cases;
}

}  // namespace

namespace faults {
void PrintTo(const Format& format, std::ostream* out) {
    *out << format.name;
}
}  // namespace faults

namespace {

class FormatFaults : public ::testing::TestWithParam<Format> {};

TEST_P(FormatFaults, NoCrashHangLeakOrSilentSuccess) {
    const Format& format = GetParam();
    const std::vector<Bytes> samples = format.samples();
    ASSERT_FALSE(samples.empty()) << "no sample of " << format.name << " (is the content generated?)";

    faults::FigureLine line(format.name);
    line.libraryNote = format.leakyLibrary;
    for (size_t s = 0; s < samples.size(); ++s) {
        const Bytes& sample = samples[s];
        ASSERT_TRUE(ember::Logger::instance().open("sample.log"));
        // The clean read, which also does every one-time set-up before the
        // cases fork, and counts the allocations a read makes.
        const LoadResult clean = format.load(sample);
        ASSERT_TRUE(clean.ok) << format.name << " sample " << s << " does not load: " << clean.reason;
        const uint64_t before = faults::windowAllocations();
        format.load(sample);
        const uint64_t allocations = faults::windowAllocations() - before;
        const size_t required = format.required(sample);
        ember::Logger::instance().close();

        for (const Case& c : casesFor(format, sample, s, allocations)) {
            const faults::CaseResult result = faults::runInChild(
                [&] { return runCase(format, c, clean.digest, required); }, faults::hangSeconds());
            line.add(c.name, result);
        }
    }
    line.publish();
    EXPECT_EQ(line.faults(), 0) << line.text();
    // The damage must have been seen: a matrix where nothing is ever refused
    // did not reach the reader.
    EXPECT_GT(line.rejected, 0) << line.text();
}

INSTANTIATE_TEST_SUITE_P(Formats, FormatFaults, ::testing::ValuesIn(faults::formats()),
                         [](const ::testing::TestParamInfo<Format>& info) { return info.param.name; });

}  // namespace

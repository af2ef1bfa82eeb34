/*
 * Runs fault-matrix cases in forked children, turns how each child ends into a Verdict, and
 * tallies verdicts per line of the matrix. runInChild runs a callback and reports its verdict
 * through the exit code kExitBase plus the verdict's value. runProcess executes a program with its
 * output sent to a log and judges it by that log's sanitizer reports. Both set an alarm so a stuck
 * child dies by SIGALRM, which reap classes as a hang; reap also records elapsed time and peak
 * RSS. FigureLine::add accumulates results, and publish prints them and writes the summary file.
 */
#include "FaultRunner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace faults {

namespace {

// The child's exit codes, one per verdict; anything else is a crash (the
// sanitizers exit with 1).
constexpr int kExitBase = 40;

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Reaps pid, classifying its end.
CaseResult reap(pid_t pid, std::chrono::steady_clock::time_point start, int* exitCode) {
    CaseResult result;
    int status = 0;
    struct rusage usage {};
    // Retries when a signal interrupts the wait; any other failure returns a result with no time
    // or memory filled in.
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) return result;
    }
    result.ms = millisecondsSince(start);
    // wait4's usage covers the reaped child, so this is the child's peak resident size in
    // kilobytes.
    result.peakRssKb = usage.ru_maxrss;
    if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (WIFSIGNALED(status)) {
        // Only the alarm set in the child yields Hang; any other signal, such as SIGSEGV or
        // SIGABRT, counts as a crash.
        result.verdict = WTERMSIG(status) == SIGALRM ? Verdict::Hang : Verdict::Crash;
        return result;
    }
    const int code = WEXITSTATUS(status);
    // Codes from kExitBase up to kExitBase plus LibraryLeak map straight back to a verdict; e.g.
    // code 40 is Same, while exit 3 from an escaped exception, or 1 from a sanitizer, falls
    // outside and becomes Crash.
    if (code >= kExitBase && code <= kExitBase + static_cast<int>(Verdict::LibraryLeak)) {
        result.verdict = static_cast<Verdict>(code - kExitBase);
    } else {
        result.verdict = Verdict::Crash;
    }
    return result;
}

}  // namespace

const char* verdictName(Verdict v) {
    switch (v) {
        case Verdict::Same:
            return "same";
        case Verdict::Accepted:
            return "accepted";
        case Verdict::Warned:
            return "loaded with a warning";
        case Verdict::Rejected:
            return "rejected";
        case Verdict::Unlogged:
            return "refused without a reason";
        case Verdict::SilentSuccess:
            return "silent success";
        case Verdict::Leak:
            return "leak";
        case Verdict::LibraryLeak:
            return "leak inside a library";
        case Verdict::Crash:
            return "crash";
        case Verdict::Hang:
            return "hang";
    }
    return "?";
}

bool logNames(const std::string& log, const std::vector<std::string>& names) {
    // The engine's words for a failure, as its loaders write them.
    static const char* const kFailureWords[] = {
        "nable",      "ailed",     "rror",        "issing",      "not found",   "out of memory",
        "nvalid",     "nexpected", "ends early",  "ends before", "ends inside", "cut short",
        "damaged",    "announced", "exceeds",     "rong ",       "Bad ",        "bad ",
        " no ",       "cycle",     "nterminated", "deeper than", "More than",   "expected",
        "ends where", "without",   "descendants", "outside"};
    // Each line is paired with its depth, the number of leading tabs; an all-tab line counts its
    // full length as depth.
    std::vector<std::string> lines;
    std::vector<size_t> depths;
    for (size_t start = 0; start < log.size();) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos) end = log.size();
        const std::string line = log.substr(start, end - start);
        const size_t depth = line.find_first_not_of('\t');
        lines.push_back(line);
        depths.push_back(depth == std::string::npos ? line.size() : depth);
        start = end + 1;
    }
    // An entry is a line with the deeper lines under it: a located message
    // is its "file : Class::method +line" line with the text below it.
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string entry = lines[i];
        // Gathers the following lines that are indented deeper, stopping at the first line at the
        // same depth or shallower.
        for (size_t k = i + 1; k < lines.size() && depths[k] > depths[i]; ++k) entry += "\n" + lines[k];
        bool named = false;
        for (const std::string& name : names)
            named = named || (!name.empty() && entry.find(name) != std::string::npos);
        if (!named) continue;
        // The words are fragments, so "nable" matches both "Unable" and "unable"; true needs a
        // name and a failure word in the same entry.
        for (const char* word : kFailureWords)
            if (entry.find(word) != std::string::npos) return true;
    }
    return false;
}

int hangSeconds() {
    // Sanitized code runs several times slower.
#if defined(__SANITIZE_ADDRESS__)
    return 60;
#else
    // The limit reaches the child as an alarm; the sanitized build gets 60 seconds because
    // sanitized code runs more slowly.
    return 20;
#endif
}

CaseResult runInChild(const std::function<Verdict()>& body, int hangSeconds) {
    // Flushes stdio before forking, so buffered output is not copied into the child and written
    // twice.
    std::fflush(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) return CaseResult{};
    if (pid == 0) {
        // Starts the child's own clock; if body runs past it, SIGALRM ends the child and reap
        // reports Hang.
        alarm(static_cast<unsigned>(hangSeconds));
        Verdict v = Verdict::Crash;
        try {
            v = body();
        } catch (...) {
            // An exception the code under test let escape would end the demo.
            _exit(3);
        }
        std::fflush(nullptr);
        // _exit skips atexit handlers and static destructors, hence the explicit flush just above
        // it.
        _exit(kExitBase + static_cast<int>(v));
    }
    return reap(pid, start, nullptr);
}

CaseResult runProcess(const std::vector<std::string>& argv, const std::string& dir,
                      const std::vector<std::string>& env, const std::string& logPath, int hangSeconds,
                      int* exitCode) {
    std::fflush(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) return CaseResult{};
    if (pid == 0) {
        // 127 is also the code for a failed exec; because it exits normally, the verdict comes
        // from the log like any other run.
        if (chdir(dir.c_str()) != 0) _exit(127);
        const int out = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
            close(out);
        }
        // putenv keeps the pointer, and these strings stay valid until execv replaces the process
        // image.
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // The time limit survives exec.
        alarm(static_cast<unsigned>(hangSeconds));
        execv(args[0], args.data());
        _exit(127);
    }
    int code = -1;
    CaseResult result = reap(pid, start, &code);
    if (exitCode) *exitCode = code;
    // reap reads our own exit codes; a program has its own, and a sanitizer's
    // report is found in its output.
    if (code >= 0) result.verdict = sanitizerVerdict(logPath);
    return result;
}

Verdict sanitizerVerdict(const std::string& outputPath) {
    std::ifstream in(outputPath);
    std::string line;
    Verdict v = Verdict::Same;
    while (std::getline(in, line)) {
        // A leak report only upgrades Same, so a crash report found earlier in the log is never
        // downgraded to Leak.
        if (line.find("ERROR: LeakSanitizer") != std::string::npos) {
            if (v == Verdict::Same) v = Verdict::Leak;
        } else if (line.find("ERROR: AddressSanitizer") != std::string::npos ||
                   line.find("runtime error:") != std::string::npos) {
            // AddressSanitizer errors and UndefinedBehaviorSanitizer "runtime error:" lines both
            // count as a crash, whatever came before them.
            v = Verdict::Crash;
        }
    }
    return v;
}

void FigureLine::add(const std::string& caseName, const CaseResult& result) {
    ++cases;
    switch (result.verdict) {
        case Verdict::Same:
            ++same;
            break;
        case Verdict::Accepted:
            ++accepted;
            break;
        case Verdict::Warned:
            ++warned;
            break;
        case Verdict::Rejected:
            ++rejected;
            break;
        case Verdict::Unlogged:
            ++unlogged;
            break;
        case Verdict::SilentSuccess:
            ++silent;
            break;
        case Verdict::Leak:
            ++leaks;
            break;
        case Verdict::LibraryLeak:
            ++libraryLeaks;
            break;
        case Verdict::Crash:
            ++crashes;
            break;
        case Verdict::Hang:
            ++hangs;
            break;
    }
    // Verdicts that count as faults are listed by name; rejections, warnings and any kind of
    // acceptance count only in the tallies.
    const bool fault = result.verdict == Verdict::Unlogged || result.verdict == Verdict::SilentSuccess ||
                       result.verdict == Verdict::Leak || result.verdict == Verdict::Crash ||
                       result.verdict == Verdict::Hang;
    // The list stops at 40 names, while the counters keep counting every case.
    if (fault && faultyCases.size() < 40)
        faultyCases.push_back(caseName + ": " + verdictName(result.verdict));
    if (result.peakRssKb > worstRssKb) worstRssKb = result.peakRssKb;
    if (result.ms > worstMs) worstMs = result.ms;
}

std::string FigureLine::text() const {
    char line[512];
    std::snprintf(
        line, sizeof line,
        "%s: %d cases (%d rejected, %d loaded unchanged, %d loaded as valid, %d loaded with a warning): "
        "%d crashes, %d hangs, %d leaks, %d silent successes, %d refusals without a reason; worst RSS "
        "%.1f MiB, worst time %.0f ms",
        name.c_str(), cases, rejected, same, accepted, warned, crashes, hangs, leaks, silent, unlogged,
        static_cast<double>(worstRssKb) / 1024.0, worstMs);
    // snprintf truncates at 511 characters, so a very long line name cuts the summary short rather
    // than overrunning the buffer.
    return line;
}

void FigureLine::publish() const {
    std::string line = text();
    if (libraryLeaks > 0)
        line += " (" + std::to_string(libraryLeaks) + " failed allocations lost memory inside " +
                libraryNote + ")";
    std::printf("[fault matrix] %s\n", line.c_str());
    for (const std::string& c : faultyCases) std::printf("    %s\n", c.c_str());
    std::fflush(stdout);
    // A file per line: the matrix's tests run in parallel, each rewrites its own.
    const std::string directory = EMBER_BINARY_DIR "/fault-matrix";
    mkdir(directory.c_str(), 0755);
    // trunc replaces the previous run's figure instead of appending to it.
    std::ofstream out(directory + "/" + name + ".txt", std::ios::trunc);
    out << line << "\n";
}

}  // namespace faults

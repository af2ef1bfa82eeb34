#pragma once
#include <functional>
#include <string>
#include <vector>

// Runs fault cases in child processes and sums them into one figure line per
// format. A case is one damaged input (or one injected failure) handed to the
// code the demo runs; the child reports how that code answered and the parent
// sees what the child could not report itself: a crash, a hang, its peak
// memory and its time.
namespace faults {

// What one case came to.
enum class Verdict {
    Same,           // loaded, and the result equals the undamaged input's
    Accepted,       // loaded a different result the format cannot tell from a valid one
    Warned,         // loaded a different result, with the damage reported in the log
    Rejected,       // refused, with its reason logged
    Unlogged,       // refused without saying why
    SilentSuccess,  // reported success on damage the format can detect
    Leak,           // allocations of the case outlived it
    LibraryLeak,    // a library that is not exception safe lost memory to a failed allocation
    Crash,          // killed by a signal, a sanitizer report or an escaping exception
    Hang,           // still running after the time limit
};
const char* verdictName(Verdict v);

struct CaseResult {
    Verdict verdict = Verdict::Crash;
    long peakRssKb = 0;  // the case process's peak resident set
    double ms = 0.0;     // wall time of the case process
};

// Runs body in a forked child with a time limit of hangSeconds. body returns
// the verdict of what it ran (Same, Accepted, Rejected, Unlogged,
// SilentSuccess, Leak or LibraryLeak); an exception leaving body counts as a crash.
CaseResult runInChild(const std::function<Verdict()>& body, int hangSeconds);

// Runs argv (argv[0] a path) with its working directory dir and the extra
// environment entries env ("NAME=value"), output to logPath, under the same
// time limit. The result says Hang or Crash when a signal ended it, Crash or
// Leak when its output holds a sanitizer's report, and Same otherwise; what
// the exit code (in *exitCode, -1 after a signal) means is the caller's.
CaseResult runProcess(const std::vector<std::string>& argv, const std::string& dir,
                      const std::vector<std::string>& env, const std::string& logPath, int hangSeconds,
                      int* exitCode);

// Crash or Leak when the output file holds a sanitizer's report, else Same.
Verdict sanitizerVerdict(const std::string& outputPath);

// The time limit for one case: generous, a hang is a case that never ends.
int hangSeconds();

// A refusal's reason, as every case of the matrix judges it: a line of the
// log that names what was refused (contains one of names) and says that it
// failed (one of the engine's failure words: "unable", "failed", "error",
// "missing", "not found", "out of memory", "invalid", "unexpected end", "ends
// early", "cut short", "damaged", "wrong", "bad", ...). A log with other
// lines only, however many, gives no reason.
bool logNames(const std::string& log, const std::vector<std::string>& names);

// One figure line: every case of one format, counted by verdict.
struct FigureLine {
    explicit FigureLine(std::string name) : name(std::move(name)) {}

    void add(const std::string& caseName, const CaseResult& result);
    // Cases that must not happen: crashes, hangs, leaks, silent successes and
    // refusals without a reason.
    int faults() const { return crashes + hangs + leaks + silent + unlogged; }
    // "png: 812 cases (530 rejected, 282 loaded): 0 crashes, 0 hangs, ..."
    std::string text() const;
    // Prints the line and writes it to fault-matrix/<name>.txt in the build tree.
    void publish() const;

    std::string name;
    int cases = 0, same = 0, accepted = 0, warned = 0, rejected = 0;
    int crashes = 0, hangs = 0, leaks = 0, libraryLeaks = 0, silent = 0, unlogged = 0;
    long worstRssKb = 0;
    double worstMs = 0.0;
    std::vector<std::string> faultyCases;  // the first few, named
    std::string libraryNote;               // names the library of LibraryLeak cases
};

}  // namespace faults

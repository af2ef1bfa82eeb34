/*
 * Collects per-frame measurements keyed by part name and renders them as fixed-width text tables.
 * add appends one CPU, GPU and GL-call value for each part active in a frame, and it records parts
 * in first-seen order. addPasses and addFragments keep per-pass rows that are padded with zeros,
 * so each row of a part lines up with that part's recorded frames. The getters reduce a series to
 * frame count, mean, 95th percentile and worst. format prints the totals, then GPU figures in
 * reference units when a positive reference is set, then the per-pass rows.
 */
#include "playback/FrameStats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qm {

void FrameStats::add(const std::vector<std::string>& parts, double cpuMilliseconds, double gpuMilliseconds,
                     double glCalls) {
    // A frame with no active part is filed under kNoPart, so it still appears in the table. A part
    // listed twice in one frame gets two samples.
    static const std::vector<std::string> none = {kNoPart};
    for (const std::string& part : parts.empty() ? none : parts) {
        // All three maps are filled together, so every part in order_ has a series in each of
        // them.
        if (cpu_.find(part) == cpu_.end()) order_.push_back(part);
        cpu_[part].push_back(cpuMilliseconds);
        gpu_[part].push_back(gpuMilliseconds);
        glCalls_[part].push_back(glCalls);
    }
}

namespace {

// One value per frame for each named row, rows in the order first seen; a row
// missing from a frame counts as 0 for it.
void addRows(std::vector<std::pair<std::string, std::vector<double>>>& rows, size_t& frames,
             const std::vector<std::pair<std::string, double>>& measured) {
    for (const auto& value : measured) {
        auto row =
            std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.first == value.first; });
        if (row == rows.end()) {
            // A new row is back-filled with a zero for each earlier frame to stay aligned with
            // frame indices: a pass first seen when frames is 3 starts as [0, 0, 0] before its
            // value is added.
            rows.emplace_back(value.first, std::vector<double>(frames, 0.0));
            // emplace_back may reallocate, so the iterator is taken again from the end instead of
            // being reused.
            row = rows.end() - 1;
        }
        row->second.push_back(value.second);
    }
    ++frames;
    // Rows absent from this frame get a zero, so they end with frames entries.
    for (auto& row : rows)
        if (row.second.size() < frames) row.second.push_back(0.0);
}

}  // namespace

void FrameStats::addPasses(const std::vector<std::string>& parts,
                           const std::vector<std::pair<std::string, double>>& passes) {
    static const std::vector<std::string> none = {kNoPart};
    // operator[] creates the part's rows and frame count on first use. Each part keeps its own
    // count, so its zeros cover only the frames in which that part was passed.
    for (const std::string& part : parts.empty() ? none : parts)
        addRows(passes_[part], passFrames_[part], passes);
}

void FrameStats::addFragments(const std::vector<std::string>& parts,
                              const std::vector<std::pair<std::string, double>>& passes) {
    static const std::vector<std::string> none = {kNoPart};
    // Fragment counts use the same row scheme in separate maps, so a pass can have time rows
    // without fragment rows.
    for (const std::string& part : parts.empty() ? none : parts)
        addRows(fragments_[part], fragmentFrames_[part], passes);
}

// An unknown part or pass gives a default-constructed Summary, the same result as summarizing an
// empty series.
FrameStats::Summary FrameStats::fragments(const std::string& part, const std::string& name) const {
    auto found = fragments_.find(part);
    if (found == fragments_.end()) return Summary();
    for (const auto& row : found->second)
        if (row.first == name) return summarize(row.second);
    return Summary();
}

void FrameStats::setReference(double milliseconds, const std::string& description) {
    reference_ = milliseconds;
    referenceText_ = description;
}

std::vector<std::string> FrameStats::passes(const std::string& part) const {
    std::vector<std::string> names;
    auto found = passes_.find(part);
    if (found != passes_.end())
        for (const auto& row : found->second) names.push_back(row.first);
    return names;
}

FrameStats::Summary FrameStats::pass(const std::string& part, const std::string& name) const {
    auto found = passes_.find(part);
    if (found == passes_.end()) return Summary();
    for (const auto& row : found->second)
        if (row.first == name) return summarize(row.second);
    return Summary();
}

// values arrives as a copy, so sorting it leaves the caller's series in recorded order.
double FrameStats::percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    // Nearest-rank percentile: for 20 values at p = 95, rank = ceil(19) = 19, giving index 18, the
    // second-largest value. For 1 value the rank is 1 and the index is 0.
    double rank = std::ceil(p / 100.0 * static_cast<double>(values.size()));
    // A rank below 1 happens only for p near 0. The min below keeps p over 100 inside the vector.
    size_t index = rank < 1.0 ? 0 : static_cast<size_t>(rank) - 1;
    return values[std::min(index, values.size() - 1)];
}

FrameStats::Summary FrameStats::summarize(const std::vector<double>& values) {
    Summary s;
    if (values.empty()) return s;
    s.frames = static_cast<int64_t>(values.size());
    double sum = 0.0;
    for (double v : values) {
        sum += v;
        s.worst = std::max(s.worst, v);
    }
    s.mean = sum / static_cast<double>(values.size());
    s.p95 = percentile(values, 95.0);
    return s;
}

FrameStats::Summary FrameStats::cpu(const std::string& part) const {
    auto found = cpu_.find(part);
    return found == cpu_.end() ? Summary() : summarize(found->second);
}

FrameStats::Summary FrameStats::gpu(const std::string& part) const {
    auto found = gpu_.find(part);
    return found == gpu_.end() ? Summary() : summarize(found->second);
}

FrameStats::Summary FrameStats::glCalls(const std::string& part) const {
    auto found = glCalls_.find(part);
    return found == glCalls_.end() ? Summary() : summarize(found->second);
}

// Up to three tables are built, each listing parts in first-seen order. The totals table is always
// printed. The full-screen-pass table appears only after setReference has given a positive time.
// The per-pass table appears only when some listed part has pass rows.
std::string FrameStats::format() const {
    std::string text;
    char line[256];
    std::snprintf(line, sizeof(line), "%-24s %7s %9s %9s %9s %9s %9s %9s %9s %9s\n", "part", "frames",
                  "cpu mean", "cpu p95", "cpu worst", "gpu mean", "gpu p95", "gpu worst", "gl mean",
                  "gl worst");
    text += line;
    for (const std::string& part : order_) {
        Summary c = cpu(part), g = gpu(part), calls = glCalls(part);
        // Lines are built in a 256-byte buffer, and snprintf truncates anything longer, such as a
        // very long part name, to fit.
        std::snprintf(line, sizeof(line), "%-24s %7lld %9.3f %9.3f %9.3f %9.3f %9.3f %9.3f %9.0f %9.0f\n",
                      part.c_str(), static_cast<long long>(c.frames), c.mean, c.p95, c.worst, g.mean, g.p95,
                      g.worst, calls.mean, calls.worst);
        text += line;
    }
    text += "(times in milliseconds; gl: GL calls per frame)\n";

    // fsp: full-screen passes, the GPU figures divided by the reference pass.
    const bool units = reference_ > 0.0;
    // With a 0.5 ms reference, a 2.0 ms GPU mean prints as 4.00.
    auto fsp = [&](double milliseconds) { return units ? milliseconds / reference_ : 0.0; };
    if (units) {
        std::snprintf(line, sizeof(line), "reference pass: %.4f ms (%s)\n", reference_,
                      referenceText_.c_str());
        text += line;
        std::snprintf(line, sizeof(line), "%-24s %7s %9s %9s %9s\n", "part", "frames", "fsp mean", "fsp p95",
                      "fsp worst");
        text += line;
        for (const std::string& part : order_) {
            const Summary g = gpu(part);
            std::snprintf(line, sizeof(line), "%-24s %7lld %9.2f %9.2f %9.2f\n", part.c_str(),
                          static_cast<long long>(g.frames), fsp(g.mean), fsp(g.p95), fsp(g.worst));
            text += line;
        }
    }
    bool anyPasses = false;
    // Only parts in order_ are checked, and add fills order_, so passes of a part given only to
    // addPasses are never printed.
    for (const std::string& part : order_) anyPasses = anyPasses || !passes(part).empty();
    if (anyPasses) {
        // Fragments in screens' worth: invocations over the target's pixels.
        const bool counted = pixels_ > 0.0 && !fragments_.empty();
        std::snprintf(line, sizeof(line), "%-24s %-16s %9s %9s %9s %9s%s\n", "part", "pass", "gpu mean",
                      "gpu p95", "fsp mean", "fsp p95", counted ? "  frag mean  frag p95" : "");
        text += line;
        for (const std::string& part : order_) {
            for (const std::string& name : passes(part)) {
                const Summary p = pass(part, name);
                // Without a reference, the fsp columns print "-" so the later columns stay
                // aligned.
                if (units)
                    std::snprintf(line, sizeof(line), "%-24s %-16s %9.3f %9.3f %9.2f %9.2f", part.c_str(),
                                  name.c_str(), p.mean, p.p95, fsp(p.mean), fsp(p.p95));
                else
                    std::snprintf(line, sizeof(line), "%-24s %-16s %9.3f %9.3f %9s %9s", part.c_str(),
                                  name.c_str(), p.mean, p.p95, "-", "-");
                text += line;
                if (counted) {
                    const Summary f = fragments(part, name);
                    std::snprintf(line, sizeof(line), " %10.3f %9.3f", f.mean / pixels_, f.p95 / pixels_);
                    text += line;
                }
                text += "\n";
            }
        }
        text += "(per pass: GPU time per frame, a pass a frame did not run counted as 0";
        if (counted) text += "; frag: fragment-shader invocations per frame over the frame's pixels";
        text += ")\n";
    }
    return text;
}

}  // namespace qm

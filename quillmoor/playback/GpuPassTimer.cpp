/*
 * Times the renderer's passes with GL timestamp queries and, where the driver supports it, counts
 * their fragment-shader invocations. Each pass boundary writes one stamp, and an interval holds
 * the indices of its opening and closing stamps, so passes may nest or repeat. At each boundary
 * the running invocation query ends and a new one starts for the pass innermost now, so nested
 * work counts once. Query names are reused from the start of each frame. Calls go beginFrame,
 * matched beginPass/endPass pairs, endFrame, then fragments().
 */
#include "playback/GpuPassTimer.h"

#include <algorithm>
#include <cstring>

#include "rend/DeviceError.h"

namespace qm {

namespace {
const char* const kSource = "quillmoor/playback/GpuPassTimer";
}  // namespace

GpuPassTimer::~GpuPassTimer() = default;

void GpuPassTimer::destroy() {
    // A query still running has to end before it is deleted.
    if (segmentOpen_) glEndQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB);
    segmentOpen_ = false;
    if (!queries_.empty()) {
        glDeleteQueries(static_cast<GLsizei>(queries_.size()), queries_.data());
        ember::checkGLError(__LINE__, "GpuPassTimer::destroy", kSource);
    }
    if (!counters_.empty()) {
        glDeleteQueries(static_cast<GLsizei>(counters_.size()), counters_.data());
        ember::checkGLError(__LINE__, "GpuPassTimer::destroy", kSource);
    }
    queries_.clear();
    counters_.clear();
    used_ = 0;
    intervals_.clear();
    segments_.clear();
    fragments_.clear();
}

void GpuPassTimer::beginFrame() {
    // The extension is looked up on the first beginFrame only; counting_ stays fixed after that.
    if (!countingChecked_) {
        counting_ = GLEW_ARB_pipeline_statistics_query != 0;
        countingChecked_ = true;
    }
    // Query names are kept; only the count in use this frame goes back to 0.
    used_ = 0;
    intervals_.clear();
    segments_.clear();
}

void GpuPassTimer::closeSegment() {
    if (!segmentOpen_) return;
    glEndQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB);
    ember::checkGLError(__LINE__, "GpuPassTimer::closeSegment", kSource);
    segmentOpen_ = false;
}

void GpuPassTimer::openSegment() {
    if (!counting_) return;
    const Interval* innermost = nullptr;
    // Intervals are pushed in opening order, so the last one still open is the innermost; with no
    // pass open, nothing is counted.
    for (auto it = intervals_.rbegin(); it != intervals_.rend() && !innermost; ++it)
        if (it->end == SIZE_MAX) innermost = &*it;
    if (!innermost) return;
    // segments_.size() is the index of the next counter; a new query is made only when every
    // existing one is already in use this frame.
    if (segments_.size() == counters_.size()) {
        GLuint query = 0;
        glGenQueries(1, &query);
        ember::checkGLError(__LINE__, "GpuPassTimer::openSegment", kSource);
        counters_.push_back(query);
    }
    glBeginQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB, counters_[segments_.size()]);
    ember::checkGLError(__LINE__, "GpuPassTimer::openSegment", kSource);
    segments_.push_back(innermost->pass);
    segmentOpen_ = true;
}

// Each stamp goes to the GPU on its own, between flushes: a driver that
// collects work and runs it later in one go (Mesa's llvmpipe bins draws until
// the target changes or the queue is flushed) would otherwise take a stamp
// beside the draws around it instead of after the work before it.
GLuint GpuPassTimer::stamp() {
    glFlush();
    if (used_ == queries_.size()) {
        GLuint query = 0;
        glGenQueries(1, &query);
        ember::checkGLError(__LINE__, "GpuPassTimer::stamp", kSource);
        queries_.push_back(query);
    }
    const GLuint query = queries_[used_++];
    glQueryCounter(query, GL_TIMESTAMP);
    glFlush();
    ember::checkGLError(__LINE__, "GpuPassTimer::stamp", kSource);
    return query;
}

void GpuPassTimer::beginPass(const char* pass) {
    closeSegment();
    stamp();
    // used_ - 1 is the stamp just written; the end stays SIZE_MAX until endPass.
    intervals_.push_back({pass, used_ - 1, SIZE_MAX});
    openSegment();
}

void GpuPassTimer::endPass(const char* pass) {
    // The innermost open pass of that name.
    for (auto it = intervals_.rbegin(); it != intervals_.rend(); ++it) {
        // Names compare by content, not by pointer; an endPass with no open pass of that name
        // writes no stamp.
        if (it->end == SIZE_MAX && std::strcmp(it->pass, pass) == 0) {
            closeSegment();
            stamp();
            it->end = used_ - 1;
            // Reopening after the stamp resumes counting for the enclosing pass, if there is one.
            openSegment();
            return;
        }
    }
}

std::vector<std::pair<std::string, double>> GpuPassTimer::endFrame() {
    closeSegment();
    fragments_.clear();
    for (size_t i = 0; i < segments_.size(); ++i) {
        GLuint64 count = 0;
        // GL_QUERY_RESULT waits until the GPU has the count; segments of one pass that a nested
        // pass split apart are added into a single row.
        glGetQueryObjectui64v(counters_[i], GL_QUERY_RESULT, &count);
        ember::checkGLError(__LINE__, "GpuPassTimer::endFrame", kSource);
        auto row = std::find_if(fragments_.begin(), fragments_.end(),
                                [&](const auto& r) { return r.first == segments_[i]; });
        if (row == fragments_.end())
            fragments_.emplace_back(segments_[i], static_cast<double>(count));
        else
            row->second += static_cast<double>(count);
    }
    segments_.clear();
    std::vector<GLuint64> stamps(used_, 0);
    for (size_t i = 0; i < used_; ++i) {
        glGetQueryObjectui64v(queries_[i], GL_QUERY_RESULT, &stamps[i]);
        ember::checkGLError(__LINE__, "GpuPassTimer::endFrame", kSource);
    }
    std::vector<std::pair<std::string, double>> passes;
    // A pass still open has no end stamp and is skipped; closed ones are summed by name, in the
    // order of intervals_.
    for (const Interval& interval : intervals_) {
        if (interval.end == SIZE_MAX) continue;
        const GLuint64 a = stamps[interval.begin], b = stamps[interval.end];
        // Timestamps are in nanoseconds, so stamps of 5,000,000 and 7,500,000 give 2.5 ms; a pair
        // that does not increase gives 0.
        const double milliseconds = b > a ? static_cast<double>(b - a) / 1.0e6 : 0.0;
        bool found = false;
        for (auto& pass : passes) {
            if (pass.first == interval.pass) {
                pass.second += milliseconds;
                found = true;
                break;
            }
        }
        if (!found) passes.emplace_back(interval.pass, milliseconds);
    }
    intervals_.clear();
    used_ = 0;
    return passes;
}

}  // namespace qm

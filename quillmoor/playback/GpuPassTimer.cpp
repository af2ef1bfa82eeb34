#include "playback/GpuPassTimer.h"

#include <cstring>

#include "rend/DeviceError.h"

namespace qm {

namespace {
const char* const kSource = "quillmoor/playback/GpuPassTimer";
}  // namespace

GpuPassTimer::~GpuPassTimer() = default;

void GpuPassTimer::destroy() {
    if (!queries_.empty()) {
        glDeleteQueries(static_cast<GLsizei>(queries_.size()), queries_.data());
        ember::checkGLError(__LINE__, "GpuPassTimer::destroy", kSource);
    }
    queries_.clear();
    used_ = 0;
    intervals_.clear();
}

void GpuPassTimer::beginFrame() {
    used_ = 0;
    intervals_.clear();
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
    stamp();
    intervals_.push_back({pass, used_ - 1, SIZE_MAX});
}

void GpuPassTimer::endPass(const char* pass) {
    // The innermost open pass of that name.
    for (auto it = intervals_.rbegin(); it != intervals_.rend(); ++it) {
        if (it->end == SIZE_MAX && std::strcmp(it->pass, pass) == 0) {
            stamp();
            it->end = used_ - 1;
            return;
        }
    }
}

std::vector<std::pair<std::string, double>> GpuPassTimer::endFrame() {
    std::vector<GLuint64> stamps(used_, 0);
    for (size_t i = 0; i < used_; ++i) {
        glGetQueryObjectui64v(queries_[i], GL_QUERY_RESULT, &stamps[i]);
        ember::checkGLError(__LINE__, "GpuPassTimer::endFrame", kSource);
    }
    std::vector<std::pair<std::string, double>> passes;
    for (const Interval& interval : intervals_) {
        if (interval.end == SIZE_MAX) continue;
        const GLuint64 a = stamps[interval.begin], b = stamps[interval.end];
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

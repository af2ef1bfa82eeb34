/*
 * Wraps a GL query object: create generates the name, begin and end bracket the measured work, and
 * a result read afterwards waits for it and is cached in result_.
 */
#include "rend/Query.h"

#include "rend/DeviceError.h"

namespace ember {

namespace {
const char* const kSource = "src/rend/Query";
}

GLenum queryTargetToGL(QueryTarget target) {
    // Ordered as QueryTarget, so the enumerator's value indexes the table directly.
    static const GLenum table[] = {GL_PRIMITIVES_GENERATED, GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN,
                                   GL_SAMPLES_PASSED, GL_ANY_SAMPLES_PASSED, GL_TIME_ELAPSED};
    auto i = static_cast<uint32_t>(target);
    // An index past the five entries, which only a cast from an unlisted integer can produce,
    // falls back to primitives written.
    return i < 5 ? table[i] : GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN;
}

Query::~Query() {
    destroy();
}

bool Query::create() {
    // A second create keeps the existing name and generates none.
    if (glName_ != 0) return false;
    glGenQueries(1, &glName_);
    checkGLError(__LINE__, "Query::create", kSource);
    return true;
}

void Query::destroy() {
    ended_ = false;
    if (glName_ == 0) return;
    glDeleteQueries(1, &glName_);
    checkGLError(__LINE__, "Query::destroy", kSource);
    glName_ = 0;
}

void Query::begin() {
    ended_ = false;
    glBeginQuery(glTarget(), glName_);
    checkGLError(__LINE__, "Query::begin", kSource);
}

void Query::end() {
    glEndQuery(glTarget());
    checkGLError(__LINE__, "Query::end", kSource);
    ended_ = true;
}

uint32_t Query::getResult() {
    GLuint value = 0;
    glGetQueryObjectuiv(glName_, GL_QUERY_RESULT, &value);
    checkGLError(__LINE__, "Query::getResult", kSource);
    result_ = value;
    return result_;
}

uint64_t Query::getResult64() {
    GLuint64 value = 0;
    glGetQueryObjectui64v(glName_, GL_QUERY_RESULT, &value);
    checkGLError(__LINE__, "Query::getResult64", kSource);
    // Example: 5,000,000,000 ns stores 4294967295 in result_, while the full 64-bit count is still
    // returned.
    result_ = value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value);
    return value;
}

}  // namespace ember

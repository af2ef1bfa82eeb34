/*
 * Implements apply for the five uniform kinds. Each apply sends the current values through the GL
 * call chosen by the template's UniformCall, then runs the GL error check, labelled with the
 * matching Program setter name and the program's name. The templates are instantiated here
 * explicitly to match the extern declarations in the header.
 */
#include "scene/UniformValueState.h"

#include <GL/glew.h>

#include "rend/DeviceError.h"
#include "rend/Program.h"

namespace ember {

namespace {

const char* const kSource = "src/scene/UniformValueState";

// The error check names the Program setter that makes the same call.
const char* setterName(UniformCall call) {
    static const char* const names[] = {"Program::setUniform1i", "Program::setUniform1f",
                                        "Program::setUniform1fv", "Program::setUniform2fv",
                                        "Program::setUniform4fv"};
    // Indexed by the enum's value, so the names must stay in enum order.
    return names[static_cast<int>(call)];
}

// Only Int1 has int values: count is ignored and exactly one int is sent.
void send(UniformCall, int32_t location, int32_t, const int32_t* values) {
    glUniform1i(location, *values);
}

void send(UniformCall call, int32_t location, int32_t count, const float* values) {
    switch (call) {
        case UniformCall::Float1:
            glUniform1f(location, *values);
            return;
        case UniformCall::Float2Array:
            glUniform2fv(location, count, values);
            return;
        case UniformCall::Float4Array:
            glUniform4fv(location, count, values);
            return;
        // Float1Array lands here.
        default:
            glUniform1fv(location, count, values);
            return;
    }
}

}  // namespace

template <typename T, UniformCall Call>
void UniformValueState<T, Call>::apply(Program& program) {
    send(Call, location(), count_, values_);
    checkGLError(__LINE__, setterName(Call), kSource, program.name().c_str());
}

template class UniformValueState<int32_t, UniformCall::Int1>;
template class UniformValueState<float, UniformCall::Float1>;
template class UniformValueState<float, UniformCall::Float1Array>;
template class UniformValueState<float, UniformCall::Float2Array>;
template class UniformValueState<float, UniformCall::Float4Array>;

}  // namespace ember

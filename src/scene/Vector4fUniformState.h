#pragma once
#include <cstdint>

#include "scene/UniformValueState.h"

namespace ember {

// One vec4 (four floats) read through values, sent with glUniform4fv.
class Vector4fUniformState : public UniformValueState<float, UniformCall::Float4Array> {
public:
    Vector4fUniformState(int32_t location, const float* values) : UniformValueState(location, 1, values) {}
};

}  // namespace ember

#pragma once
#include <cstdint>

#include "scene/UniformValueState.h"

namespace ember {

// One vec2 (two floats) read through values, sent with glUniform2fv.
class Vector2fUniformState : public UniformValueState<float, UniformCall::Float2Array> {
public:
    Vector2fUniformState(int32_t location, const float* values) : UniformValueState(location, 1, values) {}
};

}  // namespace ember

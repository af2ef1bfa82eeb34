#pragma once
#include <cstdint>

#include "scene/UniformValueState.h"

namespace ember {

// One float read through value, sent with glUniform1f.
class FloatUniformState : public UniformValueState<float, UniformCall::Float1> {
public:
    FloatUniformState(int32_t location, const float* value) : UniformValueState(location, 1, value) {}
    const float* value() const { return values(); }
};

}  // namespace ember

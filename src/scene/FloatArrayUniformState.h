#pragma once
#include <cstdint>

#include "scene/UniformValueState.h"

namespace ember {

// count floats read through values, sent with glUniform1fv.
class FloatArrayUniformState : public UniformValueState<float, UniformCall::Float1Array> {
public:
    FloatArrayUniformState(int32_t location, int32_t count, const float* values)
        : UniformValueState(location, count, values) {}
};

}  // namespace ember

#pragma once
#include <cstdint>

#include "scene/UniformValueState.h"

namespace ember {

// One int read through value, sent with glUniform1i.
class IntegerUniformState : public UniformValueState<int32_t, UniformCall::Int1> {
public:
    IntegerUniformState(int32_t location, const int32_t* value) : UniformValueState(location, 1, value) {}
    const int32_t* value() const { return values(); }
};

}  // namespace ember

#pragma once
#include <cstdint>

#include "scene/UniformState.h"

namespace ember {

// The GL entry point a uniform state sends its values with.
enum class UniformCall { Int1, Float1, Float1Array, Float2Array, Float4Array };

// Sends count values of type T, read through values on every apply, with the
// GL entry point Call stands for (glUniform1i, glUniform1f, glUniform1fv,
// glUniform2fv, glUniform4fv). The uniform states of each kind derive from it
// and give the kinds their names (FloatUniformState, IntegerUniformState,
// FloatArrayUniformState, Vector2fUniformState, Vector4fUniformState). The
// values are the caller's and must outlive the state.
template <typename T, UniformCall Call>
class UniformValueState : public UniformState {
public:
    UniformValueState(int32_t location, int32_t count, const T* values)
        : UniformState(location), count_(count), values_(values) {}

    void apply(Program& program) override;

    int32_t count() const { return count_; }
    const T* values() const { return values_; }

private:
    int32_t count_;
    const T* values_;
};

extern template class UniformValueState<int32_t, UniformCall::Int1>;
extern template class UniformValueState<float, UniformCall::Float1>;
extern template class UniformValueState<float, UniformCall::Float1Array>;
extern template class UniformValueState<float, UniformCall::Float2Array>;
extern template class UniformValueState<float, UniformCall::Float4Array>;

}  // namespace ember

#pragma once
#include "core/Math.h"
#include "post/MultiPassEngine.h"

namespace ember {

// Camera motion blur by depth reprojection: the shader takes each pixel's
// depth through currentMatrix (inverse projection * view of this frame) to
// world space and through previousMatrix (projection * previous view) to
// where it was last frame, and blurs along that motion. One pass. Block
// "MOTB" has no payload (the matrices are set every frame).
class MotionBlurEngine : public MultiPassEngine {
public:
    explicit MotionBlurEngine(Program* program);

    bool initiate(Framebuffer* tempTarget, Framebuffer* target) override;
    // One pass whatever passes says, into the final target.
    void render(Device* device, const SamplerSetList& sets, int32_t passes) override;
    bool read(std::istream& in) override;
    bool write(std::ostream& out) override;

    static constexpr int32_t BlockSize = 4;

    // This frame's inverse(projection * view) and projection * the previous view.
    void setMatrices(const Mat4& current, const Mat4& previous);

    // 4x4, row by row; both set every frame through the composite.
    float previousMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float currentMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

}  // namespace ember

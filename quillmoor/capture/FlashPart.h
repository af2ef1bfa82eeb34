#pragma once
#include <GL/glew.h>

#include <cmath>

#include "Part.h"
#include "rend/Device.h"

namespace qm {

// A part for checks of timing: white during the first flashBeats of every
// beat, black otherwise, so a frame's brightness says where in the beat it
// was drawn.
class FlashPart : public ember::Part {
public:
    static constexpr float kFlashBeats = 0.125f;

    bool initiate() override { return true; }
    void terminate() override {}
    void update(float, float) override {}
    void render(ember::Device* device, float beat, float) override {
        const float level = beat - std::floor(beat) < kFlashBeats ? 1.0f : 0.0f;
        device->setClearColor(level, level, level, 1.0f);
        device->clear(GL_COLOR_BUFFER_BIT);
    }
};

}  // namespace qm

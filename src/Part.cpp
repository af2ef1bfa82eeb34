/*
 * Default part behaviour: load and save succeed without touching the stream, and skipFrames
 * replays update and render only for parts that carry state.
 */
#include "Part.h"

namespace ember {

Part::~Part() {
    blitEngine.reset();
}

bool Part::load(std::istream&) {
    return true;
}

bool Part::save(std::ostream&) {
    return true;
}

bool Part::carriesState() const {
    return false;
}

void Part::skipFrames(Device* device, int64_t count, float beat, float dt) {
    if (!carriesState()) return;
    for (int64_t i = 0; i < count; ++i) {
        update(beat, dt);
        render(device, beat, dt);
    }
}

}  // namespace ember

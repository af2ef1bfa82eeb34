#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "Timeline.h"
#include "playback/PreRoll.h"

namespace ember {
class Device;
class Song;
}  // namespace ember

namespace qm {

// Runs the parts on screen at a range's first frame through the frames that
// lead to it without drawing them (PreRoll says which frames and parts): a
// part that carries state is stepped through every frame, any other is told
// once how many frames went by. The capture tool leads in every range it
// writes; the rehearsal every beat it jumps to.
class LeadIn {
public:
    // One replayed frame: its beat and the seconds since the frame before.
    struct Frame {
        float beat = 0;
        float dt = 0;
    };
    // Moves the clock to frame `index` of the plan's sequence and tells where
    // it is; false when that frame cannot be reached (the replay stops there).
    using Step = std::function<bool(int64_t index, Frame* frame)>;

    // The plan of a range whose frame 0 is at beat `from` and whose first
    // frame shown is frame `first`, on the song's clock at `fps` frames per
    // second, for the parts on the timeline.
    static PreRoll plan(const ember::Song& song, int32_t fps, double from, int64_t first);
    // The beat the song's clock shows at a sample position, and the seconds
    // of that position.
    static float beatAt(const ember::Song& song, int64_t sample);
    static double secondsAt(const ember::Song& song, int64_t sample);

    // Replays the sequence frames [from, to) for the plan's replayed parts
    // of entries. The device is reset before each frame and after the last.
    static void replay(ember::Device* device, const std::vector<ember::PartEntry>& entries,
                       const PreRoll& plan, int64_t from, int64_t to, const Step& step);
};

}  // namespace qm

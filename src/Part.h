#pragma once
#include <cstdint>
#include <istream>
#include <ostream>

#include "core/Object.h"

namespace ember {

class Device;

// One scene of the demo, shown while the song's beat lies in its interval.
// Every operation receives the absolute beat of the song; a part converts to
// its own local time where it needs one.
class Part : public Object {
public:
    ~Part() override;

    // Builds everything the part needs; false stops the demo's start.
    virtual bool initiate() = 0;
    // Releases what initiate built. Must be safe on a part that was never
    // initiated or whose initiation failed halfway.
    virtual void terminate() = 0;
    // Reads the part's parameter file; the default accepts anything.
    virtual bool load(std::istream& in);
    // Writes the part's parameter file; the default writes nothing.
    virtual bool save(std::ostream& out);
    // Animates the part for this frame (beat in song beats, dt in seconds).
    virtual void update(float beat, float dt) = 0;
    // Draws the part through the device.
    virtual void render(Device* device, float beat, float dt) = 0;

    // True when what a frame shows depends on the frames drawn before it
    // beyond skipFrames' bookkeeping: positions integrated over dt, particle
    // buffers advanced on the GPU from frame to frame. A capture that starts
    // inside such a part first replays it frame by frame from its first beat;
    // for a part without (the default) a frame is a function of its beat, and
    // the capture only accounts for the frames it did not draw.
    virtual bool carriesState() const;
    // Lets `count` frames go by without drawing them, the last of them at
    // (beat, dt), and leaves the part as drawing them would have, so that the
    // next frame looks the same as if they had been drawn. A part that
    // carries state is given one frame at a time, every frame in turn; other
    // parts one call for a run of frames. The default runs update and render
    // for a part that carries state (exact, at the cost of a drawn frame) and
    // does nothing otherwise.
    virtual void skipFrames(Device* device, int64_t count, float beat, float dt);

protected:
    // The part's final composite engine, created by the concrete part during
    // its initiation and released with the part.
    Ref<Object> blitEngine;
};

}  // namespace ember

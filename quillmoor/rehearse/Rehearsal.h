#pragma once
#include <cstdint>
#include <string>

#include "Schedule.h"

namespace ember {
class DemoApplication;
class Song;
}  // namespace ember

namespace qm {

// The rehearsal's transport over a demo that is loaded and playing: a loop
// over a beat range of the song, pausing, and jumps that move the sound and
// the picture together. The song stays the clock: the picture always shows
// the beat the song is at, and the song's own loop wraps the sound
// sample-exactly at the loop's end.
//
// A jump (and every wrap of the loop) leads the parts on screen at the new
// beat in from their first beat, as the capture tool does: a part whose
// frames depend on the frames before it (Part::carriesState) is stepped
// through every frame at kLeadInFps (the capture's default frame step), the
// others are told how many frames went by. The song is held while that runs, so what is heard next is what is
// seen. Main thread only; the GL context must be current for jumps.
class Rehearsal {
public:
    static constexpr float kBarBeats = 4.0f;
    static constexpr float kPhraseBeats = Schedule::Phrase;
    static constexpr int32_t kLeadInFps = 30;

    explicit Rehearsal(ember::DemoApplication& demo);

    // The loop [start, end), clamped to the song (an end at or before the
    // start loops to the song's end); the position stays where it is. False
    // without a song.
    bool setLoop(float start, float end);
    float loopStart() const { return loopStart_; }
    float loopEnd() const { return loopEnd_; }
    // Sets the loop's start or end at the current beat, rounded to the
    // nearest beat. False (nothing changes) when the loop would be empty.
    bool markLoopStart();
    bool markLoopEnd();

    // Moves sound and picture to beat (clamped to the song), leading the parts
    // there in. Paused stays paused.
    void seek(float beat);
    // The start of the bar (phrase) after / before the one the current beat
    // is in: steps of kBarBeats (kPhraseBeats), forward or back.
    void step(float beats, bool forward);
    // The loop's start.
    void home();
    // The start of the n-th part on the timeline (1 = the first); false when
    // there is no such part.
    bool jumpToPart(int32_t n);

    void setPaused(bool paused);
    bool paused() const { return paused_; }

    // Once per frame, before the frame renders: notices a wrap of the loop
    // (or sound past the loop's end, or an ended song) and leads in what the
    // jump needs. Returns the beat the frame shows.
    float beginFrame();
    // The seconds a frame integrates over: 0 while paused, the lead-in's
    // step for the first frame after a jump, otherwise measured.
    double frameTime(double measured);

    // The beat the song is at, as the demo's frame clock reads it.
    float beat() const;
    // Frames led in by the last jump (for the log and tests).
    int64_t lastLeadInFrames() const { return lastLeadIn_; }
    // The song's length in beats.
    float songBeats() const;

private:
    ember::Song* song() const;
    // Leads in to the beat at the song's sample position `sample` and leaves
    // the song there.
    void leadInTo(int64_t sample);
    // The song's sample position at which the frame clock shows beat.
    int64_t sampleOfBeat(double beat) const;

    ember::DemoApplication& demo_;
    float loopStart_ = 0;
    float loopEnd_ = 0;
    bool paused_ = false;
    bool jumped_ = true;
    float lastBeat_ = 0;
    int64_t lastLeadIn_ = 0;
};

}  // namespace qm

/*
 * Turns the demo's song playback into a loopable, seekable rehearsal clock. Beats are converted to
 * sample positions, with output latency included, to set the song's loop and seek targets. Each
 * seek silently replays frames through LeadIn so the parts catch up to the target before sound
 * resumes. beginFrame(), called once per frame, resets to the loop start at the loop's or song's
 * end and leads parts in after the song's own loop wraps. frameTime() then gives a zero step while
 * paused and one lead-in frame's step after a jump.
 */
#include "rehearse/Rehearsal.h"

#include <algorithm>
#include <cmath>

#include "DemoApplication.h"
#include "Timeline.h"
#include "core/Logger.h"
#include "playback/LeadIn.h"
#include "sound/Song.h"
#include "sound/audio/AudioFormat.h"

namespace qm {

Rehearsal::Rehearsal(ember::DemoApplication& demo) : demo_(demo) {}

ember::Song* Rehearsal::song() const {
    return demo_.demoSong();
}

float Rehearsal::beat() const {
    return demo_.currentBeat();
}

float Rehearsal::songBeats() const {
    const ember::Song* s = song();
    if (!s || s->bpm() <= 0) return 0.0f;
    // Song length in beats, e.g. 120 seconds at 125 bpm gives 250; 0 without a song or tempo.
    return static_cast<float>(s->bytesToSeconds(s->lengthInBytes()) * s->bpm() / 60.0);
}

int64_t Rehearsal::sampleOfBeat(double beat) const {
    const ember::Song* s = song();
    // max(1, …) keeps a zero or negative bpm from dividing by zero; at 120 bpm a beat is half a
    // second of samples.
    const double samplesPerBeat = 60.0 * ember::audio::kSampleRate / std::max(1, s ? s->bpm() : 1);
    // The frame clock shows the song's position less the output's latency
    // (what is heard now): the position of a beat shown lies that much later.
    const int64_t latency = s ? std::llround(s->latency() * 0.001 * ember::audio::kSampleRate) : 0;
    return std::llround(beat * samplesPerBeat) + latency;
}

bool Rehearsal::setLoop(float start, float end) {
    ember::Song* s = song();
    if (!s) return false;
    const float length = songBeats();
    start = std::clamp(start, 0.0f, length);
    // An end that is not after start or is past the song becomes the song's end, so setLoop(32, 0)
    // loops from 32 to the end.
    if (!(end > start) || end > length) end = length;
    loopStart_ = start;
    loopEnd_ = end;
    // Setting the song's loop moves it to the loop's start; the position stays.
    const uint64_t position = s->positionInBytes();
    // Beat positions become byte offsets by multiplying samples by kBytesPerFrame.
    s->setLoopInBytes(static_cast<uint64_t>(sampleOfBeat(start)) * ember::audio::kBytesPerFrame,
                      static_cast<uint64_t>(sampleOfBeat(end)) * ember::audio::kBytesPerFrame);
    s->seekToBytes(position);
    ember::Logger::instance().writeFormatted("Rehearsal: loop %g to %g", static_cast<double>(start),
                                             static_cast<double>(end));
    return true;
}

bool Rehearsal::markLoopStart() {
    // Marks snap to the nearest whole beat (31.6 gives 32); a start not before the current end is
    // refused.
    const float start = std::round(beat());
    if (!(start < loopEnd_)) return false;
    return setLoop(start, loopEnd_);
}

bool Rehearsal::markLoopEnd() {
    const float end = std::round(beat());
    if (!(end > loopStart_)) return false;
    return setLoop(loopStart_, end);
}

void Rehearsal::leadInTo(int64_t sample) {
    ember::Song* s = song();
    if (!s) return;
    // Nothing is heard while the parts catch up.
    if (!paused_) s->pause();
    const double samplesPerBeat = 60.0 * ember::audio::kSampleRate / std::max(1, s->bpm());
    const PreRoll plan = LeadIn::plan(*s, kLeadInFps, static_cast<double>(sample) / samplesPerBeat, 0);
    const int64_t end = plan.indexOf(0);
    LeadIn::replay(demo_.renderDevice(), ember::timelineEntries(), plan, plan.replayFrom(), end,
                   [&](int64_t index, LeadIn::Frame* frame) {
                       // Each replayed frame's beat and step come from the plan's positions; a
                       // step that would be negative is clamped to 0.
                       const int64_t position = plan.position(index);
                       frame->beat = LeadIn::beatAt(*s, position);
                       frame->dt = 0.0f;
                       if (index > 0) {
                           const double seconds = LeadIn::secondsAt(*s, position) -
                                                  LeadIn::secondsAt(*s, plan.position(index - 1));
                           frame->dt = static_cast<float>(std::max(0.0, seconds));
                       }
                       return true;
                   });
    // Frames replayed, reported in seek's log line.
    lastLeadIn_ = end - plan.replayFrom();
    s->seekToBytes(static_cast<uint64_t>(plan.position(end)) * ember::audio::kBytesPerFrame);
    if (!paused_) s->resume();
    // Tells frameTime() to give the next frame one lead-in frame's step.
    jumped_ = true;
    // Refreshed so beginFrame does not mistake the new position for a loop wrap.
    lastBeat_ = beat();
}

void Rehearsal::seek(float target) {
    const float length = songBeats();
    if (!(length > 0.0f)) return;
    // The last sample of the song is no place to play from.
    target = std::clamp(target, 0.0f, std::max(0.0f, length - 1.0f / 64.0f));
    leadInTo(sampleOfBeat(target));
    ember::Logger::instance().writeFormatted("Rehearsal: at beat %g (%lld frames led in)",
                                             static_cast<double>(target),
                                             static_cast<long long>(lastLeadIn_));
}

void Rehearsal::step(float beats, bool forward) {
    if (!(beats > 0.0f)) return;
    const float now = beat() / beats;
    // Snaps to the grid of `beats`: with 4, beat 9 goes forward to 12 and back to 8. From exactly
    // 8, back goes to 4, and the 1e-3 tolerance treats a beat just past a line as on it.
    const float index = forward ? std::floor(now) + 1.0f : std::ceil(now - 1.0e-3f) - 1.0f;
    seek(std::max(0.0f, index * beats));
}

void Rehearsal::home() {
    seek(loopStart_);
}

bool Rehearsal::jumpToPart(int32_t n) {
    const std::vector<ember::PartEntry>& entries = ember::timelineEntries();
    // Parts are numbered from 1 in timeline order.
    if (n < 1 || static_cast<size_t>(n) > entries.size()) return false;
    seek(entries[static_cast<size_t>(n - 1)].begin);
    return true;
}

void Rehearsal::setPaused(bool paused) {
    ember::Song* s = song();
    // A repeated call or a missing song does nothing.
    if (paused == paused_ || !s) return;
    paused_ = paused;
    if (paused_)
        s->pause();
    else
        s->resume();
}

float Rehearsal::beginFrame() {
    ember::Song* s = song();
    if (!s) return beat();
    const float now = beat();
    if (!paused_) {
        // A song that stopped, or a beat at or past the loop's end, sends playback back to the
        // loop's start.
        if (!s->isPlaying() || now >= loopEnd_) {
            // A jump past the loop's end, or the song's end: back to the loop.
            seek(loopStart_);
        } else if (now < lastBeat_) {
            // The song's loop wrapped: the parts there are led in to where the sound is.
            leadInTo(static_cast<int64_t>(s->positionInBytes() / ember::audio::kBytesPerFrame));
        }
    }
    lastBeat_ = beat();
    return lastBeat_;
}

double Rehearsal::frameTime(double measured) {
    // Paused frames advance nothing.
    if (paused_) return 0.0;
    if (jumped_) {
        jumped_ = false;
        return 1.0 / kLeadInFps;
    }
    return measured;
}

}  // namespace qm

#pragma once
// The composition of "marrowgate": every note of the track on the song's
// beat grid (the schedule's tempo, 4/4), plus the mix automation that follows
// the parts (their boundaries and the ending's landmarks come from the schedule).
#include <vector>

#include "Schedule.h"
#include "Synth.h"
#include "SynthVoices.h"

namespace qmgen {

// A beat in frames: at the schedule's tempo the beat grid falls on whole samples.
constexpr long kFramesPerBeat = static_cast<long>(kSampleRate * 60 / qm::Schedule::Tempo);
static_assert(kFramesPerBeat * qm::Schedule::Tempo == kSampleRate * 60.0f,
              "a beat is not a whole sample count");
// The music ends with the production; a short silent tail follows.
constexpr double kSongBeats = qm::Schedule::End + 7.0;

// Returns every note of the song, sorted by start beat. Deterministic.
std::vector<NoteEvent> composeSong();

// How deeply the kick ducks the melodic bus at `beat` (0 = not at all).
float sidechainDepth(double beat);

// Master gain automation at `beat`: 1 until the fade, 0 after it.
float masterFade(double beat);

}  // namespace qmgen

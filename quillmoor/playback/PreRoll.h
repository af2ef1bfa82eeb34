#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace qm {

// The frames a capture runs through before it writes its first frame, so that
// what it writes is what a viewer has on screen.
//
// A capture is a run of frames on the song's clock: frame k of a range that
// starts at sample position S lies at S + floor(k × rate / fps). A range (or
// still) that starts inside a part is led in by that part's own run: the
// frames from the part's first beat at the same frame step, up to (not
// including) S; those lead frames and the range's frames form one sequence,
// and every capture of the same range sees the same sequence of (beat, dt)
// whichever of its frames it writes. A still at beat B is therefore frame B of
// a range started at the part's first beat, and a range written in chunks
// (only frames K..L-1, see --chunk) runs exactly as one run over the range.
//
// Of the frames before the first written one only the parts on screen at
// that frame matter, and only from their first beat on: those frames are
// replayed. A part that carries state (Part::carriesState) is stepped
// through every replayed frame; any other part is told once how many frames
// went by and where the last of them was (Part::skipFrames).
class PreRoll {
public:
    // A timeline entry as the plan sees it: plays in [begin, end).
    struct Span {
        float begin = 0;
        float end = 0;
        bool carriesState = false;
        bool active(float beat) const { return beat >= begin && beat < end; }
    };
    // How the song's clock reads: the beat at a sample position, and the
    // sample position of a beat.
    struct Clock {
        int64_t sampleRate = 44100;
        int32_t fps = 30;
        std::function<float(int64_t)> beatAt;
        std::function<int64_t(double)> sampleOf;
    };

    // Plans the capture of a range whose frame 0 is at beat `from` and whose
    // first written frame is frame `first` of the range.
    PreRoll(const std::vector<Span>& spans, const Clock& clock, double from, int64_t first);

    // Samples from a grid's origin to its frame k.
    static int64_t offset(int64_t k, int64_t sampleRate, int32_t fps);

    // Sample position of frame i of the sequence (lead frames first).
    int64_t position(int64_t i) const;
    // Sequence index of frame k of the range.
    int64_t indexOf(int64_t k) const { return lead_ + k; }
    // The lead frames before the range's frame 0.
    int64_t lead() const { return lead_; }
    // The first sequence frame replayed; indexOf(first) when nothing is.
    int64_t replayFrom() const { return replayFrom_; }
    // Indices (into the spans) of the parts replayed: those on screen at the
    // first written frame.
    const std::vector<size_t>& replayed() const { return replayed_; }

private:
    Clock clock_;
    int64_t start_ = 0;  // sample of the range's frame 0
    int64_t leadOrigin_ = 0;
    int64_t lead_ = 0;
    int64_t replayFrom_ = 0;
    std::vector<size_t> replayed_;
};

}  // namespace qm

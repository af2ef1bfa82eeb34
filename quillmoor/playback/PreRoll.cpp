#include "playback/PreRoll.h"

#include <algorithm>

namespace qm {

int64_t PreRoll::offset(int64_t k, int64_t sampleRate, int32_t fps) {
    return k * sampleRate / fps;
}

PreRoll::PreRoll(const std::vector<Span>& spans, const Clock& clock, double from, int64_t first)
    : clock_(clock) {
    start_ = clock_.sampleOf(from);

    // The lead: the run of the earliest part on screen at the range's start,
    // from that part's first beat up to the range.
    const float startBeat = clock_.beatAt(start_);
    bool inside = false;
    float origin = 0.0f;
    for (const Span& span : spans) {
        if (!span.active(startBeat)) continue;
        origin = inside ? std::min(origin, span.begin) : span.begin;
        inside = true;
    }
    if (inside && origin < startBeat) {
        leadOrigin_ = clock_.sampleOf(origin);
        if (leadOrigin_ < start_) {
            // The last lead frame lies before start_: count the grid's frames below it.
            const int64_t span = start_ - leadOrigin_;
            lead_ = (span * clock_.fps + clock_.sampleRate - 1) / clock_.sampleRate;
            while (lead_ > 0 && leadOrigin_ + offset(lead_ - 1, clock_.sampleRate, clock_.fps) >= start_)
                --lead_;
            while (leadOrigin_ + offset(lead_, clock_.sampleRate, clock_.fps) < start_) ++lead_;
        }
    }

    // The replay: the parts on screen at the first written frame, from the
    // earliest of their first beats.
    const int64_t written = indexOf(first);
    const float writtenBeat = clock_.beatAt(position(written));
    float earliest = 0.0f;
    for (size_t i = 0; i < spans.size(); ++i) {
        if (!spans[i].active(writtenBeat)) continue;
        earliest = replayed_.empty() ? spans[i].begin : std::min(earliest, spans[i].begin);
        replayed_.push_back(i);
    }
    replayFrom_ = written;
    if (!replayed_.empty()) {
        // Beats grow with the position: the first frame at or after the
        // earliest first beat, by bisection.
        int64_t low = 0, high = written;
        while (low < high) {
            const int64_t mid = low + (high - low) / 2;
            if (clock_.beatAt(position(mid)) >= earliest)
                high = mid;
            else
                low = mid + 1;
        }
        replayFrom_ = low;
    }
}

int64_t PreRoll::position(int64_t i) const {
    if (i < lead_) return leadOrigin_ + offset(i, clock_.sampleRate, clock_.fps);
    return start_ + offset(i - lead_, clock_.sampleRate, clock_.fps);
}

}  // namespace qm

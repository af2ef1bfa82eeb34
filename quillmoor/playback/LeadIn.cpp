/*
 * Connects the song's clock to PreRoll and drives the replay it plans. Sample positions become
 * byte offsets for the song. plan() turns the timeline's entries into spans in the same order.
 * replay() walks the planned frames, stepping parts that carry state on each frame and giving
 * every other part one skipFrames call with the total.
 */
#include "playback/LeadIn.h"

#include <algorithm>
#include <cmath>

#include "rend/Device.h"
#include "sound/Song.h"
#include "sound/audio/AudioFormat.h"

namespace qm {

float LeadIn::beatAt(const ember::Song& song, int64_t sample) {
    // Negative positions clamp to 0 before the sample count is scaled to bytes.
    return song.beatAtBytes(static_cast<uint64_t>(std::max<int64_t>(0, sample)) *
                            ember::audio::kBytesPerFrame);
}

double LeadIn::secondsAt(const ember::Song& song, int64_t sample) {
    return song.bytesToSeconds(static_cast<uint64_t>(std::max<int64_t>(0, sample)) *
                               ember::audio::kBytesPerFrame);
}

PreRoll LeadIn::plan(const ember::Song& song, int32_t fps, double from, int64_t first) {
    std::vector<PreRoll::Span> spans;
    for (const ember::PartEntry& entry : ember::timelineEntries())
        spans.push_back({entry.begin, entry.end, entry.part && entry.part->carriesState()});
    PreRoll::Clock clock;
    clock.sampleRate = ember::audio::kSampleRate;
    clock.fps = fps;
    // The clock holds a reference to the song, so the song must outlive the returned PreRoll.
    clock.beatAt = [&song](int64_t sample) { return beatAt(song, sample); };
    // Exact where the beat is: whole beats at whole-number tempos land on whole samples.
    const double samplesPerBeat = 60.0 * ember::audio::kSampleRate / std::max(1, song.bpm());
    clock.sampleOf = [samplesPerBeat](double beat) { return std::llround(beat * samplesPerBeat); };
    return PreRoll(spans, clock, from, first);
}

void LeadIn::replay(ember::Device* device, const std::vector<ember::PartEntry>& entries, const PreRoll& plan,
                    int64_t from, int64_t to, const Step& step) {
    if (from >= to) return;
    struct Run {
        int64_t frames = 0;
        float beat = 0;
        float dt = 0;
    };
    std::vector<Run> runs(entries.size());
    for (int64_t i = from; i < to; ++i) {
        Frame frame;
        // A frame the clock cannot reach ends the loop; the counted runs are still handed out
        // below, and the device is still reset.
        if (!step(i, &frame)) break;
        device->resetDevice();
        for (size_t index : plan.replayed()) {
            if (index >= entries.size()) continue;
            const ember::PartEntry& entry = entries[index];
            if (!entry.part || !(frame.beat >= entry.begin && frame.beat < entry.end)) continue;
            if (entry.part->carriesState()) {
                entry.part->skipFrames(device, 1, frame.beat, frame.dt);
            } else {
                runs[index].frames += 1;
                runs[index].beat = frame.beat;
                runs[index].dt = frame.dt;
            }
        }
    }
    for (size_t index : plan.replayed()) {
        if (index >= entries.size()) continue;
        const Run& run = runs[index];
        // Each part without state is told once: after 90 frames it gets skipFrames with 90 and the
        // beat and dt of the last of them.
        if (run.frames > 0) entries[index].part->skipFrames(device, run.frames, run.beat, run.dt);
    }
    device->resetDevice();
}

}  // namespace qm

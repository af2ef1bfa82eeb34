/*
 * Reduces the composed song to the beats of its crash, anvil and boom notes inside a half-open
 * range, sorted ascending with repeats removed.
 */
#include "SongAccents.h"

#include <algorithm>

#include "SongArrangement.h"

namespace qmgen {

std::vector<float> songAccents(float begin, float end) {
    static const std::vector<NoteEvent> notes = composeSong();
    std::vector<float> out;
    for (const NoteEvent& n : notes) {
        const bool accent = n.voice == Voice::Crash || n.voice == Voice::Anvil || n.voice == Voice::Boom;
        const float beat = static_cast<float>(n.beat);
        // The back() test drops only adjacent repeats; the sort and unique below catch the rest.
        if (accent && beat >= begin && beat < end && (out.empty() || out.back() != beat)) out.push_back(beat);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace qmgen

/*
 * The timeline lives in a function-local static vector, created on first use, that every function
 * here reads or changes. A second static holds the name of the part being initiated. Entries hold
 * their parts by Ref, so removing an entry or resetting its part drops the timeline's share.
 */
#include "Timeline.h"

#include "core/Logger.h"

namespace ember {

namespace {
std::vector<PartEntry>& entries() {
    static std::vector<PartEntry> timeline;
    return timeline;
}
std::string& initiating() {
    static std::string name;
    return name;
}
}  // namespace

void addPart(const std::string& name, float begin, Part* part, float end) {
    PartEntry e;
    e.part = part;
    e.begin = begin;
    e.end = end;
    e.name = name;
    entries().push_back(std::move(e));
}

bool initiateParts() {
    for (PartEntry& e : entries()) {
        initiating() = e.name;
        const bool initiated = e.part->initiate();
        // The name is cleared before the result is checked, so after a failure initiatingPart is
        // empty again.
        initiating().clear();
        if (!initiated) {
            Logger::instance().writeFormatted("Unable to initiate %s", e.name.c_str());
            return false;
        }
    }
    return true;
}

const std::string& initiatingPart() {
    return initiating();
}

bool updateParts(Device* device, float beat, float dt) {
    if (beat < 0.0f) return true;
    int active = 0;
    for (PartEntry& e : entries()) {
        // Intervals are half-open: with parts at [0, 16) and [16, 32), only the second runs at
        // beat 16.
        if (e.begin <= beat && beat < e.end) {
            e.part->update(beat, dt);
            e.part->render(device, beat, dt);
            ++active;
        }
    }
    return active > 0;
}

void terminateParts() {
    // Each part is terminated before its reference goes, in registration order.
    for (PartEntry& e : entries()) {
        e.part->terminate();
        e.part.reset();
    }
    entries().clear();
}

Ref<Part> replacePart(size_t index, Part* part) {
    if (index >= entries().size()) return {};
    Ref<Part> old = entries()[index].part;
    entries()[index].part = part;
    return old;
}

void truncateParts(size_t index) {
    std::vector<PartEntry>& timeline = entries();
    for (size_t i = index; i < timeline.size(); ++i) {
        timeline[i].part->terminate();
        timeline[i].part.reset();
    }
    // An index at or past the end leaves the timeline as it is.
    if (index < timeline.size()) timeline.resize(index);
}

const std::vector<PartEntry>& timelineEntries() {
    return entries();
}

}  // namespace ember

#pragma once
#include <string>
#include <vector>

#include "Part.h"

namespace ember {

// One registered part and the beat interval [begin, end) in which it plays.
struct PartEntry {
    Ref<Part> part;
    float begin = 0;
    float end = 0;
    std::string name;
};

// The process-wide timeline: parts in registration order, which is also the
// order of initiation, update/render within a frame, and termination.
// Main thread only.

// Appends a part; intervals may overlap or leave gaps.
void addPart(const std::string& name, float begin, Part* part, float end);
// Initiates every part in order. Stops at the first failure, logging
// "Unable to initiate <name>", and returns false. An empty timeline succeeds.
bool initiateParts();
// The name of the entry whose initiate() initiateParts is running; empty
// outside it. Lets a tool attribute what a part reads while it sets up.
const std::string& initiatingPart();
// Updates and renders every part whose interval holds beat. Returns true while
// the demo should go on: always for a negative beat, otherwise only when at
// least one part was active. A NaN beat matches no interval.
bool updateParts(Device* device, float beat, float dt);
// Terminates every registered part (initiated or not) and empties the timeline.
void terminateParts();
// Puts part in the place of the entry at index (interval and name stay) and
// returns the part it replaces, neither initiated nor terminated here. An
// index outside the timeline changes nothing and returns null.
Ref<Part> replacePart(size_t index, Part* part);
// Terminates the entries from index on and removes them; the ones before stay.
void truncateParts(size_t index);
// The registered entries, in order.
const std::vector<PartEntry>& timelineEntries();

}  // namespace ember

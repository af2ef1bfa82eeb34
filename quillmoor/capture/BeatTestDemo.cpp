/*
 * Registers one FlashPart from beat 0 to beat 1e9, and sets only the title and GL version, leaving
 * every other setting at its default.
 */
#include "capture/BeatTestDemo.h"

#include "Timeline.h"
#include "capture/FlashPart.h"

namespace qm {

bool BeatTestDemo::registerParts() {
    ember::addPart("beat-flash", 0.0f, new FlashPart(), 1.0e9f);
    return true;
}

ember::ApplicationSettings BeatTestDemo::defaultSettings() {
    ember::ApplicationSettings s;
    s.title = "Quillmoor capture: beat test";
    s.glVersion = 3;
    return s;
}

}  // namespace qm

#pragma once
#include "DemoApplication.h"
#include "application/ApplicationSettings.h"

namespace qm {

// A test scene on the runtime for capture checks: the manifest and song of
// the working directory, and one FlashPart over the whole song.
class BeatTestDemo : public ember::DemoApplication {
public:
    bool registerParts() override;
    static ember::ApplicationSettings defaultSettings();
};

}  // namespace qm

#pragma once
#include <string>

namespace ember {
class BlitEngine;
}

namespace qm {
class DemoPart;
}

namespace qmgen {

// Writes a part's parameter file through the part's own save, so the tool
// never repeats a layout: the composite settings come from blit, everything
// else from the values the caller put into the part's named parameter items.
// False, after printing why to stderr, when the file cannot be written.
bool savePartFile(qm::DemoPart& part, ember::BlitEngine* blit, const std::string& path);

}  // namespace qmgen

#pragma once
#include <string>

namespace qm {
class DemoPart;
}

namespace qmgen {

class CompositeLook;

// Writes a part's parameter file through the part's own save, so the tool
// never repeats a layout: the composite settings are the part's look (over
// the engine's initial values), everything else the values the caller put
// into the part's named parameter items. Creates the file's folder. False,
// after printing why to stderr, when the file cannot be written.
bool savePartFile(qm::DemoPart& part, const CompositeLook& look, const std::string& path);

}  // namespace qmgen

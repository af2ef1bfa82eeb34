/*
 * Saves a part's parameter file with blit attached as its composite only during the save,
 * detaching it whether or not writing succeeded.
 */
#include "PartFile.h"

#include <cstdio>
#include <fstream>

#include "post/BlitEngine.h"
#include "shared/DemoPart.h"

namespace qmgen {

bool savePartFile(qm::DemoPart& part, ember::BlitEngine* blit, const std::string& path) {
    part.setComposite(blit);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const bool saved = out && part.save(out) && out.flush();
    part.setComposite(nullptr);
    if (!saved) std::fprintf(stderr, "%s: cannot write %s\n", part.name(), path.c_str());
    return saved;
}

}  // namespace qmgen

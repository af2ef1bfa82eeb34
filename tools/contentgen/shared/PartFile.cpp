/*
 * Saves a demo part with the look's blit engine lent as its composite, encoding to memory first so
 * nothing is written when encoding fails.
 */
#include "PartFile.h"

#include <cstdio>
#include <sstream>

#include "CompositeLook.h"
#include "FileWriter.h"
#include "post/BlitEngine.h"
#include "shared/DemoPart.h"

namespace qmgen {

bool savePartFile(qm::DemoPart& part, const CompositeLook& look, const std::string& path) {
    const ember::Ref<ember::BlitEngine> blit = look.engine();
    part.setComposite(blit.get());
    std::ostringstream out;
    const bool saved = part.save(out);
    // Reset on both paths, before the result is checked.
    part.setComposite(nullptr);
    if (!saved) {
        std::fprintf(stderr, "%s: cannot encode %s\n", part.name(), path.c_str());
        return false;
    }
    return FileWriter::write(path, out.str(), FileWriter::Plain);
}

}  // namespace qmgen

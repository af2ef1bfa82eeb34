/*
 * The base generate resets out to an empty mesh and reports success.
 */
#include "generators/ShapeGenerator.h"

namespace qm {

bool ShapeGenerator::generate(ShapeMesh& out) const {
    out = ShapeMesh();
    return true;
}

}  // namespace qm

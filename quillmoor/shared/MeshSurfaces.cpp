/*
 * Helpers for textured mesh parts: adding only the maps the material's program samples, and
 * wrapping a mesh's buffers in a vertex-array model.
 */
#include "shared/MeshSurfaces.h"

#include "loaders/Mesh.h"
#include "rend/Program.h"
#include "rend/VertexArrayObject.h"
#include "scene/MaterialBuilder.h"
#include "scene/VAOModel.h"

namespace qm {
namespace MeshSurfaces {

using namespace ember;

void addMaps(MaterialBuilder& builder, const char* diffuse, const char* specular, const char* bump) {
    Program* program = builder.samplerBuilder.program();
    const char* maps[3][2] = {{diffuse, "diffuse"}, {specular, "specular"}, {bump, "bump"}};
    // A map is added only when there is a program and it has a sampler of that name; the texture
    // name itself is passed on unchecked.
    for (const auto& map : maps)
        if (program && program->findSampler(map[1])) builder.samplerBuilder.addTexture(map[0], map[1]);
}

Ref<VAOModel> meshModel(Mesh* mesh, Program* program) {
    if (!mesh) return {};
    Ref<VertexArrayObject> array =
        VertexArrayObjectBuilder::buildVertexArrayObject(program, mesh->vertexBuffer(), mesh->indexBuffer());
    // The program and the vertex buffer are not checked here; a null result comes from the array
    // builder failing.
    if (!array) return {};
    return Ref<VAOModel>(new VAOModel(array.get()));
}

}  // namespace MeshSurfaces
}  // namespace qm

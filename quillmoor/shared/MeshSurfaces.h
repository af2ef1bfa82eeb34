#pragma once
#include "core/Object.h"

namespace ember {
class MaterialBuilder;
class Mesh;
class Program;
class VAOModel;
}  // namespace ember

namespace qm {

// What the parts' textured meshes share: a model drawing a mesh's buffers and
// the diffuse/specular/bump set its material binds.
namespace MeshSurfaces {

// Adds the diffuse, specular and bump maps for the samplers that the builder's
// program reads. A G-buffer writer may have no use for some of a set's maps
// (the specular one); asking for those would only log a refusal.
void addMaps(ember::MaterialBuilder& builder, const char* diffuse, const char* specular, const char* bump);

// A model drawing mesh's vertex and index buffers with program (the array
// takes the index width of the mesh's index buffer). Null when the mesh, its
// vertex buffer or the program is missing.
ember::Ref<ember::VAOModel> meshModel(ember::Mesh* mesh, ember::Program* program);

}  // namespace MeshSurfaces
}  // namespace qm

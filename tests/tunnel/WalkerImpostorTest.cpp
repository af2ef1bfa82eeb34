// The impostor in a real draw walk: it draws its source's geometry at the
// source's place, but in the render state of its own branch of the tree
// (Tunnel draws the road's mirror layer through the see-through material this
// way while the source itself, under the walkers, stays hidden).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "PostTestSupport.h"
#include "parts/WalkerSubModelImpostor.h"
#include "rend/Device.h"
#include "rend/Program.h"
#include "scene/Drawable.h"
#include "scene/Group.h"
#include "scene/Material.h"
#include "scene/Scene.h"
#include "scene/StateSet.h"

namespace {

using namespace ember;
using qm::WalkerSubModelImpostor;

// A drawable that notes the depth-stencil state and world matrix it is drawn
// with.
class Recorder : public Drawable {
public:
    struct Draw {
        DepthStencilState state;
        float world[16];
    };
    void draw(Device& device, float) override {
        Draw d;
        d.state = device.depthStencilState();
        // The view is the identity, so the model-view is the world matrix.
        std::memcpy(d.world, device.matrix(StandardMatrix::ModelViewMatrix), sizeof(d.world));
        draws.push_back(d);
    }
    std::vector<Draw> draws;
};

class WalkerImpostor : public posttest::PostTest {};

TEST_F(WalkerImpostor, DrawsTheSourceAtItsPlaceInItsOwnParentsState) {
    // Left branch: the source, hidden, under a material that tests depth
    // with Less. Right branch: the impostor under one that tests Greater
    // with a stencil, as the road's see-through material does.
    Ref<Group> root(new Group());
    Ref<Program> dot3 = loadProgram("deferred/geometry_dot3");
    ASSERT_TRUE(dot3);
    Ref<Material> program(new Material());
    program->program = dot3;
    program->flags |= Material::ProgramFlag;
    root->addChild(program.get());
    Ref<Material> walkers(new Material());
    DepthStencilState less;
    less.depthTest = true;
    less.depthFunc = CompareFunc::Less;
    walkers->setDepthStencil(less);
    Ref<Recorder> source(new Recorder());
    source->transform.position = Vec3(3.0f, -1.0f, 2.0f);
    source->transform.scale = Vec3(1.0f, -1.0f, 1.0f);
    source->transform.updateComponentFlags();
    source->enabled = false;
    walkers->addChild(source.get());
    program->addChild(walkers.get());

    Ref<Material> seeThrough(new Material());
    DepthStencilState greater;
    greater.depthTest = true;
    greater.depthFunc = CompareFunc::Greater;
    greater.stencilTest = true;
    greater.stencilRef = 0;
    greater.stencilMask = 0xFF;
    greater.stencilFunc = CompareFunc::NotEqual;
    seeThrough->setDepthStencil(greater);
    Ref<WalkerSubModelImpostor> impostor(new WalkerSubModelImpostor(source.get()));
    seeThrough->addChild(impostor.get());
    walkers->insertSibling(seeThrough.get(), true);

    Ref<Scene> scene(new Scene(root.get()));
    Ref<StateSet> states(new StateSet(device_.get()));
    scene->update(1.0f);
    scene->render(Mat4::identity(), states.get(), 0);

    // Only the impostor drew (the source is disabled), in the see-through
    // record, with the source's world matrix.
    ASSERT_EQ(source->draws.size(), 1u);
    const Recorder::Draw& d = source->draws[0];
    EXPECT_EQ(d.state.depthFunc, CompareFunc::Greater);
    EXPECT_TRUE(d.state.stencilTest);
    EXPECT_EQ(d.state.stencilFunc, CompareFunc::NotEqual);
    const Mat4& world = source->transform.world;
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(d.world[i], world.m[i]) << i;
    EXPECT_FLOAT_EQ(world.m[5], -1.0f);
    EXPECT_FLOAT_EQ(world.m[3], 3.0f);

    // Enabled, the source draws once more, in its own record.
    source->enabled = true;
    scene->render(Mat4::identity(), states.get(), 0);
    ASSERT_EQ(source->draws.size(), 3u);
    EXPECT_EQ(source->draws[1].state.depthFunc, CompareFunc::Less);
    EXPECT_FALSE(source->draws[1].state.stencilTest);
    EXPECT_EQ(source->draws[2].state.depthFunc, CompareFunc::Greater);
}

}  // namespace

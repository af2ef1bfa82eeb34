/*
 * Holds a node tree under one root and walks it depth first, iterating along sibling chains and
 * recursing into first children, for three passes. update hands the time to every node;
 * cacheTransforms freezes the local and, where possible, world matrices of unanimated nodes;
 * render applies state nodes around their subtrees and sends per-drawable matrices to the device.
 * render stores the view, mask and context in members that drawChain reads, so drawChain only
 * works inside a render call. The matrix helpers at the end send only the matrices that the usage
 * bits ask for.
 */
#include "scene/Scene.h"

#include "core/Logger.h"
#include "rend/Device.h"
#include "rend/Program.h"
#include "scene/Drawable.h"
#include "scene/State.h"

namespace ember {

Scene::Scene() = default;

Scene::Scene(Node* root) : root_(root) {}

Scene::~Scene() = default;

void Scene::setRoot(Node* root) {
    root_ = root;
}

void Scene::update(float time) {
    // Kept for drawChain, which passes it to each drawable's draw.
    time_ = time;
    updateChain(root_.get(), time);
}

void Scene::updateChain(Node* first, float time) {
    for (Node* n = first; n; n = n->nextSibling()) {
        // A node updates before its children, so any values it writes on itself are in place
        // before its subtree is visited.
        n->update(time);
        if (n->firstChild()) updateChain(n->firstChild(), time);
    }
}

void Scene::cacheTransforms() {
    // The counters are reset on each call, so the logged numbers cover this walk only.
    nodeCount_ = 0;
    cachedLocalCount_ = 0;
    cachedWorldCount_ = 0;
    cacheChain(root_.get());
    Logger::instance().writeFormatted("Scene node count : %d ", nodeCount_);
    Logger::instance().writeFormatted("Cached node transforms - local:%d world:%d", cachedLocalCount_,
                                      cachedWorldCount_);
}

void Scene::cacheChain(Node* first) {
    for (Node* n = first; n; n = n->nextSibling()) {
        ++nodeCount_;
        Transform& t = n->transform;
        // Animated nodes get neither flag. Any descendant's ancestor check therefore stops at them
        // and leaves the descendant's world matrix unfrozen.
        if (!(t.flags & Transform::Animated)) {
            t.updateLocal();
            t.flags |= Transform::LocalFrozen;
            ++cachedLocalCount_;
            // The world matrix can be frozen only when nothing above it can
            // move: every ancestor up to the top (or up to one whose world is
            // already frozen) must have a frozen local.
            bool still = true;
            // Parents are visited before their children in this walk, so ancestor flags are
            // already final. Example: a static child of a world-frozen root breaks out at once and
            // is frozen; under an animated parent, the loop sets still to false.
            for (Node* a = n->parent(); a; a = a->parent()) {
                if (a->transform.flags & Transform::WorldFrozen) break;
                if (!(a->transform.flags & Transform::LocalFrozen)) {
                    still = false;
                    break;
                }
            }
            if (still) {
                // A top-level node has no parent, so its world is computed from nullptr.
                t.updateWorld(n->parent() ? &n->parent()->transform : nullptr);
                t.flags |= Transform::WorldFrozen;
                ++cachedWorldCount_;
            }
        }
        if (n->firstChild()) cacheChain(n->firstChild());
    }
}

void Scene::render(const Mat4& view, StateSet* context, int32_t mask) {
    // With no context or no device, nothing is drawn and the stored members keep their last
    // values.
    if (!context || !context->device()) return;
    Device& device = *context->device();
    device.storeMatrix(StandardMatrix::ViewMatrix, view);
    // The view matrix, its inverse and its normal matrix are stored once per render, not once per
    // drawable.
    device.storeMatrix(StandardMatrix::ViewMatrixInverse, view.inverse());
    device.storeNormalMatrix(StandardMatrix::ViewNormalMatrix, view.upper3());
    drawMask_ = mask;
    view_ = view;
    context_ = context;
    drawChain(root_.get());
}

void Scene::drawChain(Node* first) {
    StateSet& context = *context_;
    Device& device = *context.device();
    for (Node* n = first; n; n = n->nextSibling()) {
        // A mask of 0 draws everything. Otherwise a node needs a shared bit: with drawMask 0x2, a
        // node with mask 0x3 draws and one with mask 0x1 does not. Because continue also skips the
        // child recursion, a skipped node's whole subtree is skipped.
        if (!n->enabled || (drawMask_ != 0 && (n->mask & drawMask_) == 0)) continue;
        const bool isState = n->type() == NodeType::State;
        if (isState) {
            // Applied before the children and unapplied after them, so the state covers this
            // node's subtree only and siblings see it undone.
            static_cast<State*>(n)->apply(context);
        } else if (n->isDrawable()) {
            Program* program = context.program();
            // Without a program the usage bits are 0, so no matrices are sent, but the model-view
            // is still computed and kept.
            modelView_ = setDrawableMatrices(view_, n->transform.world, device,
                                             program ? program->usedMatrices() : 0u);
            static_cast<Drawable*>(n)->draw(device, time_);
        }
        if (n->firstChild()) drawChain(n->firstChild());
        if (isState) static_cast<State*>(n)->unapply(context);
    }
}

namespace {

// The matrices both entry points share; world is sent by the caller.
void sendModelViewMatrices(const Mat4& mv, Device& device, uint32_t u) {
    if (u & standardMatrixBit(StandardMatrix::ModelViewMatrix))
        device.setMatrix(StandardMatrix::ModelViewMatrix, mv);
    if (u & standardMatrixBit(StandardMatrix::ModelViewMatrixInverse))
        device.setMatrix(StandardMatrix::ModelViewMatrixInverse, mv.inverse());
    // Both projection products below are built only when u has a bit of this mask.
    if (u & 0x30u) {
        Mat4 p;
        const float* stored = device.matrix(StandardMatrix::ProjectionMatrix);
        // The projection is copied element by element from the device's stored float array into a
        // Mat4.
        for (int i = 0; i < 16; ++i) p.m[i] = stored[i];
        // The model-view is applied first, then the projection.
        Mat4 mvp = p * mv;
        if (u & standardMatrixBit(StandardMatrix::ModelViewProjectionMatrix))
            device.setMatrix(StandardMatrix::ModelViewProjectionMatrix, mvp);
        if (u & standardMatrixBit(StandardMatrix::ModelViewProjectionMatrixInverse))
            device.setMatrix(StandardMatrix::ModelViewProjectionMatrixInverse, mvp.inverse());
    }
    if (u & 0x1800u) {
        // The normal matrix is the inverse-transpose of the model-view's upper 3×3, which keeps
        // normals perpendicular under non-uniform scale.
        Mat3 n = inverse3(mv.upper3()).transposed();
        if (u & standardMatrixBit(StandardMatrix::NormalMatrix))
            device.setNormalMatrix(StandardMatrix::NormalMatrix, n);
        if (u & standardMatrixBit(StandardMatrix::NormalMatrixInverse))
            device.setNormalMatrix(StandardMatrix::NormalMatrixInverse, inverse3(n));
    }
}

}  // namespace

Mat4 setDrawableMatrices(const Mat4& view, const Mat4& world, Device& device, uint32_t usageBits) {
    // The world transform is applied first, then the view.
    Mat4 mv = view * world;
    sendModelViewMatrices(mv, device, usageBits);
    if (usageBits & standardMatrixBit(StandardMatrix::WorldMatrix))
        device.setMatrix(StandardMatrix::WorldMatrix, world);
    if (usageBits & standardMatrixBit(StandardMatrix::WorldNormalMatrix))
        device.setNormalMatrix(StandardMatrix::WorldNormalMatrix, world.upper3());
    // Returned so drawChain can keep it in modelView_.
    return mv;
}

// Takes a model-view that is already computed, and sends neither of the world matrices.
void setModelMatrices(const Mat4& modelView, Device& device, uint32_t usageBits) {
    sendModelViewMatrices(modelView, device, usageBits);
}

}  // namespace ember

#pragma once
#include <cstdint>
#include <memory>

#include "core/Object.h"

namespace ember {
class VertexBuffer;
}  // namespace ember

namespace qm {

// One particle record, laid out in the vertex buffer exactly as in memory:
// "POSITION" at 0, "NORMAL" at 12, "COLOR" at 24, "TANGENT" at 36, three
// floats each. What the four vectors mean is up to the part that fills them
// and the program that draws them; the dust of the scene-file parts uses
// position, unit drift direction, colour offset, and (mote size, 0, 0).
struct Particle {
    float position[3];
    float normal[3];
    float color[3];
    float tangent[3];
};
static_assert(sizeof(Particle) == 48, "particle records are uploaded with stride 48");

// A fixed number of particle records on the CPU with a matching stream-draw
// vertex buffer on the GPU. A part fills the records once at set-up, uploads
// them, builds a vertex array over vertexBuffer() for its program and draws
// size() points; nothing moves the particles on the CPU afterwards.
//
//   Ref<ParticleSystem> dust(new ParticleSystem());
//   if (!dust->create(8192)) return {};
//   for (Particle& p : *dust) { ... }
//   dust->upload();
class ParticleSystem : public ember::Object {
public:
    static constexpr int32_t RecordBytes = 48;
    // More than this is refused (96 MiB of records).
    static constexpr int32_t MaxParticles = 1 << 21;

    ParticleSystem();
    ~ParticleSystem() override;

    // Replaces the records by count uninitialised ones (the old records are
    // lost). With count above 0 the vertex buffer is replaced too: a new one
    // of stride 48 with the four attributes, count * 48 bytes allocated
    // without data, usage stream draw. create(0) leaves an empty array and
    // keeps the previous vertex buffer. False (logged, nothing changed) for a
    // negative count or one above MaxParticles.
    bool create(int32_t count);
    // Copies the records into the vertex buffer in order through one
    // write-only mapping, leaving it unbound. False (logged) without a
    // buffer or when the mapping fails; nothing to copy is a success.
    bool upload();

    int32_t size() const { return size_; }
    Particle* data() { return particles_.get(); }
    const Particle* data() const { return particles_.get(); }
    Particle& operator[](int32_t i) { return particles_[static_cast<size_t>(i)]; }
    const Particle& operator[](int32_t i) const { return particles_[static_cast<size_t>(i)]; }
    Particle* begin() { return data(); }
    Particle* end() { return data() + size_; }
    ember::VertexBuffer* vertexBuffer() const { return vertexBuffer_.get(); }

private:
    std::unique_ptr<Particle[]> particles_;
    int32_t size_ = 0;
    ember::Ref<ember::VertexBuffer> vertexBuffer_;
};

}  // namespace qm

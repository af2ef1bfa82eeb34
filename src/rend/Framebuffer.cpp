#include "rend/Framebuffer.h"

#include "rend/DeviceError.h"
#include "rend/RenderBuffer.h"
#include "rend/Texture1D.h"
#include "rend/Texture2D.h"
#include "rend/Texture3D.h"
#include "rend/TextureCube.h"

namespace ember {

// Shared by every Framebuffer; null means the window is GL's default framebuffer with its GL_BACK
// buffer. Its glName_ is read on each window bind, so it must be cleared before that framebuffer
// is destroyed.
Framebuffer* Framebuffer::windowStandIn_ = nullptr;

namespace {
// Source label passed to every error check in this file.
const char* const kSource = "src/rend/Framebuffer";

// The unsigned cast also turns negative values into large ones, so any out-of-range enum is
// ignored by the setters and gives null from slot.
bool validAttachment(Attachment attachment) {
    auto i = static_cast<uint32_t>(attachment);
    return i < static_cast<uint32_t>(AttachmentCount);
}

bool isColorAttachment(Attachment attachment) {
    auto i = static_cast<uint32_t>(attachment);
    // Treats every enum value up to Color7 as a color attachment, so the color slots must be the
    // lowest values.
    return i <= static_cast<uint32_t>(Attachment::Color7);
}

// Width and height of an attachable texture; (0, 0) for kinds that are not attached.
void textureSize(const Texture& texture, int32_t& width, int32_t& height) {
    switch (texture.type()) {
        case TextureType::Texture1D:
            width = static_cast<const Texture1D&>(texture).width();
            height = 1;
            break;
        case TextureType::Texture2D:
            width = static_cast<const Texture2D&>(texture).width();
            height = static_cast<const Texture2D&>(texture).height();
            break;
        case TextureType::Texture3D:
            width = static_cast<const Texture3D&>(texture).width();
            height = static_cast<const Texture3D&>(texture).height();
            break;
        case TextureType::TextureCube:
            width = static_cast<const TextureCube&>(texture).width();
            height = static_cast<const TextureCube&>(texture).height();
            break;
        case TextureType::RenderBuffer:
            width = static_cast<const RenderBuffer&>(texture).width();
            height = static_cast<const RenderBuffer&>(texture).height();
            break;
        // A (0, 0) result leaves create's size unset, so the next filled slot can supply it.
        default:
            width = 0;
            height = 0;
            break;
    }
}
}  // namespace

Framebuffer::~Framebuffer() {
    if (glName_ != 0) destroy();
}

// Resets level and layer to 0, so setAttachmentLevel or setAttachmentLayer for that slot must be
// called after this. Slot changes only reach GL at the next create.
void Framebuffer::setAttachment(Attachment attachment, Texture* texture) {
    if (!validAttachment(attachment)) return;
    Slot& slot = slots_[static_cast<int32_t>(attachment)];
    slot.texture = texture;
    slot.level = 0;
    slot.layer = 0;
}

void Framebuffer::setAttachmentLevel(Attachment attachment, int32_t level) {
    if (validAttachment(attachment)) slots_[static_cast<int32_t>(attachment)].level = level;
}

// For a 3D texture the layer is the depth slice; for a cube map, 0 and up selects a face and a
// negative value attaches the whole cube.
void Framebuffer::setAttachmentLayer(Attachment attachment, int32_t layer) {
    if (validAttachment(attachment)) slots_[static_cast<int32_t>(attachment)].layer = layer;
}

const Framebuffer::Slot* Framebuffer::slot(Attachment attachment) const {
    return validAttachment(attachment) ? &slots_[static_cast<int32_t>(attachment)] : nullptr;
}

Texture* Framebuffer::texture(Attachment attachment) const {
    const Slot* s = slot(attachment);
    return s ? s->texture.get() : nullptr;
}

bool Framebuffer::create() {
    const char* const function = "Framebuffer::create";
    if (glName_ != 0) {
        // Re-creating must not leak the previous GL object.
        glDeleteFramebuffers(1, &glName_);
        checkGLError(__LINE__, function, kSource);
        glName_ = 0;
    }
    glGenFramebuffers(1, &glName_);
    checkGLError(__LINE__, function, kSource);
    // Binding GL_FRAMEBUFFER sets both the draw and read targets, so the GL_DRAW_FRAMEBUFFER
    // attachments below and the final status check both act on this object.
    glBindFramebuffer(GL_FRAMEBUFFER, glName_);
    checkGLError(__LINE__, function, kSource);
    // The draw-buffer list and size are rebuilt from the slots on every create.
    drawBufferCount_ = 0;
    width_ = 0;
    height_ = 0;

    for (int32_t i = 0; i < AttachmentCount; ++i) {
        const Slot& slot = slots_[i];
        Texture* texture = slot.texture.get();
        if (!texture) continue;
        // The size comes from the first filled slot in enum order whose size is non-zero; later
        // attachments are not compared against it.
        if (width_ == 0 || height_ == 0) textureSize(*texture, width_, height_);

        const Attachment attachment = static_cast<Attachment>(i);
        const GLenum glAttachment = attachmentToGL(attachment);
        switch (texture->type()) {
            case TextureType::Texture1D:
                glFramebufferTexture1D(GL_DRAW_FRAMEBUFFER, glAttachment, GL_TEXTURE_1D, texture->glName(),
                                       slot.level);
                checkGLError(__LINE__, function, kSource);
                break;
            case TextureType::Texture2D:
                glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, glAttachment, GL_TEXTURE_2D, texture->glName(),
                                       slot.level);
                checkGLError(__LINE__, function, kSource);
                break;
            case TextureType::Texture3D:
                glFramebufferTexture3D(GL_DRAW_FRAMEBUFFER, glAttachment, GL_TEXTURE_3D, texture->glName(),
                                       slot.level, slot.layer);
                checkGLError(__LINE__, function, kSource);
                break;
            case TextureType::TextureCube:
                // A negative layer attaches all six faces as one layered target; otherwise the
                // layer is cast to a CubeFace and only that face is attached.
                if (slot.layer < 0) {
                    glFramebufferTexture(GL_DRAW_FRAMEBUFFER, glAttachment, texture->glName(), slot.level);
                } else {
                    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, glAttachment,
                                           cubeFaceToGL(static_cast<CubeFace>(slot.layer)), texture->glName(),
                                           slot.level);
                }
                checkGLError(__LINE__, function, kSource);
                break;
            case TextureType::RenderBuffer:
                glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, glAttachment, GL_RENDERBUFFER,
                                          texture->glName());
                checkGLError(__LINE__, function, kSource);
                break;
            default:
                break;
        }
        // Color slots are appended in slot order, so Color0 and Color2 filled give a count of 2
        // holding their two GL enums; non-color slots never enter the list.
        if (isColorAttachment(attachment)) drawBuffers_[drawBufferCount_++] = glAttachment;
    }

    // With no color attachment, draw or read buffers still naming a color attachment would make
    // the object incomplete (the DRAW_BUFFER or READ_BUFFER status), so both are set to GL_NONE.
    if (drawBufferCount_ == 0) {
        glDrawBuffer(GL_NONE);
        checkGLError(__LINE__, function, kSource);
        glReadBuffer(GL_NONE);
        checkGLError(__LINE__, function, kSource);
    }

    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    checkGLError(__LINE__, function, kSource);
    glBindFramebuffer(GL_FRAMEBUFFER, windowStandIn_ ? windowStandIn_->glName_ : 0);
    checkGLError(__LINE__, function, kSource);
    if (status == GL_FRAMEBUFFER_COMPLETE) return true;

    // On failure only the GL object is dropped and the slots stay filled, so the caller can change
    // attachments and call create again.
    glDeleteFramebuffers(1, &glName_);
    checkGLError(__LINE__, function, kSource);
    glName_ = 0;
    drawBufferCount_ = 0;
    checkFramebufferStatus(status);
    return false;
}

// Also empties every slot, so a later create needs its attachments set again.
void Framebuffer::destroy() {
    if (glName_ != 0) {
        glDeleteFramebuffers(1, &glName_);
        checkGLError(__LINE__, "Framebuffer::destroy", kSource);
    }
    glName_ = 0;
    drawBufferCount_ = 0;
    for (Slot& slot : slots_) slot = Slot();
}

void Framebuffer::bind() {
    const char* const function = "Framebuffer::bind";
    // Only the draw target changes here; when there are color attachments, the read binding is
    // left as it was.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, glName_);
    checkGLError(__LINE__, function, kSource);
    if (drawBufferCount_ == 0) {
        glDrawBuffer(GL_NONE);
        checkGLError(__LINE__, function, kSource);
        // Reading stays on the window's back buffer, or on its stand-in; the
        // read binding may still be an earlier target, whose read buffer
        // cannot be GL_BACK (nor the stand-in's attachment when that is 0).
        glBindFramebuffer(GL_READ_FRAMEBUFFER, windowStandIn_ ? windowStandIn_->glName_ : 0);
        checkGLError(__LINE__, function, kSource);
        glReadBuffer(windowStandIn_ ? GL_COLOR_ATTACHMENT0 : GL_BACK);
        checkGLError(__LINE__, function, kSource);
    } else {
        // Re-applies the list recorded by create, because a glDrawBuffer call made while this
        // object was bound changes the list it stores.
        glDrawBuffers(drawBufferCount_, drawBuffers_);
        checkGLError(__LINE__, function, kSource);
    }
}

void Framebuffer::unbind() {
    const char* const function = "Framebuffer::unbind";
    if (windowStandIn_) {
        bindWindow();
        return;
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    checkGLError(__LINE__, function, kSource);
    glDrawBuffer(GL_BACK);
    checkGLError(__LINE__, function, kSource);
    glReadBuffer(GL_BACK);
    checkGLError(__LINE__, function, kSource);
}

void Framebuffer::setWindowStandIn(Framebuffer* framebuffer) {
    windowStandIn_ = framebuffer;
}

void Framebuffer::bindWindow() {
    const char* const function = "Framebuffer::bindWindow";
    if (!windowStandIn_) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        checkGLError(__LINE__, function, kSource);
        glDrawBuffer(GL_BACK);
        checkGLError(__LINE__, function, kSource);
        glReadBuffer(GL_BACK);
        checkGLError(__LINE__, function, kSource);
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, windowStandIn_->glName_);
    checkGLError(__LINE__, function, kSource);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    checkGLError(__LINE__, function, kSource);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    checkGLError(__LINE__, function, kSource);
}

}  // namespace ember

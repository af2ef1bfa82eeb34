#pragma once
// The demo's parts as their buildScene leaves them just before the parameter
// file is read, without GL: an initiated composite whose effects have no GL
// objects (the reading is the same as on a working composite) and three
// cameras for the camera envelope; the Flow part also has its shapes set up.
#include "parts/Flow.h"
#include "parts/House.h"
#include "parts/Intro.h"
#include "parts/PinHead.h"
#include "parts/Tunnel.h"
#include "post/BlitEngine.h"
#include "scene/Camera.h"

namespace ember::fuzz {

template <class PartType>
class OfflinePart : public PartType {
public:
    OfflinePart() {
        Ref<BlitEngine> blit(new BlitEngine);
        blit->createOfflineEffects();
        this->blitEngine = blit;
        for (int i = 0; i < 3; ++i) this->cameras.push_back(new Camera(45.0f, 0.25f, 512.0f));
    }
};

using OfflineIntro = OfflinePart<qm::Intro>;

class OfflineFlow : public OfflinePart<qm::Flow> {
public:
    OfflineFlow() { model().initiateShapes(); }
};

using OfflinePinHead = OfflinePart<qm::PinHead>;
using OfflineHouse = OfflinePart<qm::House>;
using OfflineTunnel = OfflinePart<qm::Tunnel>;

}  // namespace ember::fuzz

#pragma once
// The finish stage's celebration: particles that play when the player finishes.
#include "engine/core/Engine.h"
#include "engine/render/ParticleSystem.h"

class TLX_LevelEndParticleScript : public engine::Component {
public:
    engine::Ref<engine::ParticleSystem> particleObject;

    void PlayParticle() {
        if (engine::ParticleSystem* p = particleObject.get()) p->Play();
    }
    void StopParticle() {
        if (engine::ParticleSystem* p = particleObject.get()) p->Stop();
    }
};

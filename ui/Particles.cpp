/*
 * Finds the emitter on its own object at creation, keeps its shared material, and starts the
 * emitter on each activation.
 */
#include "ui/Particles.h"

#include "platform/base/Log.h"
#include "platform/ui/ParticleEmitter.h"

namespace vorlix {

void Particles::OnCreated() {
    mParticleSystem = GetComponent<ParticleEmitter>();
    if (ParticleEmitter* emitter = mParticleSystem.get()) {
        mSharedMaterial = emitter->sharedMaterial();
    } else {
        Log::Warning("Particles: no particle emitter on " + gameObject().name());
    }
}

void Particles::OnActivated() {
    // Without an emitter, activation does nothing.
    if (ParticleEmitter* emitter = mParticleSystem.get()) {
        emitter->Play();
    }
}

}  // namespace vorlix

#pragma once

#include <memory>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/ParticleEmitter.h"
#include "platform/ui/ParticleMaterial.h"

namespace vorlix {

// The backdrop's particle effect: started when it becomes active, recoloured through its
// shared material by the screen transition; nothing else drives it.
class Particles : public Component {
public:
    Particles() = default;

    ParticleEmitter* particleSystem() const { return mParticleSystem.get(); }
    // The material every particle of the effect is drawn with; none without an emitter.
    const std::shared_ptr<ParticleMaterial>& sharedMaterial() const { return mSharedMaterial; }

protected:
    void OnCreated() override;
    void OnActivated() override;

private:
    Ref<ParticleEmitter> mParticleSystem;
    std::shared_ptr<ParticleMaterial> mSharedMaterial;
};

}  // namespace vorlix

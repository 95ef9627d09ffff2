#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/Random.h"
#include "platform/base/Vector2.h"
#include "platform/render/Sprite.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/ParticleMaterial.h"

namespace vorlix {

// Soft particles born at random points of the element's rectangle that drift slowly, fade
// in, fade out and die, drawn with a shared material (its colour times the graphic's colour).
// It starts playing when it becomes active (unless told not to) and stops when inactive.
// Particles live in a fixed pool, so a playing emitter does not allocate. Never a raycast
// target. It draws its own random numbers, so the game's shared sequence is untouched.
class ParticleEmitter : public Graphic {
public:
    struct Settings {
        std::size_t maxParticles = 40;
        float emissionRate = 6.0f;  // particles per second
        float minLifetime = 4.0f;   // seconds
        float maxLifetime = 7.0f;
        float minSize = 20.0f;  // canvas units
        float maxSize = 60.0f;
        float minSpeed = 10.0f;  // canvas units per second, in a random direction
        float maxSpeed = 40.0f;
        Vector2 drift{0.0f, 15.0f};  // added to every particle's velocity
        float fadeIn = 0.2f;         // fractions of the lifetime
        float fadeOut = 0.3f;
        bool playOnActivate = true;
        bool prewarm = true;  // starts as if it had been playing for a lifetime
    };

    ParticleEmitter();
    explicit ParticleEmitter(const Settings& settings);
    // A copy shares the material, starts with no particles and draws its own numbers.
    ParticleEmitter(const ParticleEmitter& other);

    const Settings& settings() const { return mSettings; }
    void setSettings(const Settings& settings);

    // Shared with every emitter given the same material; never none.
    const std::shared_ptr<ParticleMaterial>& sharedMaterial() const { return mMaterial; }
    void setSharedMaterial(std::shared_ptr<ParticleMaterial> material);

    Sprite sprite() const { return mSprite; }
    void setSprite(Sprite sprite) { mSprite = sprite; }

    void Play();
    // Stops emitting; the particles alive fade out as usual.
    void Stop();
    void Clear() { mAlive = 0; }
    bool isPlaying() const { return mPlaying; }
    std::size_t particleCount() const { return mAlive; }

    // Advances the particles by `seconds` (OnFrame does this with the frame's elapsed time).
    void Simulate(float seconds);

    void AddDrawCommands(UiDrawContext& context, const UiFrame& frame, const Color& color) override;

protected:
    void OnActivated() override;
    void OnDeactivated() override;
    void OnFrame() override;

private:
    struct Particle {
        Vector2 position;  // canvas units, relative to the pivot
        Vector2 velocity;
        float age = 0.0f;
        float lifetime = 1.0f;
        float size = 1.0f;
    };

    void Emit(float age);
    float Between(float low, float high);
    float Opacity(const Particle& particle) const;

    Settings mSettings;
    std::shared_ptr<ParticleMaterial> mMaterial;
    Sprite mSprite = Sprite::Particle;
    std::vector<Particle> mParticles;
    std::size_t mAlive = 0;
    float mEmitDebt = 0.0f;
    bool mPlaying = false;
    Random mRandom;
};

}  // namespace vorlix

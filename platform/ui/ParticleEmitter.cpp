/*
 * Simulates a pool of drifting dots and draws each visible one as a sprite command. The first
 * mAlive entries of mParticles are the living ones: Emit appends at that boundary, Simulate fills
 * a dead entry's place with the last living one, and Clear just resets the count. Activation can
 * call Play, each frame runs Simulate, and drawing only reads the result. setSettings sizes the
 * pool, so the constructors go through it.
 */
#include "platform/ui/ParticleEmitter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/engine/Time.h"
#include "platform/ui/RectTransform.h"

namespace vorlix {
namespace {

std::int32_t NextSeed() {
    static std::int32_t seed = 0x5EED;
    return seed++;
}

}  // namespace

ParticleEmitter::ParticleEmitter() : ParticleEmitter(Settings{}) {}

ParticleEmitter::ParticleEmitter(const Settings& settings)
    : Graphic(false), mMaterial(std::make_shared<ParticleMaterial>()), mRandom(NextSeed()) {
    setSettings(settings);
}

ParticleEmitter::ParticleEmitter(const ParticleEmitter& other)
    : Graphic(other), mMaterial(other.mMaterial), mSprite(other.mSprite), mRandom(NextSeed()) {
    setSettings(other.mSettings);
}

void ParticleEmitter::setSettings(const Settings& settings) {
    mSettings = settings;
    // Raising the minimum to 0.01 can pass the maximum, so the maximum is lifted again after it: 0
    // and 0 become 0.01 and 0.01. Opacity divides by the lifetime and relies on this.
    mSettings.maxLifetime = std::max(mSettings.maxLifetime, mSettings.minLifetime);
    mSettings.minLifetime = std::max(mSettings.minLifetime, 0.01f);
    mSettings.maxLifetime = std::max(mSettings.maxLifetime, mSettings.minLifetime);
    mParticles.resize(mSettings.maxParticles);
    mAlive = std::min(mAlive, mParticles.size());
}

void ParticleEmitter::setSharedMaterial(std::shared_ptr<ParticleMaterial> material) {
    // Null is replaced by a new material because AddDrawCommands uses mMaterial without a check.
    mMaterial = material != nullptr ? std::move(material) : std::make_shared<ParticleMaterial>();
}

void ParticleEmitter::Play() {
    if (mPlaying) {
        return;
    }
    mPlaying = true;
    mEmitDebt = 0.0f;
    if (mSettings.prewarm && mAlive == 0 && mSettings.emissionRate > 0.0f) {
        // As many as a steady emitter holds, at ages spread over their lives.
        const float average = 0.5f * (mSettings.minLifetime + mSettings.maxLifetime);
        // The default settings give 6 * 5.5 = 33 particles, which fit the pool of 40.
        const auto count = static_cast<std::size_t>(mSettings.emissionRate * average);
        for (std::size_t i = 0; i < count && mAlive < mParticles.size(); ++i) {
            Emit(0.0f);
            // The loop condition guarantees room, so Emit has just added the particle at mAlive -
            // 1.
            Particle& p = mParticles[mAlive - 1];
            p.age = Between(0.0f, p.lifetime);
            p.position += p.velocity * p.age;
        }
    }
}

void ParticleEmitter::Stop() {
    mPlaying = false;
}

float ParticleEmitter::Between(float low, float high) {
    return low + (high - low) * mRandom.Value();
}

void ParticleEmitter::Emit(float age) {
    if (mAlive >= mParticles.size()) {
        return;
    }
    Particle& p = mParticles[mAlive++];
    const RectTransform* rect = rectTransform();
    const Rect area = rect != nullptr ? rect->rect() : Rect{};
    p.position = {Between(area.x, area.Right()), Between(area.y, area.Bottom())};
    const float angle = Between(0.0f, 2.0f * std::numbers::pi_v<float>);
    const float speed = Between(mSettings.minSpeed, mSettings.maxSpeed);
    p.velocity = Vector2{std::cos(angle) * speed, std::sin(angle) * speed} + mSettings.drift;
    p.lifetime = Between(mSettings.minLifetime, mSettings.maxLifetime);
    p.size = Between(mSettings.minSize, mSettings.maxSize);
    p.age = age;
}

void ParticleEmitter::Simulate(float seconds) {
    // Written as a negation so that NaN is turned away along with zero and negative times.
    if (!(seconds > 0.0f)) {
        return;
    }
    for (std::size_t i = 0; i < mAlive;) {
        Particle& p = mParticles[i];
        p.age += seconds;
        if (p.age >= p.lifetime) {
            // The particle moved in has not been aged yet, so i stays where it is.
            p = mParticles[--mAlive];  // order does not matter for soft dots
            continue;
        }
        p.position += p.velocity * seconds;
        ++i;
    }
    if (mPlaying && mSettings.emissionRate > 0.0f) {
        mEmitDebt += seconds * mSettings.emissionRate;
        // Fractions carry over: 6 per second at 60 frames a second adds 0.1 a frame, a birth about
        // every tenth. A full pool drops the birth but still pays the debt, so no burst follows.
        while (mEmitDebt >= 1.0f) {
            mEmitDebt -= 1.0f;
            Emit(0.0f);
        }
    }
}

float ParticleEmitter::Opacity(const Particle& p) const {
    const float t = p.age / p.lifetime;
    float opacity = 1.0f;
    if (mSettings.fadeIn > 0.0f && t < mSettings.fadeIn) {
        opacity = t / mSettings.fadeIn;
    }
    if (mSettings.fadeOut > 0.0f && t > 1.0f - mSettings.fadeOut) {
        // Where the fades overlap, the lower opacity wins. With a fadeOut of 0.3, t = 0.85 gives
        // 0.5.
        opacity = std::min(opacity, (1.0f - t) / mSettings.fadeOut);
    }
    return std::clamp(opacity, 0.0f, 1.0f);
}

void ParticleEmitter::AddDrawCommands(UiDrawContext& context, const UiFrame& frame,
                                      const Color& color) {
    const Color tint = color * mMaterial->color();
    for (std::size_t i = 0; i < mAlive; ++i) {
        const Particle& p = mParticles[i];
        const float alpha = tint.a * Opacity(p);
        if (alpha <= 0.0f) {
            continue;
        }
        UiFrame dot = frame;
        // The frame's origin moves to the particle and the square is centred on it.
        dot.origin = frame.ToScreen(p.position);
        dot.rect = {-p.size * 0.5f, -p.size * 0.5f, p.size, p.size};
        context.list.Add(context.SpriteCommand(dot, mSprite, tint.WithAlpha(alpha)).Ambient());
    }
}

void ParticleEmitter::OnActivated() {
    if (mSettings.playOnActivate) {
        Play();
    }
}

void ParticleEmitter::OnDeactivated() {
    // Clearing as well lets the next Play prewarm, which needs mAlive to be 0.
    Stop();
    Clear();
}

void ParticleEmitter::OnFrame() {
    Simulate(time().elapsed());
}

}  // namespace vorlix

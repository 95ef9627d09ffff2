/*
 * Checks particles and keyframe animation as they run over time. The emitter tests let frames pass
 * and compare the particle count and draw commands with the rate, lifetime and pool size. The
 * animation tests either step the player by hand with Advance, for exact times, or let frames
 * drive it, and read the results from the animated object's group and rectangle. Frames are a
 * sixtieth of a second long, so 30 of them make half a second.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/ui/AnimationPlayer.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/ParticleEmitter.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace vorlix::testing {
namespace {

class ParticleEmitterTest : public UiTest {
protected:
    // The emitter begins to play as soon as it is added to its active object, so the settings have
    // to be complete before this call.
    ParticleEmitter& Emitter(const ParticleEmitter::Settings& settings) {
        RectTransform& rect = Element("Particles", nullptr, {0, 0}, {400, 400});
        return rect.gameObject().AddComponent<ParticleEmitter>(settings);
    }
};

TEST_F(ParticleEmitterTest, StartsWhenActivatedAndDrawsInTheSharedColour) {
    ParticleEmitter::Settings settings;
    // Without prewarming the count starts at zero, and without a fade-in a newborn particle
    // already has some alpha, as the check on the commands below demands.
    settings.prewarm = false;
    settings.emissionRate = 10.0f;
    settings.fadeIn = 0.0f;
    ParticleEmitter& emitter = Emitter(settings);
    EXPECT_TRUE(emitter.isPlaying());
    EXPECT_EQ(emitter.particleCount(), 0u);
    Frames(30);  // half a second at 10 per second
    EXPECT_EQ(emitter.particleCount(), 5u);

    auto material = std::make_shared<ParticleMaterial>(Color::Hex(0x204080));
    emitter.setSharedMaterial(material);
    // The colour changes after the material was handed over and still reaches the particles, so
    // the emitter must keep the shared object and read it when drawing, not take the colour once.
    material->setColor(Color::Hex(0x80FF00));
    Frames(1);
    const DrawList& list = mDraw->drawList();
    ASSERT_EQ(list.size(), emitter.particleCount());
    for (const DrawCommand& command : list.commands()) {
        EXPECT_EQ(command.sprite, Sprite::Particle);
        EXPECT_EQ(command.color.Rgb24(), 0x80FF00u);
        EXPECT_GT(command.color.a, 0.0f);
        EXPECT_LE(command.color.a, 1.0f);
        EXPECT_NEAR(command.dest.width, command.dest.height, 1e-3f);
    }

    // Switching the object off discards the live particles as well as stopping, and switching it
    // on starts afresh without a call to Play.
    emitter.gameObject().SetActive(false);
    EXPECT_FALSE(emitter.isPlaying());
    EXPECT_EQ(emitter.particleCount(), 0u);
    emitter.gameObject().SetActive(true);
    EXPECT_TRUE(emitter.isPlaying());
}

TEST_F(ParticleEmitterTest, ParticlesDieAndTheirNumberStaysWithinThePool) {
    ParticleEmitter::Settings settings;
    settings.maxParticles = 8;
    settings.emissionRate = 100.0f;
    settings.minLifetime = settings.maxLifetime = 0.5f;
    ParticleEmitter& emitter = Emitter(settings);
    // A third of a second at 100 per second would make about 33 particles, none older than the 0.5
    // s lifetime, so only the pool limit can hold the count at 8.
    Frames(20);
    EXPECT_EQ(emitter.particleCount(), 8u);
    emitter.Stop();
    // 40 frames are about 0.67 s, longer than the 0.5 s lifetime, so particles alive at Stop have
    // run out by then.
    Frames(40);
    EXPECT_EQ(emitter.particleCount(), 0u);
}

TEST_F(ParticleEmitterTest, LeavesTheSharedRandomSequenceAlone) {
    Random::Shared().Seed(7);
    // A second generator with the same seed shows where the shared sequence should stand. A single
    // number drawn from the shared one by the emitter would shift it and make the two differ.
    Random reference(7);
    ParticleEmitter::Settings settings;
    settings.emissionRate = 50.0f;
    Emitter(settings);
    Frames(10);
    EXPECT_EQ(Random::Shared().Next(), reference.Next());
}

class AnimationPlayerTest : public UiTest {
protected:
    // Builds an object with the parts that the states animate: the group for alpha, the rectangle
    // for scale and position. "Pop" runs once for 0.5 s with an overshoot to 1.2 in the middle,
    // and "Pulse" loops over 1 s.
    AnimationPlayerTest() {
        mRect = &Element("Animated", nullptr, {0, 0}, {100, 100});
        mGroup = &mRect->gameObject().AddComponent<CanvasGroup>();
        mPlayer = &mRect->gameObject().AddComponent<AnimationPlayer>();
        AnimationState pop;
        pop.name = "Pop";
        pop.alpha.keys = {{0.0f, 0.0f}, {0.5f, 1.0f}};
        pop.scale.keys = {{0.0f, {0.5f, 0.5f}}, {0.25f, {1.2f, 1.2f}}, {0.5f, {1.0f, 1.0f}}};
        pop.position.keys = {{0.0f, {0.0f, -100.0f}}, {0.5f, {0.0f, 0.0f}}};
        mPlayer->AddState(pop);
        AnimationState pulse;
        pulse.name = "Pulse";
        pulse.loop = true;
        pulse.scale.keys = {{0.0f, {1.0f, 1.0f}}, {1.0f, {2.0f, 2.0f}}};
        mPlayer->AddState(pulse);
        mPlayer->OnStateFinished.Add(
            EventToken{this}, [this](const std::string& name) { mFinished.push_back(name); });
    }
    RectTransform* mRect = nullptr;
    CanvasGroup* mGroup = nullptr;
    AnimationPlayer* mPlayer = nullptr;
    std::vector<std::string> mFinished;
};

TEST_F(AnimationPlayerTest, PlaysKeyframesAndHoldsTheEnd) {
    ASSERT_TRUE(mPlayer->Play("Pop"));
    EXPECT_EQ(mGroup->alpha(), 0.0f);  // first values at once
    EXPECT_EQ(mRect->localScale(), Vector2(0.5f, 0.5f));
    // A quarter of the way: alpha 0.25 and y -100 + 25 = -75. The scale has a key at 0.25 s, so it
    // is half way from 0.5 to 1.2, at 0.85.
    mPlayer->Advance(0.125f);
    EXPECT_NEAR(mGroup->alpha(), 0.25f, 1e-5f);
    EXPECT_NEAR(mRect->localScale().x, 0.85f, 1e-5f);
    EXPECT_NEAR(mRect->anchoredPosition().y, -75.0f, 1e-4f);
    // Now at 0.375 s, half way between the scale keys 1.2 and 1.0.
    mPlayer->Advance(0.25f);
    EXPECT_NEAR(mRect->localScale().x, 1.1f, 1e-5f);
    EXPECT_TRUE(mFinished.empty());
    // The step runs far past the end at 0.5 s, yet the values stop at the last keys and the finish
    // is reported once.
    mPlayer->Advance(1.0f);
    EXPECT_FALSE(mPlayer->isPlaying());
    EXPECT_EQ(mGroup->alpha(), 1.0f);
    EXPECT_EQ(mRect->localScale(), Vector2(1.0f, 1.0f));
    EXPECT_EQ(mRect->anchoredPosition(), Vector2(0.0f, 0.0f));
    EXPECT_EQ(mFinished, (std::vector<std::string>{"Pop"}));
}

TEST_F(AnimationPlayerTest, LoopsInGameTimeAndPlaysItsDefaultWhenActivated) {
    mPlayer->setDefaultState("Pulse");
    // The object was already active when the default was set, so it has to be switched off and on
    // for the activation that plays it.
    mRect->gameObject().SetActive(false);
    mRect->gameObject().SetActive(true);
    EXPECT_EQ(mPlayer->currentState(), "Pulse");
    Frames(90);  // 1.5 s: half way through the second cycle
    EXPECT_TRUE(mPlayer->isPlaying());
    // After one full cycle, 0.5 s into the second gives 1 + 0.5 = 1.5. The tolerance allows for
    // about one frame, which moves the scale by 1/60.
    EXPECT_NEAR(mRect->localScale().x, 1.5f, 0.02f);
    EXPECT_TRUE(mFinished.empty());
}

TEST_F(AnimationPlayerTest, UnknownStateIsAnError) {
    // Captures the log so that the one expected error can be counted. An unknown name makes Play
    // return false and starts nothing.
    LogCapture log;
    EXPECT_FALSE(mPlayer->Play("Missing"));
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_FALSE(mPlayer->isPlaying());
}

}  // namespace
}  // namespace vorlix::testing

// Random creation, destruction, activation, re-parenting, copying, tasks and scene loads, also
// from inside lifecycle hooks and tasks: the engine's state stays consistent (and, in the
// sanitizer build, free of memory faults).
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/base/Log.h"
#include "platform/backends/headless/HeadlessRunner.h"

namespace vorlix {
namespace {

// Drives an engine with seeded random changes and checks its object tree after each frame. World
// holds the engine and the random source, and its Act makes one random change. Chaos components
// call Act again through gWorld from their hooks and tasks, so a change can start inside another
// one that is still under way. gWorld therefore has to be set before the first Chaos exists and
// stay set until the engine is gone.
struct Chaos;

struct World {
    Engine* engine = nullptr;
    std::mt19937 random{12345};
    int actions = 0;

    // Both bounds are inclusive, so Roll(4) gives 0 to 3. `sides` must be at least 1, which is why
    // callers rule out empty lists first.
    int Roll(int sides) { return std::uniform_int_distribution<int>(0, sides - 1)(random); }
    bool OneIn(int sides) { return Roll(sides) == 0; }

    void Collect(GameObject& object, std::vector<GameObject*>& into) {
        into.push_back(&object);
        for (std::size_t i = 0; i < object.childCount(); ++i) {
            Collect(object.child(i), into);
        }
    }
    std::vector<GameObject*> Objects() {
        std::vector<GameObject*> objects;
        for (Scene* scene : {&engine->activeScene(), &engine->persistentScene()}) {
            for (std::size_t i = 0; i < scene->rootCount(); ++i) {
                Collect(scene->root(i), objects);
            }
        }
        return objects;
    }
    GameObject* AnyObject() {
        std::vector<GameObject*> objects = Objects();
        return objects.empty()
                   ? nullptr
                   : objects[static_cast<std::size_t>(Roll(static_cast<int>(objects.size())))];
    }
    // Null also when the object picked has no components, even if others do.
    Component* AnyComponent() {
        GameObject* object = AnyObject();
        if (object == nullptr || object->componentCount() == 0) {
            return nullptr;
        }
        return &object->component(
            static_cast<std::size_t>(Roll(static_cast<int>(object->componentCount()))));
    }

    void Act();
};

World* gWorld = nullptr;

struct Chaos : public Component {
    // The time-based waits of kind 1 grow with the step: 0, 0.01, 0.02 and 0.03 s. After each wait
    // the change made may destroy the very component this task runs on.
    Task Wander(int kind) {
        for (int step = 0; step < 4; ++step) {
            switch (kind) {
                case 0:
                    co_await NextFrame{};
                    break;
                case 1:
                    co_await WaitSeconds{0.01 * step};
                    break;
                case 2:
                    co_await EndOfFrame{};
                    break;
                default:
                    co_await WaitRealSeconds{0.02};
                    break;
            }
            if (gWorld->OneIn(3)) {
                gWorld->Act();
            }
        }
    }

protected:
    void OnCreated() override { Maybe(8); }
    void OnActivated() override { Maybe(6); }
    void OnDeactivated() override { Maybe(6); }
    void OnStart() override { Maybe(4); }
    void OnFrame() override { Maybe(3); }
    void OnDestroyed() override { Maybe(8); }

private:
    // Hooks run inside Act and can call it again; the limit on actions ends such chains. Tasks,
    // delayed calls and the test's own loop are not held by it.
    void Maybe(int sides) {
        if (gWorld->actions < 20000 && gWorld->OneIn(sides)) {
            gWorld->Act();
        }
    }
};

// Creating and starting tasks each have two of the twelve faces, the other changes one. `object`
// is null when both scenes are empty.
void World::Act() {
    ++actions;
    GameObject* object = AnyObject();
    switch (Roll(12)) {
        case 0:
        case 1: {
            GameObject& made = engine->CreateObject("made", OneIn(2) ? object : nullptr);
            made.AddComponent<Chaos>();
            break;
        }
        case 2:
            if (object != nullptr) {
                Destroy(*object);
            }
            break;
        case 3:
            if (Component* component = AnyComponent()) {
                Destroy(*component);
            }
            break;
        case 4:
            if (object != nullptr) {
                object->SetActive(!object->activeSelf());
            }
            break;
        case 5:
            if (Component* component = AnyComponent()) {
                component->setEnabled(!component->enabled());
            }
            break;
        case 6:
            if (object != nullptr) {
                // The parent drawn may be the object itself or one of its descendants, which would
                // close a loop.
                object->SetParent(OneIn(3) ? nullptr : AnyObject());
            }
            break;
        case 7:
            // The count is read before the copy and limits copying alone; cases 0 and 1 create
            // objects beyond 200 too.
            if (object != nullptr && Objects().size() < 200) {
                engine->Instantiate(*object, OneIn(2) ? AnyObject() : nullptr);
            }
            break;
        case 8:
        case 9:
            // dynamic_cast turns null into null, so this one test also covers finding no
            // component.
            if (auto* chaos = dynamic_cast<Chaos*>(AnyComponent())) {
                if (chaos->gameObject().activeInHierarchy()) {
                    chaos->StartTask(chaos->Wander(Roll(4)));
                }
            }
            break;
        case 10:
            if (auto* chaos = dynamic_cast<Chaos*>(AnyComponent())) {
                // The cast to void gives both arms the same type. The callback captures nothing
                // and looks up gWorld only when it runs.
                OneIn(2) ? chaos->StopAllTasks()
                         : void(chaos->CallAfter(0.02, [] { gWorld->Act(); }));
            }
            break;
        default:
            // A scene load comes up about once in 240 actions: 1 in 12, then 1 in 20.
            if (OneIn(20)) {
                engine->LoadScene("chaos");
            } else if (object != nullptr) {
                object->setSurvivesSceneLoad(!object->survivesSceneLoad());
            }
            break;
    }
}

TEST(EngineChaosTest, StateStaysConsistentUnderRandomChanges) {
    LogCapture quiet;  // refused re-parents and task starts are logged
    for (unsigned seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE(seed);
        World world;
        // Replaces World's default seed, and the trace above names the seed in a failure.
        world.random.seed(seed);
        gWorld = &world;
        {
            Engine engine;
            world.engine = &engine;
            // Each load builds twelve objects, six roots with one child each, all carrying a
            // Chaos.
            engine.RegisterScene("chaos", [](Scene& scene) {
                for (int i = 0; i < 6; ++i) {
                    GameObject& root = scene.CreateObject("root");
                    root.AddComponent<Chaos>();
                    scene.CreateObject("child", &root).AddComponent<Chaos>();
                }
            });
            ASSERT_TRUE(engine.LoadScene("chaos"));
            HeadlessRunner runner(engine);
            for (int frame = 0; frame < 150; ++frame) {
                for (int i = 0; i < 3; ++i) {
                    world.Act();
                }
                runner.RunFrame();
                const std::vector<GameObject*> objects = world.Objects();
                std::size_t components = 0;
                for (GameObject* object : objects) {
                    ASSERT_FALSE(object->beingDestroyed());
                    // An active child under an inactive parent must report false here.
                    ASSERT_EQ(object->activeInHierarchy(),
                              object->activeSelf() && (object->parent() == nullptr ||
                                                       object->parent()->activeInHierarchy()));
                    for (std::size_t i = 0; i < object->componentCount(); ++i) {
                        const Component& component = object->component(i);
                        ASSERT_TRUE(component.created());
                        ASSERT_EQ(component.isActiveAndEnabled(),
                                  component.enabled() && object->activeInHierarchy());
                        ++components;
                    }
                }
                // Chaos is the only component type added, so the search by type must find as many
                // as the walk counted, inactive and disabled ones included.
                ASSERT_EQ(engine.FindObjectsOfType<Chaos>().size(), components);
            }
        }
        // Cleared only after the block above has destroyed the engine, since hooks run during
        // shutdown still use it.
        gWorld = nullptr;
    }
}

}  // namespace
}  // namespace vorlix

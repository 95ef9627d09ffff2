#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/Gameplay.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Scene.h"
#include "platform/backends/headless/HeadlessRunner.h"

namespace vorlix::testing {

// A memory-only engine stepped by the headless runner, with the hub emptied around each test.
class FlowFixture : public ::testing::Test {
protected:
    FlowFixture() { Gameplay::setModel(nullptr); }
    ~FlowFixture() override { Gameplay::setModel(nullptr); }

    // Builds and loads a scene; its components are created, none has started.
    void Load(std::function<void(Scene&)> build) {
        engine.RegisterScene("Test", std::move(build));
        engine.LoadScene("Test");
    }

    // Runs frames until `done` holds (checked after each frame), at most `limit`.
    bool RunUntil(const std::function<bool()>& done, int limit = 1000) {
        for (int i = 0; i < limit; ++i) {
            runner.RunFrame();
            if (done()) {
                return true;
            }
        }
        return false;
    }

    Engine engine;
    HeadlessRunner runner{engine};
};

}  // namespace vorlix::testing

#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/Gameplay.h"
#include "input/ClickController.h"
#include "input/InputSurface.h"
#include "input/SwipeController.h"
#include "platform/device/Device.h"
#include "tests/platform/device/ScriptedDialogs.h"
#include "platform/device/Keyboard.h"
#include "tests/core/BoardPicture.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace vorlix::testing {

// A headless engine with a 540 × 960 canvas, keys, scripted dialogs and a device of 100 dpi
// (so a full swipe of 0.2 inch is 20 pixels), the board's input surface on the canvas and a
// 3 × 3 level with one block in the middle installed in the hub. Every swipe event is written
// to `journal`. Positions are given y up, as game code sees them.
class InputTest : public UiTest {
protected:
    static constexpr float DPI = 100.0f;

    InputTest() {
        keyboard = &mEngine.AddSystem(std::make_unique<Keyboard>());
        dialogs = &mEngine.AddSystem(std::make_unique<ScriptedDialogs>());
        device = &mEngine.AddSystem(std::make_unique<HeadlessDevice>());
        device->setDpi(DPI);
        // A drag begins at the first move, so it starts exactly where that move went.
        mEvents->setDragThreshold(0.5f);
        model = ModelFromPicture({"...", ".0.", "..."});
        Gameplay::setModel(model);
        surface = InputSurface::Create(mCanvas->gameObject());
        swipes = surface.swipeController;
        clicks = surface.clickController;
        swipes->OnSwipeStart.Add(EventToken{this}, [this] { journal.push_back("start"); });
        swipes->OnSwipeMove.Add(EventToken{this},
                                [this](Vector2 v) { journal.push_back("move " + Text(v)); });
        swipes->OnSwipeSuccess.Add(EventToken{this}, [this](Vector2 v, Coords d) {
            journal.push_back("success " + Text(v) + " " + d.ToString());
        });
        swipes->OnSwipeFail.Add(EventToken{this}, [this] { journal.push_back("fail"); });
        clicks->OnClick.Add(EventToken{this}, [this] { journal.push_back("click"); });
        model->OnMove.Add(EventToken{this},
                          [this](Coords d) { journal.push_back("model move " + d.ToString()); });
        model->OnEmptyMove.Add(EventToken{this}, [this] { journal.push_back("model empty"); });
    }

    ~InputTest() override { Gameplay::setModel(nullptr); }

    static std::string Text(Vector2 v) {
        std::ostringstream out;
        out.precision(3);
        out << "(" << v.x << ", " << v.y << ")";
        return out.str();
    }

    // A whole drag from `start` through `path`, released at its last point.
    void Drag(Vector2 start, const std::vector<Vector2>& path) {
        BeginAt(start);
        for (std::size_t i = 0; i + 1 < path.size(); ++i) {
            MoveTo(path[i]);
        }
        ReleaseAt(path.empty() ? start : path.back());
    }
    void Tap(Vector2 position) {
        mEvents->input().Press(Window(position));
        mEvents->input().Release(Window(position));
        Frames(1);
    }
    void PressKey(Key key) {
        keyboard->Press(key);
        Frames(1);
    }

    static constexpr Vector2 CENTRE{270.0f, 480.0f};

    Keyboard* keyboard = nullptr;
    ScriptedDialogs* dialogs = nullptr;
    HeadlessDevice* device = nullptr;
    std::shared_ptr<GameplayModel> model;
    InputSurface::Parts surface;
    SwipeController* swipes = nullptr;
    ClickController* clicks = nullptr;
    std::vector<std::string> journal;
};

}  // namespace vorlix::testing

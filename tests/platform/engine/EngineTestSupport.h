#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineSystem.h"
#include "platform/backends/headless/HeadlessRunner.h"

namespace vorlix::testing {

// What happened, in order: "label.Hook" entries from probes, and whatever a test adds.
using Journal = std::vector<std::string>;

// A component that writes every lifecycle hook into a journal.
class Probe : public Component {
public:
    Probe() = default;
    Probe(Journal& journal, std::string label) : mJournal(&journal), mLabel(std::move(label)) {}

    const std::string& label() const { return mLabel; }
    void setLabel(std::string label) { mLabel = std::move(label); }
    int frames() const { return mFrames; }

protected:
    void OnCreated() override { Note("created"); }
    void OnActivated() override { Note("activated"); }
    void OnDeactivated() override { Note("deactivated"); }
    void OnStart() override { Note("start"); }
    void OnFrame() override {
        ++mFrames;
        Note("frame");
    }
    void OnDestroyed() override { Note("destroyed"); }

    void Note(const std::string& hook) {
        if (mJournal != nullptr) {
            mJournal->push_back(mLabel + "." + hook);
        }
    }

    Journal* mJournal = nullptr;
    std::string mLabel;
    int mFrames = 0;
};

// Runs what a test gives it in its OnFrame (and, when set, its OnStart).
class Scripted : public Component {
public:
    std::function<void(Scripted&)> onStart;
    std::function<void(Scripted&)> onFrame;

protected:
    void OnStart() override {
        if (onStart) {
            onStart(*this);
        }
    }
    void OnFrame() override {
        if (onFrame) {
            onFrame(*this);
        }
    }
};

// Writes the frame's drawing step into a journal, to place other steps around it.
class DrawMarker : public EngineSystem {
public:
    explicit DrawMarker(Journal& journal) : mJournal(journal) {}
    void OnDraw(Engine&) override { mJournal.push_back("draw"); }

private:
    Journal& mJournal;
};

// An engine stepped by the headless runner at 1/60 s.
class EngineTest : public ::testing::Test {
protected:
    EngineTest() : mRunner(mEngine) {}

    void Frames(int count) { mRunner.Run(count); }
    // Journal entries since the last call.
    Journal Take() {
        Journal taken;
        taken.swap(mJournal);
        return taken;
    }

    Journal mJournal;  // outlives the engine, whose shutdown still writes into it
    Engine mEngine;
    HeadlessRunner mRunner;
};

}  // namespace vorlix::testing

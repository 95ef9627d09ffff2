#pragma once

#include <iostream>
#include <memory>
#include <ostream>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/RecordingAudioDevice.h"
#include "platform/backends/headless/HeadlessRunner.h"
#include "platform/backends/headless/ScriptRunner.h"
#include "platform/render/Renderer.h"

namespace vorlix {

class CanvasDrawSystem;

// The headless backend: the engine's systems as the window would give them (event system,
// keyboard, the canvas dialogs, a device with the fallback density, the canvas drawn
// into `renderer`, sound into a silent recording device), frames stepped at a fixed elapsed
// time, and scripted sessions.
class HeadlessSession {
public:
    // `renderer` may be null: then nothing is drawn and shots fail. Scripts print their state
    // lines on `out`. The engine must outlive the session.
    HeadlessSession(Engine& engine, std::unique_ptr<Renderer> renderer,
                    double fixedElapsed = HeadlessRunner::DEFAULT_FIXED_ELAPSED,
                    std::ostream& out = std::cout);
    ~HeadlessSession();
    HeadlessSession(const HeadlessSession&) = delete;
    HeadlessSession& operator=(const HeadlessSession&) = delete;

    HeadlessRunner& runner() { return mRunner; }
    // What the game played; nothing reaches a speaker.
    const RecordingAudioDevice& audio() const { return mAudio; }
    ScriptRunner& scripts() { return mScripts; }
    Renderer* renderer() const { return mRenderer.get(); }

    // Reads and runs the script at `path`; a script error (or an unreadable file) is reported on
    // `err` as "vorlix: FILE: line N: what". True when the whole script ran.
    bool RunScriptFile(const std::string& path, std::ostream& err);

private:
    Engine& mEngine;
    std::unique_ptr<Renderer> mRenderer;
    RecordingAudioDevice mAudio;
    AudioSystem* mAudioSystem = nullptr;
    HeadlessRunner mRunner;
    ScriptRunner mScripts;
    CanvasDrawSystem* mDraw = nullptr;
};

}  // namespace vorlix

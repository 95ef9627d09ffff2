/*
 * Sets up an engine to run without a window and plays script files on it. The constructor adds the
 * input, dialog, device, drawing and audio systems to the engine, which keeps them, while the
 * renderer and the recording audio device belong to the session. The destructor therefore has to
 * take both back out of those systems.
 */
#include "platform/backends/headless/HeadlessSession.h"

#include <iostream>

#include "platform/device/Device.h"
#include "platform/device/Keyboard.h"
#include "platform/ui/CanvasDialogs.h"
#include "platform/storage/SmallFile.h"
#include "platform/ui/CanvasDrawSystem.h"
#include "platform/ui/EventSystem.h"

namespace vorlix {

HeadlessSession::HeadlessSession(Engine& engine, std::unique_ptr<Renderer> renderer,
                                 double fixedElapsed, std::ostream& out)
    : mEngine(engine),
      mRenderer(std::move(renderer)),
      mRunner(engine, fixedElapsed),
      mScripts(mRunner, out) {
    mEngine.AddSystem(std::make_unique<EventSystem>());
    mEngine.AddSystem(std::make_unique<Keyboard>());
    // The window's dialogs: drawn in the shots, modal, answered by a tap on their buttons.
    mEngine.AddSystem(std::make_unique<CanvasDialogs>(mEngine), CanvasDialogs::ORDER);
    mEngine.AddSystem(std::make_unique<HeadlessDevice>());
    // The system gets a plain pointer; mRenderer stays the owner.
    mDraw = &mEngine.AddSystem(std::make_unique<CanvasDrawSystem>(mRenderer.get()));
    mAudioSystem = &mEngine.AddSystem(std::make_unique<AudioSystem>());
    mAudioSystem->setDevice(&mAudio);
    mScripts.setRenderer(mRenderer.get());
}

HeadlessSession::~HeadlessSession() {
    // The draw system outlives this session in the engine; it must not keep our renderer.
    mDraw->setRenderer(nullptr);
    // mAudio is a member and goes with the session; without a device, AudioSystem::Play just
    // returns false.
    mAudioSystem->setDevice(nullptr);
}

bool HeadlessSession::RunScriptFile(const std::string& path, std::ostream& err) {
    std::string text;
    const SmallFile::Status status = SmallFile::Read(path, text);
    if (status != SmallFile::Status::Ok) {
        err << "vorlix: cannot read the script " << path << ": it " << SmallFile::Describe(status)
            << '\n';
        return false;
    }
    std::string error;
    // Parse hands back its error inside the script, so nothing is checked between the two calls;
    // what gets printed is the text Run leaves in `error`.
    if (!mScripts.Run(Script::Parse(text), error)) {
        err << "vorlix: " << path << ": " << error << '\n';
        return false;
    }
    return true;
}

}  // namespace vorlix

#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/backends/sdl/SdlApplication.h"

namespace vorlix {

class Engine;

// The browser's backend: the SDL window on the page's canvas (SdlApplication, whose RunFrame
// is the whole frame), called from the browser's animation loop, never a blocking loop.
//
// The canvas fills as much of the page as the portrait aspect allows, at the page's device
// pixel ratio, and follows the page when it is resized or turned. The browser's back button
// reaches the game as Escape. The data folder lives in the browser's persistent storage
// (IndexedDB, mounted by the page before the game starts): whatever a frame wrote there is
// flushed to it within a quarter of a second (the page's file system says when anything was
// written), and again when the page is about to go and when it is hidden, so a reload or a closed tab loses nothing the player earned; only the tab that
// holds the game writes there. The page going (beforeunload) never stops the game: it may yet
// stay. The page's script reads the game's state as `vorlix.state()`, the same JSON as a
// headless session's `state` line.
class WebApplication {
public:
    using StateProvider = std::function<void(nlohmann::json& state)>;
    // The portrait shape of the desktop's window, which the canvas keeps.
    static constexpr int ASPECT_WIDTH = 540;
    static constexpr int ASPECT_HEIGHT = 960;

    // Null, with the reason in `error`, when SDL cannot draw on the page's canvas.
    static std::unique_ptr<WebApplication> Create(Engine& engine,
                                                  std::filesystem::path persistentDir,
                                                  std::string& error);
    ~WebApplication();
    WebApplication(const WebApplication&) = delete;
    WebApplication& operator=(const WebApplication&) = delete;

    void AddStateProvider(StateProvider provider) { mProviders.push_back(std::move(provider)); }
    // Called after every frame the game runs (what the page watches the game for).
    void AddFrameHook(std::function<void()> hook) { mFrameHooks.push_back(std::move(hook)); }
    // Hands the frame to the browser's animation loop and returns; the application must live
    // as long as the page.
    void Start();
    // One frame: the page's size, the game's frame, then the storage flush when needed.
    void RunFrame();
    // Flushes the preferences and the persistent folder now (the page is being hidden).
    void FlushNow();
    // Saves everything and runs no more frames: the player quit, or another tab took the
    // game over.
    void Stop();
    // The state line as JSON text.
    std::string StateText() const;
    // The back button: an Escape press and release for the game.
    void Back();
    // Where the active canvas object `name` is on the page, in CSS pixels from the canvas's
    // top left, as JSON ({x, y, width, height}); "null" when there is none. What tests tap.
    std::string LocateText(const std::string& name) const;

    SdlApplication& sdl() { return *mSdl; }
    // The CSS size that fits a page of `pageWidth` x `pageHeight` with the portrait aspect.
    static void FitToPage(double pageWidth, double pageHeight, int& width, int& height);

private:
    WebApplication(Engine& engine, std::unique_ptr<SdlApplication> sdl,
                   std::filesystem::path persistentDir);
    void FollowPage();
    // A cheap fingerprint of the persistent folder (names, sizes, times of change).
    std::uint64_t Fingerprint() const;
    void SyncIfChanged();

    Engine& mEngine;
    std::unique_ptr<SdlApplication> mSdl;
    std::filesystem::path mPersistentDir;
    std::vector<StateProvider> mProviders;
    std::vector<std::function<void()>> mFrameHooks;
    std::uint64_t mSynced = 0;
    int mFramesToFingerprint = 0;
    int mWidth = 0;
    int mHeight = 0;
    bool mStopped = false;
};

}  // namespace vorlix

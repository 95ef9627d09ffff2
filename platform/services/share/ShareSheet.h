#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/EngineSystem.h"
#include "platform/engine/LaterFrameCalls.h"

namespace vorlix {

struct ShareContent {
    std::vector<std::filesystem::path> files;
    std::string subject;
    std::string text;
};

// How a share ended, in the platform's words: "Completed", "Cancelled" or "Failed", and the
// app the player picked (empty when none was).
struct ShareResult {
    static constexpr const char* COMPLETED = "Completed";
    static constexpr const char* CANCELLED = "Cancelled";
    static constexpr const char* FAILED = "Failed";

    std::string status;
    std::string selectedApp;
};

// The native share sheet. The completion runs once, on the main thread at the start of a frame
// after the sheet has given its answer (a sheet that waits for the player answers later),
// never inside Open.
class ShareSheet : public EngineSystem {
public:
    using Completion = std::function<void(const ShareResult&)>;

    void Open(ShareContent content, Completion onComplete);

    void OnFrameBegin(Engine&) override { mCompletions.RunPosted(); }

protected:
    // Shows the content and calls `done` once with what the player did with it: within the
    // call, or later from the main thread when the platform's sheet has closed. A sheet that
    // goes away before then drops `done`.
    virtual void Present(const ShareContent& content, Completion done) = 0;

private:
    LaterFrameCalls mCompletions;
};

// The share sheet of headless sessions and tests: nothing is shown, every share is kept, and
// the result is "Completed" when every attached file is there and not empty ("Failed"
// otherwise), unless a test sets the next result.
class ScriptedShareSheet final : public ShareSheet {
public:
    static constexpr const char* APP = "headless";

    struct Shown {
        ShareContent content;
        ShareResult result;
    };

    const std::vector<Shown>& shown() const { return mShown; }
    void setNextResult(ShareResult result) { mNextResult = std::move(result); }

protected:
    void Present(const ShareContent& content, Completion done) override;

private:
    std::vector<Shown> mShown;
    ShareResult mNextResult;
};

}  // namespace vorlix

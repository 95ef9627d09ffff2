#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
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

// The native share sheet. The completion runs on the main thread at the start of the next
// frame, never inside Open.
class ShareSheet : public EngineSystem {
public:
    using Completion = std::function<void(const ShareResult&)>;

    void Open(ShareContent content, Completion onComplete) {
        ShareResult result = Present(content);
        if (onComplete) {
            mCompletions.Post([onComplete = std::move(onComplete), result = std::move(result)] {
                onComplete(result);
            });
        }
    }

    void OnFrameBegin(Engine&) override { mCompletions.RunPosted(); }

protected:
    // Shows the content; what the player did with it.
    virtual ShareResult Present(const ShareContent& content) = 0;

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
    ShareResult Present(const ShareContent& content) override;

private:
    std::vector<Shown> mShown;
    ShareResult mNextResult;
};

}  // namespace vorlix

#pragma once

#include <filesystem>
#include <string>

#include "platform/engine/SingletonBehaviour.h"
#include "platform/base/Event.h"
#include "platform/engine/Task.h"
#include "platform/engine/Transient.h"

namespace vorlix {

struct ShareResult;

// Shares a picture of the screen: captured at the end of the frame (board and HUD as drawn),
// written as a PNG into the cache folder, then handed to the share sheet with a subject and
// a line with the game's web link. A second press before the capture is ignored.
class ShareService : public SingletonBehaviour<ShareService> {
public:
    static constexpr const char* FILE_NAME = "share_screenshot.png";

    ShareService();

    void OnCreated() override;

    static void ShareScreenshot();
    void Share();
    // The cache folder joined with FILE_NAME.
    static std::filesystem::path GetPath();

    // The subject and the line before the link, in the player's language.
    void setTexts(std::string subject, std::string linkCaption);
    const std::string& subject() const { return mSubject; }
    const std::string& text() const { return mText; }

    // Shares that ended (opened, or failed before the sheet) and how the last one ended;
    // for the headless state.
    int shareCount() const { return mShareCount; }
    const std::string& lastResult() const { return mLastResult; }

    // Raised when the picture was written but no app could take it (no viewer on the
    // system): where it is, so that the player can be told.
    Transient<Event<const std::filesystem::path&>> OnSavedOnly;

private:
    Task ShareCor(std::string text);
    void OnShareResult(const ShareResult& result);
    // Logs why, and counts the share as failed.
    void Fail(const std::string& why);

    std::string mSubject;
    std::string mLinkCaption;
    std::string mLink;
    std::string mText;
    int mShareCount = 0;
    std::string mLastResult;

    static inline TaskHandle shareRoutine;
};

}  // namespace vorlix

/*
 * Turns a share press into a coroutine that waits for the end of the frame, captures the screen,
 * encodes it, writes it to the cache folder and opens the share sheet. A step that fails ends the
 * coroutine through Fail, which uses the same result handler as the sheet's answer, so the count
 * and the last status cover both.
 */
#include "services/ShareService.h"

#include <utility>

#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/render/Bitmap.h"
#include "platform/services/config/ServiceConfig.h"
#include "platform/services/share/ScreenCapture.h"
#include "platform/services/share/ShareSheet.h"
#include "platform/storage/AtomicFile.h"
#include "platform/storage/Paths.h"

namespace vorlix {
ShareService::ShareService() : mSubject("Play Vorlix!"), mLinkCaption("Link:"), mText("Link: ") {}

void ShareService::OnCreated() {
    // The link is the configuration's, which is the engine's: known once the service is in it.
    const auto* config = engine().GetSystem<ServiceConfig>();
    mLink = config != nullptr ? config->shareLink : std::string();
    mText = mLinkCaption + " " + mLink;
}

// Works before and after OnCreated, since each of them rebuilds mText from the stored caption and
// link. A share already running keeps the text it started with.
void ShareService::setTexts(std::string subject, std::string linkCaption) {
    mSubject = std::move(subject);
    mLinkCaption = std::move(linkCaption);
    mText = mLinkCaption + " " + mLink;
}

void ShareService::ShareScreenshot() {
    Instance().Share();
}

void ShareService::Share() {
    // The handle is static, so a running share blocks the next one, whichever instance is asked.
    if (shareRoutine.running()) {
        return;
    }
    shareRoutine = StartTask(ShareCor(mText));
}

std::filesystem::path ShareService::GetPath() {
    return Paths::CacheDir() / FILE_NAME;
}

void ShareService::Fail(const std::string& why) {
    Log::Error("Share: " + why + "; nothing is shared");
    OnShareResult(ShareResult{ShareResult::FAILED, ""});
}

// The text is taken by value: the coroutine keeps its own copy while it is suspended, even if
// setTexts replaces mText.
Task ShareService::ShareCor(std::string text) {
    const std::filesystem::path path = GetPath();
    co_await EndOfFrame{};

    // The guard goes whichever way this ends: only a press in the same frame is ignored.
    struct ClearGuard {
        ~ClearGuard() { shareRoutine.Clear(); }
    } clearGuard;

    auto* capture = engine().GetSystem<ScreenCapture>();
    Bitmap picture;
    if (capture == nullptr || !ScreenCapture::Capture(engine(), picture)) {
        Fail("the screen could not be captured");
        co_return;
    }
    std::string png;
    if (!capture->EncodePng(picture, png)) {
        Fail("the picture could not be encoded");
        co_return;
    }
    // Gives up the pixels early; from here on only the encoded bytes are needed.
    picture = Bitmap();
    // Atomically, so that a viewer or a sync never sees half a picture.
    std::string error;
    if (!AtomicFile::Replace(path, png, error)) {
        Fail("the picture could not be written to " + path.string() + " (" + error + ")");
        co_return;
    }
    auto* sheet = engine().GetSystem<ShareSheet>();
    if (sheet == nullptr) {
        Fail("there is no share sheet");
        co_return;
    }
    // The answer may come once the service is gone; then it is logged, but neither counted nor
    // raised.
    sheet->Open(ShareContent{{path}, mSubject, std::move(text)}, [self = Ref<ShareService>(this)](
                                                                     const ShareResult& result) {
        if (ShareService* service = self.get()) {
            service->OnShareResult(result);
        } else {
            Log::Info("Share result: " + result.status + ", selected app: " + result.selectedApp);
        }
    });
}

void ShareService::OnShareResult(const ShareResult& result) {
    Log::Info("Share result: " + result.status + ", selected app: " + result.selectedApp);
    ++mShareCount;
    mLastResult = result.status;
    std::error_code error;
    const std::filesystem::path path = GetPath();
    if (result.status == ShareResult::FAILED && std::filesystem::is_regular_file(path, error) &&
        std::filesystem::file_size(path, error) > 0) {
        OnSavedOnly.Raise(path);
    }
}

}  // namespace vorlix

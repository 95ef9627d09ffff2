/*
 * Wraps the caller's completion so that whatever moment Present answers, the call is queued for a
 * later frame.
 */
#include "platform/services/share/ShareSheet.h"

#include <system_error>
#include <utility>

namespace vorlix {

void ShareSheet::Open(ShareContent content, Completion onComplete) {
    Present(content, [this, onComplete = std::move(onComplete)](const ShareResult& result) {
        if (onComplete) {
            // The result is captured by copy because the reference is only good during this
            // callback, while the posted call runs later.
            mCompletions.Post([onComplete, result] { onComplete(result); });
        }
    });
}

void ScriptedShareSheet::Present(const ShareContent& content, Completion done) {
    // Taking the scripted result also resets it, so it serves one share; an empty status means
    // none was set.
    ShareResult result = std::exchange(mNextResult, ShareResult());
    if (result.status.empty()) {
        bool filesThere = !content.files.empty();
        for (const auto& file : content.files) {
            std::error_code error;
            filesThere = filesThere && std::filesystem::is_regular_file(file, error) &&
                         std::filesystem::file_size(file, error) > 0 && !error;
        }
        result = filesThere ? ShareResult{ShareResult::COMPLETED, APP}
                            : ShareResult{ShareResult::FAILED, ""};
    }
    mShown.push_back({content, result});
    done(result);
}

}  // namespace vorlix

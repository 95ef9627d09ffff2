#include "platform/services/share/ShareSheet.h"

#include <system_error>

namespace vorlix {

ShareResult ScriptedShareSheet::Present(const ShareContent& content) {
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
    return result;
}

}  // namespace vorlix

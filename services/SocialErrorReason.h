#pragma once

namespace vorlix {

// Why a sign-in or a score report failed.
enum class SocialErrorReason { authenticationFailed = 0, reportScoreFailed = 1 };

}  // namespace vorlix

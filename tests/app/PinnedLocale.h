#pragma once

// The game these tests start reads the system's language as a player's would: they run it in
// the C locale whatever the developer's shell says, and name a language where one matters.
#include <cstdlib>

namespace vorlix::testing {

inline const bool LOCALE_PINNED = [] {
    ::setenv("LANG", "C.UTF-8", 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::unsetenv("LC_MESSAGES");
    ::unsetenv("LANGUAGE");
    ::unsetenv("SDL_PREFERRED_LOCALES");
    return true;
}();

}  // namespace vorlix::testing

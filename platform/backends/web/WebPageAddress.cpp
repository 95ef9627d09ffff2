#include "platform/backends/web/WebPageAddress.h"

#include <emscripten.h>

#include "platform/backends/web/TakenText.h"

// clang-format off
EM_JS(char*, VorlixTakePageOption, (const char* name), {
    const key = UTF8ToString(name);
    const address = new URL(window.location.href);
    const value = address.searchParams.get(key);
    if (value === null) return Module.vorlixText("");
    address.searchParams.delete(key);
    history.replaceState(history.state, "", address.href);
    return Module.vorlixText(value);
});
EM_JS(int, VorlixConfirmJoin, (const char* code), {
    return window.confirm("This link joins this device to the account that made the code " +
                          UTF8ToString(code) + ": the game here then plays with that " +
                          "account's progress and scores. Join it?") ? 1 : 0;
});
// clang-format on

namespace vorlix::WebPageAddress {

std::string TakeOption(const char* name) {
    return TakenText(VorlixTakePageOption(name));
}

bool ConfirmJoin(const std::string& code) {
    return VorlixConfirmJoin(code.c_str()) != 0;
}

}  // namespace vorlix::WebPageAddress

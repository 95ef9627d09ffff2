/*
 * Reads and removes options in the page's address and asks a yes-or-no question, through two small
 * scripts whose results come back as a text and a number.
 */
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
// window.confirm holds the page until the player answers, so the choice can be returned directly,
// with no callback.
EM_JS(int, VorlixConfirmJoin, (const char* question), {
    return window.confirm(UTF8ToString(question)) ? 1 : 0;
});
// clang-format on

namespace vorlix::WebPageAddress {

std::string TakeOption(const char* name) {
    return TakenText(VorlixTakePageOption(name));
}

bool ConfirmJoin(const std::string& question) {
    return VorlixConfirmJoin(question.c_str()) != 0;
}

}  // namespace vorlix::WebPageAddress

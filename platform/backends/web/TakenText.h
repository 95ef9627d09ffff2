#pragma once

#include <cstdlib>
#include <string>

namespace vorlix {

// Text the page's script made for the game (with Module.vorlixText, on the wasm heap) as a
// string; the heap copy is freed. Null reads as empty.
inline std::string TakenText(char* text) {
    if (text == nullptr) {
        return {};
    }
    std::string taken(text);
    std::free(text);
    return taken;
}

}  // namespace vorlix

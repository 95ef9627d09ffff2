/*
 * Rewrites type names as the compiler spells them into one common form, and cuts them down to the
 * part after the enclosing namespaces.
 */
#include "platform/engine/TypeName.h"

namespace vorlix::detail {

std::string SpelledAsEverywhere(std::string_view qualified) {
    constexpr std::string_view GCC = "{anonymous}";
    constexpr std::string_view OTHERS = "(anonymous namespace)";
    std::string out;
    out.reserve(qualified.size());
    while (!qualified.empty()) {
        if (qualified.starts_with(GCC)) {
            out += OTHERS;
            qualified.remove_prefix(GCC.size());
        } else {
            out += qualified.front();
            qualified.remove_prefix(1);
        }
    }
    return out;
}

// Only a "::" outside brackets moves the start: "a::Foo<b::Bar>" gives "Foo<b::Bar>", and
// "(anonymous namespace)::Foo" gives "Foo". Without such a "::" the whole name is returned.
std::string WithoutNamespaces(std::string_view qualified) {
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i + 1 < qualified.size(); ++i) {
        char c = qualified[i];
        if (c == '<' || c == '(') {
            ++depth;
        } else if (c == '>' || c == ')') {
            --depth;
        } else if (depth == 0 && c == ':' && qualified[i + 1] == ':') {
            start = i + 2;
            ++i;
        }
    }
    return std::string(qualified.substr(start));
}

}  // namespace vorlix::detail

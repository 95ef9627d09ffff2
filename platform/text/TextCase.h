#pragma once

#include <string>
#include <string_view>

namespace vorlix {

// Case mapping by the rules of a language (Turkish dotted capital I, German sharp s, Greek
// accents), through ICU. `language` is a code such as "tr" or "pt_BR"; empty means the
// language-neutral rules.
class TextCase {
public:
    TextCase() = delete;

    static std::string Upper(std::string_view utf8, std::string_view language = {});
    static std::string Lower(std::string_view utf8, std::string_view language = {});
};

}  // namespace vorlix

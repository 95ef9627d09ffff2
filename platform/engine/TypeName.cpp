#include "platform/engine/TypeName.h"

#include <cxxabi.h>
#include <cstdlib>
#include <memory>

namespace vorlix::detail {

std::string Demangle(const char* mangled) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(mangled);
}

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

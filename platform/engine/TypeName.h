#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace vorlix {

namespace detail {

// The compiler's signature of this function names T: "... RawTypeName() [T = vorlix::Foo]"
// (clang) or "... RawTypeName() [with T = vorlix::Foo; ...]" (gcc). Read at compile time, so
// only the name itself is kept in the program, and no demangler is needed to run it.
template <typename T>
consteval std::string_view RawTypeName() {
    return __PRETTY_FUNCTION__;
}

// The type's name in such a signature: after "T = ", up to the "]" or ";" that ends it.
consteval std::string_view NameInSignature(std::string_view signature) {
    const std::size_t start = signature.find("T = ") + 4;
    int depth = 0;
    std::size_t end = start;
    for (; end < signature.size(); ++end) {
        const char c = signature[end];
        if (c == '<' || c == '(' || c == '[') {
            ++depth;
        } else if ((c == '>' || c == ')' || c == ']') && depth > 0) {
            --depth;
        } else if (depth == 0 && (c == ']' || c == ';')) {
            break;
        }
    }
    return signature.substr(start, end - start);
}

template <typename T>
consteval auto QualifiedNameChars() {
    constexpr std::string_view name = NameInSignature(RawTypeName<T>());
    std::array<char, name.size()> chars{};
    for (std::size_t i = 0; i < name.size(); ++i) {
        chars[i] = name[i];
    }
    return chars;
}

template <typename T>
inline constexpr auto QUALIFIED_NAME = QualifiedNameChars<T>();

// "vorlix::ui::HudView" -> "HudView"; namespaces inside template arguments stay.
std::string WithoutNamespaces(std::string_view qualified);
// gcc's "{anonymous}::" as clang and the demangler write it, "(anonymous namespace)::".
std::string SpelledAsEverywhere(std::string_view qualified);

}  // namespace detail

// The namespace-qualified name of a type, e.g. "vorlix::WaitTimeHelper".
template <typename T>
const std::string& QualifiedTypeName() {
    static const std::string name = detail::SpelledAsEverywhere(
        std::string_view(detail::QUALIFIED_NAME<T>.data(), detail::QUALIFIED_NAME<T>.size()));
    return name;
}

// The name of a type without its namespaces, e.g. "WaitTimeHelper".
template <typename T>
const std::string& TypeName() {
    static const std::string name = detail::WithoutNamespaces(QualifiedTypeName<T>());
    return name;
}

}  // namespace vorlix

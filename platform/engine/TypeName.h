#pragma once

#include <string>
#include <string_view>
#include <typeinfo>

namespace vorlix {

namespace detail {
std::string Demangle(const char* mangled);
// "vorlix::ui::HudView" -> "HudView"; namespaces inside template arguments stay.
std::string WithoutNamespaces(std::string_view qualified);
}  // namespace detail

// The namespace-qualified name of a type, e.g. "vorlix::WaitTimeHelper".
template <typename T>
const std::string& QualifiedTypeName() {
    static const std::string name = detail::Demangle(typeid(T).name());
    return name;
}

// The name of a type without its namespaces, e.g. "WaitTimeHelper".
template <typename T>
const std::string& TypeName() {
    static const std::string name = detail::WithoutNamespaces(QualifiedTypeName<T>());
    return name;
}

}  // namespace vorlix

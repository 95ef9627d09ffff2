#pragma once

#include <utility>

namespace vorlix {

// A member that a copy of its component does not carry over: a template copy starts with a
// default-constructed value. For run-time state such as events and their subscribers,
// caches, or members that cannot be copied at all (std::unique_ptr).
template <typename T>
class Transient : public T {
public:
    using T::T;
    Transient() = default;
    Transient(const Transient&) : T() {}
    Transient(Transient&&) noexcept : T() {}
    Transient& operator=(const Transient&) { return *this; }
    Transient& operator=(Transient&&) noexcept { return *this; }

    T& value() { return *this; }
    const T& value() const { return *this; }
};

}  // namespace vorlix

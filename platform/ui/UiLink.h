#pragma once

namespace vorlix {

// A pointer between UI components of one object that the components set up themselves when
// they are created. A template copy starts unlinked: its own creation links it again.
template <typename T>
class UiLink {
public:
    UiLink() = default;
    UiLink(const UiLink&) {}
    UiLink& operator=(const UiLink&) { return *this; }
    UiLink& operator=(T* target) {
        mTarget = target;
        return *this;
    }

    T* get() const { return mTarget; }
    T* operator->() const { return mTarget; }
    explicit operator bool() const { return mTarget != nullptr; }

private:
    T* mTarget = nullptr;
};

}  // namespace vorlix

/*
 * Wraps the dynamic loader's handle in a move-only owner: Open fills a fresh object, Symbol looks
 * names up through its handle, and Close gives the handle back. A null handle is the closed state,
 * in which lookups give null and closing does nothing; moving from an object leaves it closed.
 */
#include "platform/base/SharedLibrary.h"

#include <dlfcn.h>

#include <utility>

namespace vorlix {

SharedLibrary::~SharedLibrary() {
    Close();
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : mHandle(std::exchange(other.mHandle, nullptr)), mName(std::move(other.mName)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
    if (this != &other) {
        Close();
        mHandle = std::exchange(other.mHandle, nullptr);
        mName = std::move(other.mName);
    }
    return *this;
}

SharedLibrary SharedLibrary::Open(const char* name, std::string& error, As as) {
    SharedLibrary library;
    library.mName = name;
    library.mHandle =
        dlopen(name, as == As::PartOfProgram ? RTLD_LAZY | RTLD_GLOBAL : RTLD_NOW | RTLD_LOCAL);
    if (library.mHandle == nullptr) {
        const char* reason = dlerror();
        error = library.mName + " cannot be opened" +
                (reason != nullptr ? std::string(": ") + reason : std::string());
    }
    return library;
}

bool SharedLibrary::IsLoaded(const char* name) {
    // RTLD_NOLOAD loads nothing, but a hit still adds a reference, which must be given back below
    // or the library could not be unloaded later.
    void* handle = dlopen(name, RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) {
        dlclose(handle);
    }
    return handle != nullptr;
}

void* SharedLibrary::Symbol(const char* symbol) const {
    return mHandle != nullptr ? dlsym(mHandle, symbol) : nullptr;
}

void SharedLibrary::Close() {
    if (mHandle != nullptr) {
        dlclose(mHandle);
        mHandle = nullptr;
    }
}

}  // namespace vorlix

#pragma once

#include <string>

namespace vorlix {

// A shared library opened at run time, for what only some sessions use: its dependency tree
// is loaded (and its start-up code run) by the session that asks, not by every start. Its
// names stay local (unless it is part of the program), so that they stand in for no one
// else's. Closed with the object unless
// kept for the process: a library's threads and exit hooks may outlive whoever opened it.
class SharedLibrary {
public:
    SharedLibrary() = default;
    ~SharedLibrary();
    SharedLibrary(SharedLibrary&& other) noexcept;
    SharedLibrary& operator=(SharedLibrary&& other) noexcept;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // How a library joins the process: as an add-on, its names local and every one of its
    // and its dependencies' references bound at once (a missing one fails the open); or as
    // part of the program (a program split into a launcher and the rest of it), its names
    // everyone's and each library bound as its own build asks, as when linked.
    enum class As { AddOn, PartOfProgram };

    // Opens `name` (a file name as the loader finds it, "libfoo.so.1", or a path); on failure
    // the object is closed and `error` says "NAME cannot be opened: <the loader's reason>".
    static SharedLibrary Open(const char* name, std::string& error, As as = As::AddOn);

    // Whether `name` is loaded in this process already (by anyone), without loading it.
    static bool IsLoaded(const char* name);

    bool isOpen() const { return mHandle != nullptr; }
    const std::string& name() const { return mName; }

    // Points `function` at `symbol`; false, with "NAME has no SYMBOL" in `error`, when the
    // library does not define it.
    template <typename Function>
    bool Find(const char* symbol, Function& function, std::string& error) const {
        function = reinterpret_cast<Function>(Symbol(symbol));
        if (function == nullptr) {
            error = mName + " has no " + symbol;
            return false;
        }
        return true;
    }

    // Leaves the library loaded for the rest of the process.
    void KeepForProcess() { mHandle = nullptr; }

private:
    void* Symbol(const char* symbol) const;
    void Close();

    void* mHandle = nullptr;
    std::string mName;
};

}  // namespace vorlix

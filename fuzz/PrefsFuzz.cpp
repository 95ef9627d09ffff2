// prefs.json as the player's disk may hold it: whatever the store accepts, it writes back in a
// form that opens again to the same values without being moved aside, and a value set from
// the input survives a write and a reopen.
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/storage/PrefsStore.h"

namespace fs = std::filesystem;
using vorlix::PrefsStore;

namespace {

std::size_t FileCount(const fs::path& dir) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) {
        ++count;
    }
    return count;
}

std::string Describe(const PrefsStore::Entries& entries) {
    std::string text;
    for (const auto& [key, value] : entries) {
        text += key + " = " +
                (std::holds_alternative<std::int32_t>(value)
                     ? std::to_string(std::get<std::int32_t>(value))
                     : "\"" + std::get<std::string>(value) + "\"") +
                "\n";
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vorlix::fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path& dir = vorlix::fuzz::ScratchDir();
    const std::string_view input = vorlix::fuzz::AsText(data, size);
    {
        std::ofstream(dir / PrefsStore::FILE_NAME, std::ios::binary)
            .write(input.data(), static_cast<std::streamsize>(input.size()));
    }

    PrefsStore::Entries loaded;
    {
        PrefsStore store(dir);
        VORLIX_FUZZ_CHECK(store.persistent(), "a regular file in a writable folder stays usable");
        loaded = store.entries();
        store.Flush();
    }
    // Whatever was read has been written back (or the file was moved aside and the store
    // started empty): either way the next start reads it cleanly, to the same values.
    const std::size_t files = FileCount(dir);
    {
        PrefsStore again(dir);
        VORLIX_FUZZ_CHECK(again.entries() == loaded,
                          "first:\n" + Describe(loaded) + "again:\n" + Describe(again.entries()));
        VORLIX_FUZZ_CHECK(FileCount(dir) == files, "a file written by the store was refused");

        // The input as a value of its own: what code stores comes back as it was.
        const std::size_t half = input.size() / 2;
        const std::string key(input.substr(0, half));
        const std::string value(input.substr(half));
        again.SetString(key, value);
        again.SetInt(key + ".n", static_cast<std::int32_t>(size) - 1000);
        VORLIX_FUZZ_CHECK(again.Flush(), "the write failed");
        loaded = again.entries();
        if (!vorlix::fuzz::IsUtf8(key) || !vorlix::fuzz::IsUtf8(value)) {
            return 0;  // written with replacement characters, by design
        }
    }
    PrefsStore reopened(dir);
    VORLIX_FUZZ_CHECK(reopened.entries() == loaded,
                      "written:\n" + Describe(loaded) + "read:\n" + Describe(reopened.entries()));
    return 0;
}

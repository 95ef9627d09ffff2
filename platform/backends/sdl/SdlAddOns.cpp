/*
 * Fills tables of function pointers for the SDL sound and picture add-ons, either from a library
 * opened at run time or, under Emscripten, from functions linked in. Each Get goes through Once,
 * which calls that type's Open a single time and remembers the outcome. On the desktop Open relies
 * on OpenAddOn to load the library, look up the functions and check the version. A table is handed
 * out only when complete.
 */
#include "platform/backends/sdl/SdlAddOns.h"

#include <mutex>

#include "platform/base/Log.h"
#if !defined(__EMSCRIPTEN__)
#include "platform/base/SharedLibrary.h"
#endif

namespace vorlix {
namespace {

std::string VersionText(const SDL_version& version) {
    return std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
           std::to_string(version.patch);
}

#if !defined(__EMSCRIPTEN__)
// Opens `name`, an SDL 2 add-on called `what` whose version `linkedVersion` reports, no older
// than 2.`minMinor`; `find` then points the add-on's functions into it, false when one is
// missing. On success the library stays loaded for the process and `version` is set.
template <typename Find>
bool OpenAddOn(const char* name, const char* what, const char* linkedVersion, int minMinor,
               std::string& version, std::string& error, Find find) {
    SharedLibrary library = SharedLibrary::Open(name, error);
    if (!library.isOpen()) {
        return false;
    }
    const SDL_version* (*linked)() = nullptr;
    std::string missing;
    // The version function is looked up first, and `find` is not run when it is absent. A file
    // that is some other library is thus turned away before anything in it is called.
    if (!library.Find(linkedVersion, linked, missing) || !find(library, missing)) {
        error = std::string(name) + " is not usable (is it " + what + "?): " + missing;
        return false;
    }
    const SDL_version* found = linked();
    // With a minimum of 6, 2.5.9 and 3.0.0 are refused while 2.6.0 and 2.8.1 pass; the patch
    // number is not compared.
    if (found == nullptr || found->major != 2 || found->minor < minMinor) {
        error = std::string(name) + " is " + what + " " +
                (found ? VersionText(*found) : std::string("of no known version")) +
                ", not the 2." + std::to_string(minMinor) + " or later 2.x the game needs";
        return false;
    }
    version = VersionText(*found);
    // Done only after every check, so a refused library is not kept. The pointers `find` stored
    // outlive the local `library`, so they depend on this call.
    library.KeepForProcess();
    return true;
}
#endif

// Opens `T` once for the process, saying in the log once why it could not.
template <typename T>
const T* Once(std::string& error, const char* without) {
    // These statics exist once per `T`, so mixer and image load independently. Threads that arrive
    // during the first call wait for it; afterwards `library` and `why` are only read. A failure
    // is remembered as well, so there is no second attempt.
    static std::once_flag opened;
    static std::unique_ptr<T> library;
    static std::string why;
    std::call_once(opened, [without] {
        library = T::Open(T::LIBRARY, why);
        if (!library) {
            Log::Warning(std::string(without) + ": " + why);
        }
    });
    // Each caller gets the reason, although the log has it once. On success `error` is left as it
    // was.
    if (!library) {
        error = why;
    }
    // The static keeps ownership; callers must not delete the pointer.
    return library.get();
}

}  // namespace

std::unique_ptr<SdlMixerLibrary> SdlMixerLibrary::Open(const char* library, std::string& error) {
    auto mixer = std::make_unique<SdlMixerLibrary>();
#if defined(__EMSCRIPTEN__)
    (void)library;
    (void)error;
    // Taking the addresses of linked functions cannot fail, so this branch never returns nullptr.
    mixer->openAudio = &Mix_OpenAudio;
    mixer->closeAudio = &Mix_CloseAudio;
    mixer->querySpec = &Mix_QuerySpec;
    mixer->allocateChannels = &Mix_AllocateChannels;
    mixer->masterVolume = &Mix_MasterVolume;
    mixer->quickLoadRaw = &Mix_QuickLoad_RAW;
    mixer->freeChunk = &Mix_FreeChunk;
    mixer->playChannelTimed = &Mix_PlayChannelTimed;
    mixer->haltChannel = &Mix_HaltChannel;
    mixer->version = VersionText(*Mix_Linked_Version());
#else
    SdlMixerLibrary& m = *mixer;
    const bool opened = OpenAddOn(
        library, "SDL2_mixer", "Mix_Linked_Version", MIN_MINOR, m.version, error,
        [&m](const SharedLibrary& l, std::string& missing) {
            // The chain stops at the first function not found, which fails the whole open. Names
            // are plain strings that the compiler cannot match to the pointer types, so a new
            // entry needs the exact signature in the struct, a line here and an assignment in the
            // branch above.
            return l.Find("Mix_OpenAudio", m.openAudio, missing) &&
                   l.Find("Mix_CloseAudio", m.closeAudio, missing) &&
                   l.Find("Mix_QuerySpec", m.querySpec, missing) &&
                   l.Find("Mix_AllocateChannels", m.allocateChannels, missing) &&
                   l.Find("Mix_MasterVolume", m.masterVolume, missing) &&
                   l.Find("Mix_QuickLoad_RAW", m.quickLoadRaw, missing) &&
                   l.Find("Mix_FreeChunk", m.freeChunk, missing) &&
                   l.Find("Mix_PlayChannelTimed", m.playChannelTimed, missing) &&
                   l.Find("Mix_HaltChannel", m.haltChannel, missing);
        });
    if (!opened) {
        // The partly filled table is destroyed here, so no caller meets a null function pointer.
        return nullptr;
    }
#endif
    return mixer;
}

const SdlMixerLibrary* SdlMixerLibrary::Get(std::string& error) {
    return Once<SdlMixerLibrary>(error, "Sound off this session");
}

std::unique_ptr<SdlImageLibrary> SdlImageLibrary::Open(const char* library, std::string& error) {
    auto image = std::make_unique<SdlImageLibrary>();
#if defined(__EMSCRIPTEN__)
    (void)library;
    (void)error;
    image->load = &IMG_Load;
    image->version = VersionText(*IMG_Linked_Version());
#else
    SdlImageLibrary& m = *image;
    // Same steps as for the mixer, with one function to find. MIN_MINOR is 0 here, so any 2.x
    // version is accepted.
    const bool opened = OpenAddOn(library, "SDL2_image", "IMG_Linked_Version", MIN_MINOR,
                                  m.version, error,
                                  [&m](const SharedLibrary& l, std::string& missing) {
                                      return l.Find("IMG_Load", m.load, missing);
                                  });
    if (!opened) {
        return nullptr;
    }
#endif
    return image;
}

const SdlImageLibrary* SdlImageLibrary::Get(std::string& error) {
    return Once<SdlImageLibrary>(error, "No pictures read this session");
}

}  // namespace vorlix

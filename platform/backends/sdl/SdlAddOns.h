#pragma once

#include <SDL_image.h>
#include <SDL_mixer.h>

#include <memory>
#include <string>

namespace vorlix {

// SDL add-on libraries that only some sessions use, with the functions of them the game
// calls. On the desktop each is opened from the installed library when first wanted: their
// decoders (MIDI, trackers, FLAC, JPEG, TIFF, WebP...) and the sound servers' clients are
// dozens of libraries whose loading and start-up code every start, `--version` included,
// would otherwise pay. A page links them and points at them.
//
// Get opens a library once for the process and keeps it (its dependencies' threads and exit
// hooks cannot all be unloaded); nullptr when it is missing or unusable, with why in `error`.
// Open opens one afresh and checks its version: for tests, and for Get.

struct SdlMixerLibrary {
    static constexpr const char* LIBRARY = "libSDL2_mixer-2.0.so.0";
    static constexpr int MIN_MINOR = 6;  // Mix_MasterVolume came with 2.6

    static const SdlMixerLibrary* Get(std::string& error);
    static std::unique_ptr<SdlMixerLibrary> Open(const char* library, std::string& error);

    int (*openAudio)(int frequency, Uint16 format, int channels, int chunkSize) = nullptr;
    void (*closeAudio)() = nullptr;
    int (*querySpec)(int* frequency, Uint16* format, int* channels) = nullptr;
    int (*allocateChannels)(int count) = nullptr;
    int (*masterVolume)(int volume) = nullptr;
    Mix_Chunk* (*quickLoadRaw)(Uint8* memory, Uint32 length) = nullptr;
    void (*freeChunk)(Mix_Chunk* chunk) = nullptr;
    int (*playChannelTimed)(int channel, Mix_Chunk* chunk, int loops, int ticks) = nullptr;
    int (*haltChannel)(int channel) = nullptr;
    std::string version;  // as "2.6.2"
};

// Reading a picture back (the game writes its own): never needed to start.
struct SdlImageLibrary {
    static constexpr const char* LIBRARY = "libSDL2_image-2.0.so.0";
    static constexpr int MIN_MINOR = 0;

    static const SdlImageLibrary* Get(std::string& error);
    static std::unique_ptr<SdlImageLibrary> Open(const char* library, std::string& error);

    SDL_Surface* (*load)(const char* file) = nullptr;
    std::string version;
};

}  // namespace vorlix

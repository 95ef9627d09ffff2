#include "platform/backends/sdl/SdlAudio.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/base/Log.h"

namespace vorlix {
namespace {

// Where there is no sound card libasound prints its own errors on standard error before SDL
// reports the failure, which the game logs in one line. Its error hook is set, through the
// same library SDL loads, to one that says nothing.
[[maybe_unused]] void SayNothing(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsa() {
#if !defined(__EMSCRIPTEN__)  // a page has no ALSA and cannot load libraries
    using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetErrorHandler = int (*)(ErrorHandler);
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (alsa == nullptr) {
        return;
    }
    // Kept loaded: the hook lives in the library.
    if (auto set = reinterpret_cast<SetErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) {
        set(&SayNothing);
    }
#endif
}

}  // namespace

SdlAudio::SdlAudio() {
    QuietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Info(std::string("Sound off: no audio device (") + SDL_GetError() + ")");
        return;
    }
    mSubsystem = true;
    if (Mix_OpenAudio(48000, AUDIO_S16SYS, 2, 1024) != 0) {
        Log::Info(std::string("Sound off: no audio device (") + Mix_GetError() + ")");
        return;
    }
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    Mix_QuerySpec(&frequency, &format, &channels);
    mRate = frequency;
    mFormat = format;
    mChannels = channels;
    mOpen = true;
    Mix_AllocateChannels(VOICES);
    Mix_MasterVolume(MIX_MAX_VOLUME);
}

SdlAudio::~SdlAudio() {
    if (mOpen) {
        Mix_HaltChannel(-1);
    }
    for (auto& sound : mSounds) {
        if (sound->chunk) {
            Mix_FreeChunk(sound->chunk);
        }
    }
    if (mOpen) {
        Mix_CloseAudio();
    }
    if (mSubsystem) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

ClipId SdlAudio::Load(const AudioClip& clip) {
    if (clip.empty()) {
        return NO_CLIP;
    }
    auto sound = std::make_unique<Sound>();
    if (mOpen) {
        SDL_AudioCVT cvt;
        const int converting = SDL_BuildAudioCVT(&cvt, AUDIO_F32SYS, 1, clip.sampleRate, mFormat,
                                                 static_cast<Uint8>(mChannels), mRate);
        const int bytes = static_cast<int>(clip.samples.size() * sizeof(float));
        if (converting < 0) {
            Log::Error(std::string("Sound: cannot convert a clip: ") + SDL_GetError());
        } else {
            sound->data.resize(static_cast<std::size_t>(bytes) *
                               static_cast<std::size_t>(std::max(1, cvt.len_mult)));
            std::memcpy(sound->data.data(), clip.samples.data(), static_cast<std::size_t>(bytes));
            int length = bytes;
            if (converting > 0) {
                cvt.buf = sound->data.data();
                cvt.len = bytes;
                if (SDL_ConvertAudio(&cvt) != 0) {
                    Log::Error(std::string("Sound: cannot convert a clip: ") + SDL_GetError());
                    length = 0;
                } else {
                    length = cvt.len_cvt;
                }
            }
            if (length > 0) {
                sound->data.resize(static_cast<std::size_t>(length));
                sound->chunk =
                    Mix_QuickLoad_RAW(sound->data.data(), static_cast<Uint32>(sound->data.size()));
            }
        }
    }
    mSounds.push_back(std::move(sound));
    return static_cast<ClipId>(mSounds.size()) - 1;
}

void SdlAudio::Play(ClipId clip) {
    if (!mOpen || clip < 0 || clip >= static_cast<ClipId>(mSounds.size())) {
        return;
    }
    if (Mix_Chunk* chunk = mSounds[static_cast<std::size_t>(clip)]->chunk) {
        Mix_PlayChannel(-1, chunk, 0);
    }
}

void SdlAudio::SetMasterVolume(float volume) {
    mVolume = std::clamp(volume, 0.0f, 1.0f);
    if (mOpen) {
        Mix_MasterVolume(static_cast<int>(std::lround(mVolume * MIX_MAX_VOLUME)));
    }
}

}  // namespace vorlix

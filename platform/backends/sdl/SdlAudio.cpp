#include "platform/backends/sdl/SdlAudio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/base/Log.h"
#include "platform/base/SharedLibrary.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>

// The page runs its audio context only while a sound lasts (pre.js): this wakes it.
// clang-format off
EM_JS(void, VorlixSoundPlays, (double milliseconds), {
    if (Module.vorlixSoundPlays) Module.vorlixSoundPlays(milliseconds);
});
// clang-format on
#endif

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
    std::string unused;
    SharedLibrary alsa = SharedLibrary::Open("libasound.so.2", unused);
    SetErrorHandler set = nullptr;
    if (alsa.Find("snd_lib_error_set_handler", set, unused)) {
        set(&SayNothing);
        alsa.KeepForProcess();  // the hook lives in the library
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
    // A driver that finds no device at all (no sound card) is known before the mixer loads.
    if (SDL_GetNumAudioDevices(0) == 0) {
        Log::Info("Sound off: no audio device");
        Stop();
        return;
    }
    std::string error;
    const SdlMixerLibrary* mixer = SdlMixerLibrary::Get(error);
    if (mixer == nullptr) {  // said in the log when it was opened
        Stop();
        return;
    }
    if (mixer->openAudio(48000, AUDIO_S16SYS, 2, 1024) != 0) {
        Log::Info(std::string("Sound off: no audio device (") + SDL_GetError() + ")");
        Stop();
        return;
    }
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    mixer->querySpec(&frequency, &format, &channels);
    mRate = frequency;
    mFormat = format;
    mChannels = channels;
    mMixer = mixer;
    mOpen = true;
    mMixer->allocateChannels(VOICES);
    mMixer->masterVolume(MIX_MAX_VOLUME);
}

void SdlAudio::Stop() {
    if (mOpen) {
        mMixer->haltChannel(-1);
    }
    for (auto& sound : mSounds) {
        if (sound->chunk) {
            mMixer->freeChunk(sound->chunk);
            sound->chunk = nullptr;
        }
    }
    if (mOpen) {
        mMixer->closeAudio();
        mOpen = false;
    }
    // Without a device the subsystem would keep its hotplug thread busy all session.
    if (mSubsystem) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        mSubsystem = false;
    }
}

SdlAudio::~SdlAudio() {
    Stop();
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
                    mMixer->quickLoadRaw(sound->data.data(), static_cast<Uint32>(sound->data.size()));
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
        mMixer->playChannelTimed(-1, chunk, 0, -1);
#if defined(__EMSCRIPTEN__)
        const int frameBytes = mChannels * static_cast<int>(SDL_AUDIO_BITSIZE(mFormat) / 8);
        VorlixSoundPlays(frameBytes > 0 && mRate > 0
                             ? 1000.0 * chunk->alen / (static_cast<double>(frameBytes) * mRate)
                             : 0.0);
#endif
    }
}

void SdlAudio::SetMasterVolume(float volume) {
    mVolume = std::clamp(volume, 0.0f, 1.0f);
    if (mOpen) {
        mMixer->masterVolume(static_cast<int>(std::lround(mVolume * MIX_MAX_VOLUME)));
    }
}

}  // namespace vorlix

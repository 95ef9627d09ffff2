// The SDL add-ons opened at run time: the installed ones checked and usable, a missing or
// wrong one refused with its reason, and each opened only by what needs it.
#include "platform/backends/sdl/SdlAddOns.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/backends/sdl/SdlAudio.h"
#include "platform/backends/sdl/SdlPng.h"
#include "platform/base/SharedLibrary.h"

namespace vorlix {
namespace {

// The second call for each library must return the same pointer, so a library is opened once and
// then shared, not opened again for each caller.
TEST(SdlAddOnsTest, OpensTheInstalledAddOnsOnce) {
    std::string error;
    const SdlMixerLibrary* mixer = SdlMixerLibrary::Get(error);
    ASSERT_NE(mixer, nullptr) << error;
    EXPECT_EQ(SdlMixerLibrary::Get(error), mixer);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // "2.6.3" gives 0, while "12.0" gives npos.
    EXPECT_EQ(mixer->version.rfind("2.", 0), 0u) << mixer->version;
    const SdlImageLibrary* image = SdlImageLibrary::Get(error);
    ASSERT_NE(image, nullptr) << error;
    EXPECT_EQ(SdlImageLibrary::Get(error), image);
    EXPECT_EQ(image->version.rfind("2.", 0), 0u) << image->version;
}

TEST(SdlAddOnsTest, RefusesAMissingOrWrongLibraryWithItsReason) {
    struct Case {
        bool mixer;
        const char* library;
        const char* reason;
    };
    // Each add-on fails at two different stages. A name that does not exist stops at opening. The
    // C maths library opens but lacks the version function, so it stops at the symbol lookup. Both
    // the library name and the reason must appear in the error text.
    for (const Case& test :
         {Case{true, "libvorlix-no-such-mixer.so.0", "cannot be opened"},
          Case{true, "libm.so.6", "has no Mix_Linked_Version"},
          Case{false, "libvorlix-no-such-image.so.0", "cannot be opened"},
          Case{false, "libm.so.6", "has no IMG_Linked_Version"}}) {
        SCOPED_TRACE(test.library);
        std::string error;
        // The two Open calls return pointers to different types, so each arm is compared with null
        // before the results meet in one bool.
        const bool opened = test.mixer ? SdlMixerLibrary::Open(test.library, error) != nullptr
                                       : SdlImageLibrary::Open(test.library, error) != nullptr;
        EXPECT_FALSE(opened);
        EXPECT_NE(error.find(test.library), std::string::npos) << error;
        EXPECT_NE(error.find(test.reason), std::string::npos) << error;
    }
}

// Each test runs in a process of its own (CTest), so nothing else has opened them here.
TEST(SdlAddOnsTest, OnlyASoundDeviceOpensTheMixerAndOnlyAPictureTheImageLibrary) {
    // These two are assertions because every later check reads the loaded state; a library already
    // present at the start would make those checks meaningless.
    ASSERT_FALSE(SharedLibrary::IsLoaded(SdlMixerLibrary::LIBRARY))
        << "the test program links the mixer itself";
    ASSERT_FALSE(SharedLibrary::IsLoaded(SdlImageLibrary::LIBRARY))
        << "the test program links SDL2_image itself";
    // With an unknown driver no sound device can open, and the mixer must stay unloaded.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    { SdlAudio silent; }
    EXPECT_FALSE(SharedLibrary::IsLoaded(SdlMixerLibrary::LIBRARY));

    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    const std::string sound = (folder / ("vorlix_addons_" + std::to_string(getpid()) + ".raw"));
    // SDL's disk driver writes the sound to a file, so a device opens on a machine without a sound
    // card. The process id in the file name keeps tests running in parallel apart.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", sound.c_str(), 1);
    {
        SdlAudio audio;
        EXPECT_TRUE(audio.available());
    }
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    std::remove(sound.c_str());
    // Checked after the audio object is gone: the mixer library stays loaded beyond the object
    // that needed it.
    EXPECT_TRUE(SharedLibrary::IsLoaded(SdlMixerLibrary::LIBRARY));
    EXPECT_FALSE(SharedLibrary::IsLoaded(SdlImageLibrary::LIBRARY));

    Bitmap pixels;
    pixels.Reset(4, 3, 3);
    const std::string picture = (folder / ("vorlix_addons_" + std::to_string(getpid()) + ".png"));
    // The game writes its pictures itself; only reading one back needs SDL2_image.
    ASSERT_TRUE(SdlPng::Save(pixels, picture));
    EXPECT_FALSE(SharedLibrary::IsLoaded(SdlImageLibrary::LIBRARY));
    Bitmap reread;
    EXPECT_TRUE(SdlPng::Load(picture, reread));
    EXPECT_TRUE(SharedLibrary::IsLoaded(SdlImageLibrary::LIBRARY));
    EXPECT_EQ(reread.width(), 4);
    EXPECT_EQ(reread.height(), 3);
    std::remove(picture.c_str());
}

}  // namespace
}  // namespace vorlix

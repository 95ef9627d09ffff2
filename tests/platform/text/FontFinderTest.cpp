#include "platform/text/FontFinder.h"

#include <gtest/gtest.h>

#include "platform/base/SharedLibrary.h"

namespace vorlix {
namespace {

// Each test runs in a process of its own (CTest): nothing else has searched for a font here.
TEST(FontFinderTest, FontconfigIsOpenedByTheFirstSearchAndFindsAFaceThatDrawsTheSample) {
    constexpr const char* FONTCONFIG = "libfontconfig.so.1";
    ASSERT_FALSE(SharedLibrary::IsLoaded(FONTCONFIG)) << "the test program links fontconfig";
    const std::optional<FontFile> latin = FontFinder::Find("", "", 400, 'a');
    ASSERT_TRUE(latin.has_value()) << "no installed face draws 'a' (install fonts-dejavu-core)";
    EXPECT_FALSE(latin->path.empty());
    EXPECT_TRUE(SharedLibrary::IsLoaded(FONTCONFIG));
    // A character no face draws finds nothing rather than a face that shows a box.
    EXPECT_FALSE(FontFinder::Find("", "", 400, 0x10FFFD).has_value());
}

}  // namespace
}  // namespace vorlix

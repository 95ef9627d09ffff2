/*
 * Checks the random choice of a clip from an audio group: an even spread over the clips, and a
 * null clip with one warning when the group is empty.
 */
#include "services/AudioGroup.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "platform/base/Log.h"

namespace vorlix {
namespace {

SoundClip Clip(int samples) {
    auto clip = std::make_shared<AudioClip>();
    clip->samples.assign(static_cast<std::size_t>(samples), 0.1f);
    return clip;
}

TEST(AudioGroupTest, GetRandomReachesEveryClipEvenly) {
    AudioGroup group{{Clip(1), Clip(2), Clip(3)}};
    std::map<const AudioClip*, int> seen;
    for (int i = 0; i < 3000; ++i) {
        ++seen[group.GetRandom().get()];
    }
    ASSERT_EQ(seen.size(), 3u);
    for (const auto& [clip, count] : seen) {
        // An even choice gives each clip about 1000 of the 3000 draws; 800 leaves room for chance.
        EXPECT_GT(count, 800) << "clip of " << clip->samples.size() << " samples";
    }
}

TEST(AudioGroupTest, AnEmptyGroupGivesNoClipAndSaysSo) {
    LogCapture log;
    EXPECT_EQ(AudioGroup{}.GetRandom(), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
}

}  // namespace
}  // namespace vorlix

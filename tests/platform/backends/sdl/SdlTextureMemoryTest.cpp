#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>

#include "platform/backends/sdl/SdlFonts.h"
#include "platform/backends/sdl/SdlRenderer.h"

namespace vorlix {
namespace {

const Color BACKGROUND = Color::Hex(0x203040);

// What a frame draws, read back.
Bitmap Draw(SdlRenderer& renderer, const DrawList& list) {
    renderer.DrawFrame(list);
    Bitmap pixels;
    EXPECT_TRUE(renderer.ReadPixels(pixels));
    renderer.EndFrame();
    return pixels;
}

// A frame of one sprite.
Bitmap Draw(SdlRenderer& renderer, Sprite sprite, float size, const Color& color) {
    DrawList list;
    list.SetClearColor(BACKGROUND);
    list.AddSprite(sprite, {10.0f, 10.0f, size, size}, color);
    return Draw(renderer, list);
}

bool SamePixels(const Bitmap& a, const Bitmap& b) {
    return a.width() == b.width() && a.height() == b.height() &&
           std::memcmp(a.data(), b.data(), static_cast<std::size_t>(a.width()) * a.height() * 3) ==
               0;
}

TEST(SdlTextureMemoryTest, ASpriteScaledThroughAnAnimationMakesNoTexturePerStep) {
    auto renderer = SdlRenderer::Offscreen(400, 400);
    ASSERT_NE(renderer, nullptr);
    Draw(*renderer, Sprite::TeleportRing, 300.0f, Color::White());
    Draw(*renderer, Sprite::TeleportRing, 300.0f, Color::White());
    const std::size_t atRest = renderer->stats().textureBytes;
    // A card shrinking as it leaves: every frame a new size.
    for (int frame = 0; frame < 60; ++frame) {
        Draw(*renderer, Sprite::TeleportRing, 299.0f - frame, Color::White());
    }
    const SdlRenderer::Stats& stats = renderer->stats();
    EXPECT_EQ(stats.stretchedTextures, 0);
    EXPECT_GE(stats.scratchStretches, 50);
    // The buckets the sizes fall in, and one scratch texture the size of the sprite.
    EXPECT_LT(stats.textureBytes - atRest, std::size_t{300 * 300 * 4 * 3});
}

TEST(SdlTextureMemoryTest, AStretchDrawnFromScratchIsTheOneAKeptTextureDraws) {
    // The first time a size is asked for it comes from the scratch texture; when it comes
    // round again (a pulse), from a texture of its own. Both must draw the same pixels.
    auto once = SdlRenderer::Offscreen(300, 300);
    auto again = SdlRenderer::Offscreen(300, 300);
    ASSERT_NE(once, nullptr);
    ASSERT_NE(again, nullptr);
    // White: a tint seen for the first time would be modulated instead, on either renderer.
    const Color tint = Color::White();
    const Bitmap fromScratch = Draw(*once, Sprite::Cell, 203.0f, tint);
    EXPECT_EQ(once->stats().scratchStretches, 1);
    Draw(*again, Sprite::Cell, 203.0f, tint);
    Draw(*again, Sprite::Cell, 207.0f, tint);
    const Bitmap fromKept = Draw(*again, Sprite::Cell, 203.0f, tint);
    EXPECT_EQ(again->stats().stretchedTextures, 1) << "a size that comes round is kept";
    EXPECT_TRUE(SamePixels(fromScratch, fromKept));
    // Two scaled sprites on one frame take a scratch texture each.
    DrawList two;
    two.SetClearColor(BACKGROUND);
    two.AddSprite(Sprite::Cell, {10.0f, 10.0f, 101.0f, 101.0f}, Color::Hex(0x5B4BDB));
    two.AddSprite(Sprite::Cell, {150.0f, 150.0f, 97.0f, 97.0f}, Color::White());
    const Bitmap both = Draw(*once, two);
    ASSERT_FALSE(both.empty());
    const std::uint8_t* first = both.At(60, 60);
    const std::uint8_t* second = both.At(198, 198);
    EXPECT_EQ(first[0], 0x5B);
    EXPECT_EQ(first[2], 0xDB);
    EXPECT_EQ(second[0], 255);
    EXPECT_EQ(second[2], 255);
}

TEST(SdlTextureMemoryTest, ATextureLetGoOfServesTheNextSizesAndDrawsAsANewOne) {
    auto reusing = SdlRenderer::Offscreen(300, 300);
    auto fresh = SdlRenderer::Offscreen(300, 300);
    ASSERT_NE(reusing, nullptr);
    ASSERT_NE(fresh, nullptr);
    // One level's sprites, then none for long enough that their textures are let go of.
    Draw(*reusing, Sprite::Block, 150.0f, Color::Hex(0x4FD1C5));
    Draw(*reusing, Sprite::TeleportRing, 96.0f, Color::White());
    DrawList empty;
    empty.SetClearColor(BACKGROUND);
    for (std::uint64_t frame = 0; frame < SdlTextureCache::EVICT_AFTER_FRAMES + 61; ++frame) {
        reusing->DrawFrame(empty);
        reusing->EndFrame();
    }
    // The next level's, a little smaller and in another colour: drawn 1:1 and stretched
    // from textures larger than they are, as from textures of their own.
    const Color tint = Color::Hex(0xF6AD55);
    for (const float size : {141.0f, 137.0f, 91.0f}) {
        SCOPED_TRACE(size);
        for (int frame = 0; frame < 2; ++frame) {
            EXPECT_TRUE(SamePixels(Draw(*reusing, Sprite::Block, size, tint),
                                   Draw(*fresh, Sprite::Block, size, tint)));
        }
    }
    EXPECT_GE(reusing->stats().reusedTextures, 2);
    EXPECT_EQ(fresh->stats().reusedTextures, 0);
}

TEST(SdlTextureMemoryTest, ALargeSpriteIsDrawnAgainForANewTintAndFreedSoonAfterItsLastUse) {
    auto renderer = SdlRenderer::Offscreen(700, 700);
    ASSERT_NE(renderer, nullptr);
    constexpr float LARGE = 600.0f;  // over MAX_KEPT_BITMAP_PIXELS
    static_assert(LARGE * LARGE > SdlTextureCache::MAX_KEPT_BITMAP_PIXELS);
    Draw(*renderer, Sprite::Cell, LARGE, Color::White());
    Draw(*renderer, Sprite::Cell, LARGE, Color::White());
    const int rasterised = renderer->stats().spritesRasterized;
    Draw(*renderer, Sprite::Cell, LARGE, Color::Hex(0xFF0000));
    const Bitmap red = Draw(*renderer, Sprite::Cell, LARGE, Color::Hex(0xFF0000));
    EXPECT_EQ(renderer->stats().spritesRasterized, rasterised + 1)
        << "its bitmap was not kept: the new tint draws the shape again";
    const std::uint8_t* centre = red.At(310, 310);
    EXPECT_EQ(centre[0], 255);
    EXPECT_EQ(centre[1], 0);

    // A small sprite goes on being drawn; the large one is gone from the screen.
    const std::size_t withLarge = renderer->stats().textureBytes;
    for (std::uint64_t frame = 0; frame < SdlTextureCache::LARGE_EVICT_AFTER_FRAMES + 61; ++frame) {
        Draw(*renderer, Sprite::Cell, 40.0f, Color::White());
    }
    const std::size_t large = static_cast<std::size_t>(LARGE * LARGE * 4);
    EXPECT_LE(renderer->stats().textureBytes + 2 * large, withLarge + 40 * 40 * 4 * 4)
        << "both tints of the large sprite are freed well before EVICT_AFTER_FRAMES";
}

TEST(SdlTextureMemoryTest, ATintOfASizeDrawnInWhiteIsTintedFromTheWhiteTexture) {
    // The block's grey and gloss tell the colour channels apart.
    auto fromWhite = SdlRenderer::Offscreen(200, 200);
    auto fresh = SdlRenderer::Offscreen(200, 200);
    ASSERT_NE(fromWhite, nullptr);
    ASSERT_NE(fresh, nullptr);
    const Color tint = Color::Hex(0x3FA7E9);
    Draw(*fromWhite, Sprite::Block, 120.0f, Color::White());
    Draw(*fromWhite, Sprite::Block, 120.0f, Color::White());
    const int rasterised = fromWhite->stats().spritesRasterized;
    // The new colour's first frame is modulated from white on the one and drawn from a
    // bucket on the other, which has not seen the size; its texture comes on the next.
    Draw(*fromWhite, Sprite::Block, 120.0f, tint);
    Draw(*fresh, Sprite::Block, 120.0f, tint);
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_TRUE(SamePixels(Draw(*fromWhite, Sprite::Block, 120.0f, tint),
                               Draw(*fresh, Sprite::Block, 120.0f, tint)));
    }
    EXPECT_EQ(fromWhite->stats().spritesRasterized, rasterised) << "the shape is not drawn again";
}

TEST(SdlTextureMemoryTest, ALargeSpriteAtANewSizeTakesTheTextureOneBeforeLetGoOf) {
    // A board's background at each level's size, made ahead as a fold does and drawn while
    // the level is on screen.
    auto levels = SdlRenderer::Offscreen(700, 700);
    auto fresh = SdlRenderer::Offscreen(700, 700);
    ASSERT_NE(levels, nullptr);
    ASSERT_NE(fresh, nullptr);
    const auto background = [](float width, float height) {
        DrawList list;
        list.SetClearColor(BACKGROUND);
        list.AddSprite(Sprite::Cell, {30.0f, 20.0f, width, height}, Color::Hex(0x2E3A6B));
        return list;
    };
    const auto play = [&](SdlRenderer& renderer, float width, float height) {
        const DrawList list = background(width, height);
        renderer.Prepare(list);
        Bitmap last;
        for (std::uint64_t frame = 0; frame < SdlTextureCache::LARGE_SOON_FRAMES + 10; ++frame) {
            last = Draw(renderer, list);
        }
        return last;
    };
    play(*levels, 500.0f, 560.0f);
    play(*levels, 520.0f, 540.0f);  // made at the largest sides asked: 520 x 560
    const int made = levels->stats().spriteTextures;
    const int reused = levels->stats().reusedTextures;
    for (const auto& [width, height] : {std::pair{480.0f, 550.0f}, std::pair{515.0f, 555.0f}}) {
        SCOPED_TRACE(width);
        EXPECT_TRUE(SamePixels(play(*levels, width, height), play(*fresh, width, height)));
    }
    EXPECT_EQ(levels->stats().spriteTextures - made, 2);
    EXPECT_EQ(levels->stats().reusedTextures - reused, 2) << "each took one let go of";
}

TEST(SdlTextureMemoryTest, AScreenGoneForGoodIsFreedAfterTheFrameThatNoLongerDrawsIt) {
    auto renderer = SdlRenderer::Offscreen(700, 700);
    ASSERT_NE(renderer, nullptr);
    const auto frame = [&](bool withCard) {
        DrawList list;
        list.SetClearColor(BACKGROUND);
        if (withCard) {
            list.AddSprite(Sprite::Cell, {10.0f, 10.0f, 600.0f, 600.0f}, Color::White());
            list.AddSprite(Sprite::Cell, {20.0f, 20.0f, 577.0f, 577.0f}, Color::Hex(0x5B4BDB));
        }
        list.AddSprite(Sprite::Block, {640.0f, 640.0f, 40.0f, 40.0f}, Color::White());
        return Draw(*renderer, list);
    };
    frame(true);
    const Bitmap withCard = frame(true);
    const std::size_t small = std::size_t{40 * 40 * 4};
    ASSERT_GT(renderer->stats().textureBytes, 2 * 577 * 577 * 4);
    renderer->ReleaseUnused();  // asked after a frame: the one after next is what is kept
    frame(false);
    frame(false);
    EXPECT_GT(renderer->stats().textureBytes, 2 * 577 * 577 * 4) << "not before that frame";
    frame(false);
    EXPECT_LE(renderer->stats().textureBytes, 2 * small) << "only what that frame drew is kept";
    frame(true);
    EXPECT_TRUE(SamePixels(frame(true), withCard)) << "and what comes back is drawn as before";
}

TEST(SdlTextureMemoryTest, ALargeTileInMotionIsDrawnAtItsOwnSizeInRoomMadeAhead) {
    // A card shrinking away, faded: every frame it is drawn as a tile made at that frame's
    // size is, from one scratch texture made ahead of the motion, and no bitmap of another
    // size is made for it.
    auto moving = SdlRenderer::Offscreen(700, 700);
    auto fresh = SdlRenderer::Offscreen(700, 700);
    ASSERT_NE(moving, nullptr);
    ASSERT_NE(fresh, nullptr);
    const Color faded = Color::Hex(0xFFFFFF).WithAlpha(0.8f);
    const auto card = [&](float width, float height) {
        DrawList list;
        list.SetClearColor(BACKGROUND);
        list.AddSprite(Sprite::Cell, {20.0f, 10.0f, width, height}, faded);
        return list;
    };
    moving->ExpectSteadyFrame();
    Draw(*moving, card(600.0f, 660.0f));
    moving->ExpectMotionFromPrepared();
    moving->Prepare(card(560.0f, 620.0f));
    const std::size_t ahead = moving->stats().textureBytes;
    for (int frame = 0; frame < 30; ++frame) {
        const float width = 599.0f - 1.5f * static_cast<float>(frame);
        const float height = 659.0f - 1.5f * static_cast<float>(frame);
        SCOPED_TRACE(width);
        const Bitmap drawn = Draw(*moving, card(width, height));
        if (frame % 10 == 0) {
            Draw(*fresh, card(width, height));
            EXPECT_TRUE(SamePixels(drawn, Draw(*fresh, card(width, height))));
        }
    }
    EXPECT_EQ(moving->stats().textureBytes, ahead) << "nothing made in the motion";
    EXPECT_EQ(moving->stats().scratchStretches, 0);
}

TEST(SdlTextureMemoryTest, OneOpenFaceMeasuresEachSizeAsAFontOpenedAtThatSize) {
    // Sizes asked for in turn, as an auto-sized label tries them, and again out of order.
    const char* const text = "Accept and play \u5229\u7528\u898f\u7d04";
    const FontId fonts[] = {FONT_REGULAR, FONT_BOLD,
                            StyledFont(FontScript::Japanese, FontWeight::Regular)};
    SdlFonts shared;
    for (const FontId font : fonts) {
        for (const int size : {60, 24, 37, 60, 12, 37}) {
            SdlFonts fresh;
            EXPECT_FLOAT_EQ(shared.Width(font, size, text), fresh.Width(font, size, text))
                << "font " << font << " at " << size;
            const FontMetrics a = shared.Metrics(font, size);
            const FontMetrics b = fresh.Metrics(font, size);
            EXPECT_FLOAT_EQ(a.ascent, b.ascent) << size;
            EXPECT_FLOAT_EQ(a.lineHeight, b.lineHeight) << size;
        }
    }
}

}  // namespace
}  // namespace vorlix

#pragma once

#include <cstddef>
#include <cstdint>

namespace vorlix {

// Work the SDL renderer has done since it was made, for tests and benchmarks.
struct SdlRenderStats {
    int spritesRasterized = 0;
    int spriteTextures = 0;
    int textTextures = 0;
    int scaledSpriteDraws = 0;
    int colorModDraws = 0;      // drawn from a white texture with colour modulation
    int stretchedTextures = 0;  // made once for scaled copies
    int scratchStretches = 0;   // scaled copies stretched into a scratch texture
    int turnedTextures = 0;     // made once for turned copies
    std::size_t textureBytes = 0;
    int reusedTextures = 0;  // taken from the textures let go of, not made
    int fullFrames = 0;              // frames drawn in full, on every path
    int partialFrames = 0;           // frames drawn only where they changed
    int directBlends = 0;            // modulated copies blended by ModulatedBlend
    std::int64_t redrawnPixels = 0;  // area cleared and drawn again by partial frames
};

}  // namespace vorlix

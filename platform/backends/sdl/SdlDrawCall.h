#pragma once

#include <SDL.h>

#include <cstdint>

#include "platform/render/PixelBox.h"

namespace vorlix {

// One SDL call a draw command resolved to (SdlCallResolver), drawn by SdlCallDrawer. Equal
// calls on two frames draw the same pixels, which is what DamageSearch compares.
struct SdlDrawCall {
    enum class Kind : std::uint8_t {
        Fill,        // an unturned rectangle
        Copy,        // a texture copied 1:1 on whole pixels
        ScaledCopy,  // a texture stretched
        TurnedCopy,  // a texture turned (RenderCopyEx)
        TurnedFill,  // a turned rectangle filled by rows (TurnedSpans)
        Triangles    // a turned rectangle as SDL geometry (on a GPU)
    };
    Kind kind = Kind::Fill;
    bool colorMod = false;
    std::uint8_t r = 0;  // the fill colour, or the texture's modulation
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;
    std::uint32_t textureId = 0;
    SDL_Texture* texture = nullptr;
    bool readable = false;
    int src[4] = {};
    float dst[4] = {};
    float angle = 0.0f;
    float center[2] = {};
    float corners[8] = {};  // a turned fill's corners, clockwise from the top left
    PixelBox bounds;        // every pixel the call can touch
    bool ambient = false;   // from an ambient command (DrawCommand::ambient)

    bool operator==(const SdlDrawCall&) const = default;
    // SDL shifts the sampling of these when a clip rectangle cuts them.
    bool ClipSensitive() const {
        return kind == Kind::ScaledCopy || kind == Kind::TurnedCopy || kind == Kind::Triangles;
    }
};

}  // namespace vorlix

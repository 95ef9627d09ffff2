#pragma once

#include "platform/base/Color.h"

namespace vorlix {

// What a set of particle emitters draw with, shared between them: setting its colour
// recolours every particle of every emitter that uses it.
class ParticleMaterial {
public:
    ParticleMaterial() = default;
    explicit ParticleMaterial(const Color& color) : mColor(color) {}

    const Color& color() const { return mColor; }
    void setColor(const Color& color) { mColor = color; }

private:
    Color mColor = Color::White();
};

}  // namespace vorlix

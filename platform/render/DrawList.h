#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "platform/base/Color.h"
#include "platform/render/DrawCommand.h"

namespace vorlix {

// The picture of one frame: a clear colour and the commands in drawing order (later ones
// on top). Clear() keeps the storage, so a list refilled every frame stops allocating once
// it has held its largest frame.
class DrawList {
public:
    void Clear() { mCommands.clear(); }
    void Reserve(std::size_t count) { mCommands.reserve(count); }

    Color clearColor() const { return mClearColor; }
    void SetClearColor(const Color& color) { mClearColor = color; }

    void Add(const DrawCommand& command) { mCommands.push_back(command); }
    void AddSprite(Sprite sprite, const Rect& dest, const Color& color) {
        Add(DrawCommand::SpriteAt(sprite, dest, color));
    }
    void AddFill(const Rect& dest, const Color& color) { Add(DrawCommand::Fill(dest, color)); }
    void AddText(TextBlock& text, Vector2 boxTopLeft, const Color& color, float scale = 1.0f) {
        Add(DrawCommand::TextAt(text, boxTopLeft, color, scale));
    }

    std::span<const DrawCommand> commands() const { return mCommands; }
    std::size_t size() const { return mCommands.size(); }
    bool empty() const { return mCommands.empty(); }

private:
    std::vector<DrawCommand> mCommands;
    Color mClearColor = Color::Black();
};

}  // namespace vorlix

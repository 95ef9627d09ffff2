#pragma once

#include <string>

#include "platform/base/Log.h"
#include "platform/text/FixedTextMeasurer.h"
#include "platform/render/Renderer.h"

namespace vorlix {

// A renderer that draws nothing and keeps the commands of the frame in progress (or the last
// one shown): what engine and canvas tests draw through without SDL. Text is measured with
// fixed advances. It has no pixels, so captures fail (and say so).
class RecordingRenderer : public Renderer {
public:
    explicit RecordingRenderer(int width = 1080, int height = 1920)
        : mWidth(width), mHeight(height) {}

    int outputWidth() const override { return mWidth; }
    int outputHeight() const override { return mHeight; }
    void SetOutputSize(int width, int height) {
        mWidth = width;
        mHeight = height;
    }

    void BeginFrame(const Color& clearColor) override {
        mFrame.Clear();
        mFrame.SetClearColor(clearColor);
    }
    using Renderer::Draw;
    void Draw(const DrawCommand& command) override { mFrame.Add(command); }
    void EndFrame() override { ++mFramesShown; }

    bool ReadPixels(Bitmap& out) override {
        out.Reset(0, 0, 3);
        return false;
    }
    bool SavePng(const std::string& path) override {
        Log::Error("Renderer: no pixels to capture into " + path + " (drawing is only recorded)");
        return false;
    }
    TextMeasurer& textMeasurer() override { return mMeasurer; }

    const DrawList& frame() const { return mFrame; }
    int framesShown() const { return mFramesShown; }

private:
    int mWidth;
    int mHeight;
    DrawList mFrame;
    FixedTextMeasurer mMeasurer;
    int mFramesShown = 0;
};

}  // namespace vorlix

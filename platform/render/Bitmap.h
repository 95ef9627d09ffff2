#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorlix {

// Pixels in memory, rows top to bottom, bytes in R, G, B(, A) order: straight (not
// premultiplied) alpha for sprites, plain RGB for screen captures.
class Bitmap {
public:
    Bitmap() = default;
    Bitmap(int width, int height, int channels) { Reset(width, height, channels); }

    // Resizes and zeroes; reuses the buffer when it is large enough.
    void Reset(int width, int height, int channels) {
        mWidth = width > 0 ? width : 0;
        mHeight = height > 0 ? height : 0;
        mChannels = channels == 3 ? 3 : 4;
        mPixels.assign(static_cast<std::size_t>(mWidth) * mHeight * mChannels, 0);
    }

    int width() const { return mWidth; }
    int height() const { return mHeight; }
    int channels() const { return mChannels; }
    int pitch() const { return mWidth * mChannels; }
    bool empty() const { return mPixels.empty(); }

    std::uint8_t* data() { return mPixels.data(); }
    const std::uint8_t* data() const { return mPixels.data(); }
    std::size_t byteSize() const { return mPixels.size(); }
    // Bytes it can hold without allocating.
    std::size_t capacity() const { return mPixels.capacity(); }
    void Reserve(std::size_t bytes) { mPixels.reserve(bytes); }

    std::uint8_t* At(int x, int y) {
        return mPixels.data() + (static_cast<std::size_t>(y) * mWidth + x) * mChannels;
    }
    const std::uint8_t* At(int x, int y) const {
        return mPixels.data() + (static_cast<std::size_t>(y) * mWidth + x) * mChannels;
    }
    // The alpha byte of a four-channel pixel (255 for RGB bitmaps).
    std::uint8_t Alpha(int x, int y) const { return mChannels == 4 ? At(x, y)[3] : 255; }

private:
    int mWidth = 0;
    int mHeight = 0;
    int mChannels = 4;
    std::vector<std::uint8_t> mPixels;
};

}  // namespace vorlix

#include "platform/backends/sdl/SdlPng.h"

#include <SDL.h>

#include <cstring>

#include "platform/backends/sdl/SdlAddOns.h"
#include "platform/base/Log.h"

namespace vorlix {

namespace {

// An RGB copy of `pixels` when they have alpha; otherwise `pixels` themselves.
const Bitmap& WithoutAlpha(const Bitmap& pixels, Bitmap& scratch) {
    if (pixels.channels() != 4) {
        return pixels;
    }
    scratch.Reset(pixels.width(), pixels.height(), 3);
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x) {
            std::memcpy(scratch.At(x, y), pixels.At(x, y), 3);
        }
    }
    return scratch;
}

// Writes `pixels` as PNG to `out`, which it closes.
bool WritePng(const Bitmap& pixels, SDL_RWops* out, const std::string& name,
              bool keepAlpha = false) {
    std::string error;
    const SdlImageLibrary* image = SdlImageLibrary::Get(error);
    if (image == nullptr) {
        Log::Error("PNG: cannot write " + name + ": " + error);
        SDL_RWclose(out);
        return false;
    }
    Bitmap scratch;
    const bool alpha = keepAlpha && pixels.channels() == 4;
    const Bitmap& rgb = alpha ? pixels : WithoutAlpha(pixels, scratch);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(rgb.data()), rgb.width(), rgb.height(), alpha ? 32 : 24,
        rgb.pitch(), alpha ? SDL_PIXELFORMAT_RGBA32 : SDL_PIXELFORMAT_RGB24);
    if (!surface) {
        Log::Error("PNG: " + name + ": " + SDL_GetError());
        SDL_RWclose(out);
        return false;
    }
    const bool ok = image->savePngRw(surface, out, 1) == 0;
    SDL_FreeSurface(surface);
    if (!ok) {
        Log::Error("PNG: cannot write " + name + ": " + SDL_GetError());
    }
    return ok;
}

// SDL2 has no growing memory stream: this one appends to a string.
struct MemoryStream {
    std::string* bytes;
    std::size_t position = 0;
};

Sint64 StreamSize(SDL_RWops* rw) {
    return static_cast<Sint64>(static_cast<MemoryStream*>(rw->hidden.unknown.data1)->bytes->size());
}

Sint64 StreamSeek(SDL_RWops* rw, Sint64 offset, int whence) {
    auto& stream = *static_cast<MemoryStream*>(rw->hidden.unknown.data1);
    const Sint64 base = whence == RW_SEEK_SET   ? 0
                        : whence == RW_SEEK_CUR ? static_cast<Sint64>(stream.position)
                                                : static_cast<Sint64>(stream.bytes->size());
    if (base + offset < 0) {
        return SDL_SetError("seek before the start");
    }
    stream.position = static_cast<std::size_t>(base + offset);
    return static_cast<Sint64>(stream.position);
}

size_t StreamRead(SDL_RWops*, void*, size_t, size_t) {
    return 0;
}

size_t StreamWrite(SDL_RWops* rw, const void* data, size_t size, size_t count) {
    auto& stream = *static_cast<MemoryStream*>(rw->hidden.unknown.data1);
    const std::size_t bytes = size * count;
    if (stream.position + bytes > stream.bytes->size()) {
        stream.bytes->resize(stream.position + bytes);
    }
    std::memcpy(stream.bytes->data() + stream.position, data, bytes);
    stream.position += bytes;
    return count;
}

int StreamClose(SDL_RWops* rw) {
    delete static_cast<MemoryStream*>(rw->hidden.unknown.data1);
    SDL_FreeRW(rw);
    return 0;
}

}  // namespace

namespace {

bool SaveFile(const Bitmap& pixels, const std::string& path, bool keepAlpha) {
    if (pixels.empty()) {
        Log::Error("PNG: nothing to write to " + path);
        return false;
    }
    SDL_RWops* file = SDL_RWFromFile(path.c_str(), "wb");
    if (!file) {
        Log::Error("PNG: cannot write " + path + ": " + SDL_GetError());
        return false;
    }
    return WritePng(pixels, file, path, keepAlpha);
}

}  // namespace

bool SdlPng::Save(const Bitmap& pixels, const std::string& path) {
    return SaveFile(pixels, path, false);
}

bool SdlPng::SaveWithAlpha(const Bitmap& pixels, const std::string& path) {
    return SaveFile(pixels, path, true);
}

bool SdlPng::Encode(const Bitmap& pixels, std::string& png) {
    png.clear();
    if (pixels.empty()) {
        Log::Error("PNG: nothing to encode");
        return false;
    }
    SDL_RWops* stream = SDL_AllocRW();
    if (!stream) {
        Log::Error(std::string("PNG: ") + SDL_GetError());
        return false;
    }
    stream->type = SDL_RWOPS_UNKNOWN;
    stream->hidden.unknown.data1 = new MemoryStream{&png};
    stream->size = &StreamSize;
    stream->seek = &StreamSeek;
    stream->read = &StreamRead;
    stream->write = &StreamWrite;
    stream->close = &StreamClose;
    if (!WritePng(pixels, stream, "the picture")) {
        png.clear();
        return false;
    }
    return true;
}

bool SdlPng::Load(const std::string& path, Bitmap& out) {
    std::string error;
    const SdlImageLibrary* image = SdlImageLibrary::Get(error);
    SDL_Surface* loaded = image != nullptr ? image->load(path.c_str()) : nullptr;
    if (!loaded) {
        Log::Error("PNG: cannot read " + path + ": " + (image ? SDL_GetError() : error));
        return false;
    }
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(loaded);
    if (!rgb) {
        Log::Error("PNG: " + path + ": " + SDL_GetError());
        return false;
    }
    out.Reset(rgb->w, rgb->h, 3);
    SDL_LockSurface(rgb);
    for (int y = 0; y < rgb->h; ++y) {
        std::memcpy(out.At(0, y), static_cast<const std::uint8_t*>(rgb->pixels) + y * rgb->pitch,
                    static_cast<std::size_t>(out.pitch()));
    }
    SDL_UnlockSurface(rgb);
    SDL_FreeSurface(rgb);
    return true;
}

}  // namespace vorlix

/*
 * Serves font files as SDL streams over read-only mappings, made at a path's first Open and reused
 * by later ones. A path that cannot be mapped falls through to SDL's file stream, as does every
 * path under Emscripten. The streams point into the mappings without owning them, so the mappings
 * stay until the destructor.
 */
#include "platform/backends/sdl/SdlFontFiles.h"

#if !defined(__EMSCRIPTEN__)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vorlix {

SdlFontFiles::~SdlFontFiles() {
#if !defined(__EMSCRIPTEN__)
    for (const auto& [path, mapping] : mMapped) {
        munmap(mapping.data, mapping.size);
    }
#endif
}

SDL_RWops* SdlFontFiles::Open(const std::string& path) {
#if !defined(__EMSCRIPTEN__)  // a page's files are in memory already
    auto it = mMapped.find(path);
    if (it == mMapped.end()) {
        Mapping mapping;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat about {};
        if (fd >= 0 && fstat(fd, &about) == 0 && S_ISREG(about.st_mode) && about.st_size > 0) {
            void* data = mmap(nullptr, static_cast<std::size_t>(about.st_size), PROT_READ,
                              MAP_PRIVATE, fd, 0);
            if (data != MAP_FAILED) {
                mapping = {data, static_cast<std::size_t>(about.st_size)};
            }
        }
        // A mapping outlives its descriptor, so no descriptor is kept per font.
        if (fd >= 0) {
            ::close(fd);
        }
        // A failure is not recorded: the next Open of the path tries again.
        if (mapping.data != nullptr) {
            it = mMapped.emplace(path, mapping).first;
        }
    }
    if (it != mMapped.end()) {
        return SDL_RWFromConstMem(it->second.data, static_cast<int>(it->second.size));
    }
#endif
    // Missing, empty or not a plain file: SDL says why, or the font library does.
    return SDL_RWFromFile(path.c_str(), "rb");
}

}  // namespace vorlix

/*
 * Opens the image library at run time on the first save, looks up its one writing function, and
 * keeps both in a static object for later calls.
 */
#include "backends/sdl/PngFile.h"

#include <SDL.h>

namespace {
#if defined(_WIN32)
constexpr const char* kImageLibrary = "SDL2_image.dll";
#elif defined(__APPLE__)
constexpr const char* kImageLibrary = "libSDL2_image-2.0.0.dylib";
#else
constexpr const char* kImageLibrary = "libSDL2_image-2.0.so.0";
#endif

// The function pointers are valid only while the handle stays open, so the handle is released only
// in the destructor. A null savePng covers both a missing library and a missing function.
struct ImageLibrary {
    void* handle = nullptr;
    int (*savePng)(SDL_Surface*, const char*) = nullptr;
    const char* (*lastError)() = nullptr;
    ImageLibrary() {
        handle = SDL_LoadObject(kImageLibrary);
        if (!handle) return;
        savePng = reinterpret_cast<int (*)(SDL_Surface*, const char*)>(SDL_LoadFunction(handle, "IMG_SavePNG"));
        // IMG_GetError is SDL_GetError under another name.
        lastError = SDL_GetError;
    }
    ~ImageLibrary() {
        if (handle) SDL_UnloadObject(handle);
    }
};
}  // namespace

bool SavePngFile(SDL_Surface* surface, const std::string& path, std::string& error) {
    // Built once: a failed load is remembered, not tried again.
    static ImageLibrary library;
    if (!library.savePng) {
        error = std::string("cannot write PNG pictures without ") + kImageLibrary + " (" + SDL_GetError() + ")";
        return false;
    }
    if (library.savePng(surface, path.c_str()) != 0) {
        error = "cannot write \"" + path + "\" (" + library.lastError() + ")";
        return false;
    }
    return true;
}

#include "backends/sdl/SdlLinks.h"

#include <SDL.h>

#include "engine/Log.h"

void SdlLinks::Open(const std::string& url) {
    if (SDL_OpenURL(url.c_str()) != 0) Log::Warning("Cannot open the link " + url + " (" + SDL_GetError() + ")");
}

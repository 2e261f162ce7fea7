#include "backends/sdl/SdlLinks.h"

#include <SDL.h>

#include "backends/shared/AppStoreAddress.h"
#include "engine/Log.h"

void SdlLinks::Open(const std::string& url) {
    // A desktop has no store app for "market://": its handler would fail on it.
    std::string address = WebAddressOf(url);
    if (SDL_OpenURL(address.c_str()) != 0) Log::Warning("Cannot open the link " + address + " (" + SDL_GetError() + ")");
}

#pragma once
// Writes a surface as a PNG through SDL2_image, which is opened only when a picture is
// written: the game itself never needs it, so it does not load it (nor the many image
// libraries behind it) at start.
#include <string>

struct SDL_Surface;

// False with a message in error when the library or the file cannot be had.
bool SavePngFile(SDL_Surface* surface, const std::string& path, std::string& error);

#pragma once
// An animated GIF written frame by frame through giflib, on one fixed palette of 252 colours
// with an ordered dither, playing in a loop. A file of only changes keeps each picture to the
// rectangle that changed since the one before, its unchanged pixels see-through: a long game
// costs what moves in it, not its length times the screen.
#include <string>
#include <vector>

struct GifFileType;
struct SDL_Surface;

class GifFile {
public:
    GifFile() = default;
    ~GifFile();
    GifFile(const GifFile&) = delete;
    GifFile& operator=(const GifFile&) = delete;

    // False with a message in error when the file cannot be made.
    bool Open(const std::string& path, int width, int height, std::string& error, bool onlyChanges = false);
    // An RGBA32 surface of the size given to Open, shown for delay hundredths of a second.
    bool Add(SDL_Surface* frame, int delay, std::string& error);
    // Writes the end of the file; false with a message when it could not be written whole.
    bool Close(std::string& error);

private:
    GifFileType* gif_ = nullptr;
    int width_ = 0, height_ = 0;
    bool onlyChanges_ = false;
    std::vector<unsigned char> shown_;  // the palette indices on show, for a file of only changes
    std::string path_;
};

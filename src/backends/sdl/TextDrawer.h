#pragma once
// Text through SDL2_ttf: one font file, opened at each pixel size it is drawn at, and the
// rendered lines kept while they are in use (a score changes a few times a second; a caption
// never does).
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>

#include "engine/Math.h"
#include "engine/ui/TextLabel.h"

struct SDL_Renderer;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

class FontError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TextDrawer {
public:
    // Throws FontError when the font file cannot be opened as a font.
    TextDrawer(SDL_Renderer* renderer, std::string fontPath);
    ~TextDrawer();
    TextDrawer(const TextDrawer&) = delete;
    TextDrawer& operator=(const TextDrawer&) = delete;

    struct Placement {
        Vec2 anchor;           // output pixels, y down: the line's vertical centre
        TextLabel::Align align;
        float maxWidth = 0;    // pixels; a longer text is drawn smaller to fit (0: no limit)
    };
    void Draw(const std::string& text, float pixelSize, Color colour, const Placement& where);
    void EndFrame();

    static const char* DefaultFontPath();

private:
    struct Line {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        std::uint64_t lastUsed = 0;
    };
    TTF_Font* FontOfSize(int pixels);
    const Line* Render(const std::string& text, int pixels, TextLabel::Align align);

    SDL_Renderer* renderer_;
    std::string path_;
    std::map<int, TTF_Font*> fonts_;
    std::map<std::tuple<std::string, int, int>, Line> lines_;
    std::uint64_t frame_ = 0;
};

#pragma once
// Text rasterised by our own code (stb_truetype) from one font file, mapped into memory once
// (only the pages of the glyphs drawn are ever read), each line rendered whole at its pixel
// size and kept while it is in use (a score changes a few times a second; a caption never
// does), never more than MaxLines() of them. A font library with its shaping and its
// dependencies had been some 2.5 MB of the game's memory at launch, for lines of Latin text
// and digits.
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "backends/shared/DrawSources.h"
#include "engine/Math.h"
#include "engine/ui/TextLabel.h"

struct SDL_Renderer;
struct SDL_Texture;

class FontError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TextDrawer : public TextSource {
public:
    // Throws FontError when the font file cannot be opened as a font.
    TextDrawer(SDL_Renderer* renderer, std::string fontPath);
    ~TextDrawer() override;
    TextDrawer(const TextDrawer&) = delete;
    TextDrawer& operator=(const TextDrawer&) = delete;

    using Placement = TextPlacement;
    void Draw(const std::string& text, float pixelSize, Color colour, const Placement& where, std::vector<DrawOp>& out) override;
    // Lets go of lines out of use: never while a frame is being collected, and never one this
    // frame drew.
    void EndFrame();
    // How many rendered lines and opened fonts are kept now.
    std::size_t LineCount() const { return lines_.size(); }
    std::size_t FontCount() const { return 1; }
    static std::size_t MaxLines();

    static const char* DefaultFontPath();

private:
    struct Line {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        std::uint64_t lastUsed = 0;
    };
    const Line* Render(const std::string& text, int pixels, TextLabel::Align align);

    SDL_Renderer* renderer_;
    std::string path_;
    struct Font;  // the mapped file and the rasteriser's view of it
    Font* font_ = nullptr;
    // Looked up by a view of the text, so a frame's look-ups copy no strings.
    std::map<std::tuple<std::string, int, int>, Line, std::less<>> lines_;
    std::uint64_t frame_ = 0;
};

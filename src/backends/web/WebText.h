#pragma once
// Text with stb_truetype over one font file (a subset of a Debian font, cut to the glyphs
// the game shows when the page is built). Lines are rasterised at the pixel size they are
// drawn at and kept while they are in use, as the desktop's are.
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "backends/shared/DrawSources.h"

class WebCanvas;

class WebText : public TextSource {
public:
    // Throws std::runtime_error when the file cannot be read as a font.
    WebText(WebCanvas& canvas, const std::string& fontPath);
    ~WebText() override;
    WebText(const WebText&) = delete;
    WebText& operator=(const WebText&) = delete;

    void Draw(const std::string& text, float pixelSize, Color colour, const TextPlacement& where,
              std::vector<DrawOp>& out) override;
    void EndFrame();

    // A line as straight-alpha RGBA, white with the glyphs' coverage as alpha, and its size.
    struct Raster {
        std::vector<std::uint8_t> rgba;
        int width = 0, height = 0;
    };
    Raster Rasterise(const std::string& text, int pixels, TextLabel::Align align) const;

private:
    struct Line {
        void* picture = nullptr;
        int width = 0, height = 0;
        std::uint64_t lastUsed = 0;
    };
    const Line* Render(const std::string& text, int pixels, TextLabel::Align align);

    WebCanvas& canvas_;
    std::vector<unsigned char> fontData_;
    struct FontInfo;
    FontInfo* font_;
    std::map<std::tuple<std::string, int, int>, Line, std::less<>> lines_;
    std::uint64_t frame_ = 0;
};

#pragma once
// Text with stb_truetype over one font file (a subset of a Debian font, cut to the glyphs
// the game shows when the page is built). Each glyph is rasterised once at each pixel size
// it is drawn at (and a third of a pixel's offset) and kept while it is in use; a line is
// drawn glyph by glyph from these, so a score or a clock that changes every frame
// rasterises nothing new once its ten digits have been seen. What is kept goes by the
// back ends' one rule (FrameKeeping.h): unused for a few seconds, or beyond MaxGlyphs() the
// glyphs drawn longest ago.
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "backends/shared/DrawSources.h"
#include "backends/shared/TextLine.h"

// Where the glyphs' pictures are kept (the page's canvas): straight-alpha RGBA bytes, rows
// top to bottom, smoothed when drawn scaled.
class GlyphPictures {
public:
    virtual ~GlyphPictures() = default;
    virtual void* UploadBytes(const std::uint8_t* rgba, int width, int height, bool smooth) = 0;
    virtual void Release(void* picture) = 0;
};

class WebText : public TextSource {
public:
    // Throws std::runtime_error when the file cannot be read as a font.
    WebText(GlyphPictures& pictures, const std::string& fontPath);
    ~WebText() override;
    WebText(const WebText&) = delete;
    WebText& operator=(const WebText&) = delete;

    void Draw(const std::string& text, float pixelSize, Color colour, const TextPlacement& where,
              std::vector<DrawOp>& out) override;
    void EndFrame();
    static std::size_t MaxGlyphs();
    std::size_t Count() const { return glyphs_.size(); }

private:
    struct Glyph {
        void* picture = nullptr;  // null for a glyph with no pixels (a space)
        int left = 0, top = 0;    // from the pen's place on the baseline
        int width = 0, height = 0;
        std::uint64_t lastUsed = 0;
    };
    const Glyph& GlyphFor(int code, int pixels, int offsetThirds);

    GlyphPictures& canvas_;
    std::vector<unsigned char> fontData_;
    struct FontInfo;
    FontInfo* font_;
    std::map<std::tuple<int, int, int>, Glyph> glyphs_;
    std::vector<TextPiece> pieces_;  // kept from line to line
    std::uint64_t frame_ = 0;
};

#pragma once
// Text with stb_truetype over one font file (a subset of a Debian font, cut to the glyphs
// the game shows when the page is built). Each glyph is rasterised once at each pixel size
// it is drawn at (and a third of a pixel's offset) and kept while it is in use. A line seen
// for the first time is drawn glyph by glyph from these; a line drawn again in a later
// frame (a caption, a score that has settled) is put together once from its glyphs into a
// picture of its own and drawn with one call from then on. So a score or a clock that
// changes every frame rasterises nothing new once its ten digits have been seen, and makes
// no picture while it keeps changing. What is kept goes by the back ends' one rule
// (FrameKeeping.h): unused for a few seconds, or beyond MaxGlyphs() / MaxLines() those drawn
// longest ago.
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
    // A picture of width x height pixels with the pieces' pictures laid into it where they
    // lie (one line's glyphs), smoothed when drawn scaled.
    virtual void* Compose(const std::vector<TextPiece>& pieces, int width, int height) = 0;
    virtual void Release(void* picture) = 0;
};

// What the last frame's text was: lines, the glyphs in them, the drawing operations they
// took, and the lines drawn glyph by glyph (seen for the first time).
struct TextFrameCounts {
    int lines = 0, glyphs = 0, ops = 0, byGlyph = 0;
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
    static std::size_t MaxLines();
    std::size_t Count() const { return glyphs_.size(); }
    // Lines with a picture of their own.
    std::size_t WholeLines() const;
    const TextFrameCounts& LastFrame() const { return last_; }

private:
    struct Glyph {
        void* picture = nullptr;  // null for a glyph with no pixels (a space)
        int left = 0, top = 0;    // from the pen's place on the baseline
        int width = 0, height = 0;
        std::uint64_t lastUsed = 0;
    };
    const Glyph& GlyphFor(int code, int pixels, int offsetThirds);
    // Lays the text out in glyphs (pieces_); false when it shows nothing.
    bool LayOut(const std::string& text, int pixels, TextLabel::Align align, int& width, int& height);

    // A line as it was last drawn: with its picture once it has been put together.
    struct Line {
        void* picture = nullptr;
        int width = 0, height = 0, glyphs = 0;
        std::uint64_t firstSeen = 0, lastUsed = 0;
    };

    GlyphPictures& canvas_;
    std::vector<unsigned char> fontData_;
    struct FontInfo;
    FontInfo* font_;
    std::map<std::tuple<int, int, int>, Glyph> glyphs_;
    // By text, pixel size and alignment: what makes a line look different (its colour is
    // the page's tint of the same picture). Looked up by a view of the text.
    std::map<std::tuple<std::string, int, int>, Line, std::less<>> lines_;
    std::vector<TextPiece> pieces_;  // kept from line to line
    std::uint64_t frame_ = 0;
    int composedThisFrame_ = 0;
    TextFrameCounts counting_, last_;
};

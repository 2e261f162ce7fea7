/*
 * Draws text from a TrueType font through two caches: glyph pictures by code point, size and
 * sub-pixel offset, and lines by text, size and alignment. Draw lays a new line out and places its
 * glyphs one by one; if the line is drawn again in a later frame, its glyphs are composed into one
 * picture that is used from then on. LayOut leaves its result in pieces_, which the next LayOut
 * overwrites. EndFrame must follow the frame's painting, because it may release pictures the
 * drawing list names.
 */
#include "backends/web/WebText.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "backends/shared/FrameKeeping.h"
#include "engine/Utf8.h"
#include "engine/storage/WholeFile.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Weverything"
#endif
#include <stb_truetype.h>
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

// Defined here so that stb_truetype's types stay out of the header.
struct WebText::FontInfo {
    stbtt_fontinfo info;
};

namespace {
// About five seconds at 60 frames a second.
constexpr std::uint64_t kKeepFrames = 300;
// A frame of the game draws a hundred or so; the last seconds' swelling digits some hundreds
// more over a second.
constexpr std::size_t kMaxGlyphs = 512;
// A Menu or a game's frame shows twenty-odd lines; the swelling digits and a score that keeps
// changing pass through more, which this bounds.
constexpr std::size_t kMaxLines = 96;
// Lines put together in one frame at the most, so that a screen of new lines spreads the
// work over its first frames.
constexpr int kComposeAFrame = 16;
constexpr std::uint64_t kSweepEvery = 64;
// A glyph is rasterised at this many offsets within a pixel, so a line keeps its spacing.
constexpr int kOffsets = 3;

// The code points of a UTF-8 line; a byte that begins no character reads as a question mark.
std::vector<int> CodePoints(std::string_view text) {
    std::vector<int> out;
    for (std::size_t i = 0; i < text.size();) {
        Utf8Character c = DecodeUtf8(text, i);
        out.push_back(c.length ? static_cast<int>(c.code) : '?');
        // Moves on by at least one byte, so malformed text cannot hold the loop up.
        i += c.length ? c.length : 1;
    }
    return out;
}
}  // namespace

WebText::WebText(GlyphPictures& pictures, const std::string& fontPath) : canvas_(pictures), font_(new FontInfo{}) {
    const std::optional<std::string> font = storage::ReadWhole(fontPath);
    // stb_truetype keeps a pointer to these bytes and makes no copy, so they must stay in place as
    // long as font_ is used.
    if (font) fontData_.assign(font->begin(), font->end());
    if (fontData_.empty() || !stbtt_InitFont(&font_->info, fontData_.data(), stbtt_GetFontOffsetForIndex(fontData_.data(), 0))) {
        // A constructor that throws does not get its destructor run, so the raw pointer is freed
        // by hand.
        delete font_;
        throw std::runtime_error("cannot read the font \"" + fontPath + "\"");
    }
}

WebText::~WebText() {
    // The canvas is held by reference and has to outlive this object.
    for (auto& [key, line] : lines_) canvas_.Release(line.picture);
    for (auto& [key, glyph] : glyphs_) canvas_.Release(glyph.picture);
    delete font_;
}

const WebText::Glyph& WebText::GlyphFor(int code, int pixels, int offsetThirds) {
    // A new entry is filled in below; a known one just has its last use renewed.
    auto [it, added] = glyphs_.try_emplace(std::make_tuple(code, pixels, offsetThirds));
    Glyph& glyph = it->second;
    glyph.lastUsed = frame_;
    if (!added) return glyph;
    const stbtt_fontinfo& font = font_->info;
    float scale = stbtt_ScaleForMappingEmToPixels(&font, static_cast<float>(pixels));
    float shift = static_cast<float>(offsetThirds) / kOffsets;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetCodepointBitmapBoxSubpixel(&font, code, scale, scale, shift, 0, &x0, &y0, &x1, &y1);
    // The box is relative to the pen on the baseline with y running down, so top is usually
    // negative.
    glyph.left = x0;
    glyph.top = y0;
    glyph.width = x1 - x0;
    glyph.height = y1 - y0;
    // A space has no ink: it is cached without a picture, so later uses skip the measuring.
    if (glyph.width <= 0 || glyph.height <= 0) return glyph;
    std::vector<std::uint8_t> coverage(static_cast<std::size_t>(glyph.width) * static_cast<std::size_t>(glyph.height), 0);
    stbtt_MakeCodepointBitmapSubpixel(&font, coverage.data(), glyph.width, glyph.height, glyph.width, scale, scale, shift, 0, code);
    std::vector<std::uint8_t> rgba(coverage.size() * 4, 255);
    // White everywhere, with the coverage as alpha, so one picture serves every colour: coverage
    // 128 becomes 255, 255, 255, 128.
    for (std::size_t i = 0; i < coverage.size(); ++i) rgba[i * 4 + 3] = coverage[i];
    glyph.picture = canvas_.UploadBytes(rgba.data(), glyph.width, glyph.height, true);
    return glyph;
}

bool WebText::LayOut(const std::string& text, int pixels, TextLabel::Align align, int& width, int& height) {
    const stbtt_fontinfo& font = font_->info;
    // The pixel size is the em's, as a desktop font library takes it.
    float scale = stbtt_ScaleForMappingEmToPixels(&font, static_cast<float>(pixels));
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&font, &ascent, &descent, &gap);
    // The font's descent is normally negative, so subtracting it adds the part below the baseline:
    // 800 and -200 at scale 0.02 give 20 pixels.
    int lineHeight = static_cast<int>(std::ceil(static_cast<float>(ascent - descent) * scale));
    int baseline = static_cast<int>(std::round(static_cast<float>(ascent) * scale));

    std::vector<std::vector<int>> lines;
    std::string_view rest = text;
    for (;;) {
        auto newline = rest.find('\n');
        lines.push_back(CodePoints(rest.substr(0, newline)));
        // Checked after the push, so text ending in a newline gets an empty last line that still
        // takes up height.
        if (newline == std::string_view::npos) break;
        rest = rest.substr(newline + 1);
    }
    auto widthOf = [&](const std::vector<int>& codes) {
        float x = 0;
        for (std::size_t i = 0; i < codes.size(); ++i) {
            int advance = 0, bearing = 0;
            stbtt_GetCodepointHMetrics(&font, codes[i], &advance, &bearing);
            x += static_cast<float>(advance) * scale;
            // Kerning applies between neighbours, so the last character has none. The placing loop
            // below has to add up the same amounts, or the lines would not fit the width.
            if (i + 1 < codes.size()) x += static_cast<float>(stbtt_GetCodepointKernAdvance(&font, codes[i], codes[i + 1])) * scale;
        }
        return static_cast<int>(std::ceil(x)) + 2;  // a pixel each side for the smoothing
    };
    width = 0;
    for (const auto& codes : lines) width = std::max(width, widthOf(codes));
    height = lineHeight * static_cast<int>(lines.size());
    if (width <= 0 || height <= 0) return false;

    pieces_.clear();
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const auto& codes = lines[n];
        int lineWidth = widthOf(codes);
        // The extra 1 is the left smoothing pixel. For a 60-pixel line in a width of 100, x starts
        // at 1 on the left, 41 on the right and 21 centred.
        float x = align == TextLabel::Align::Left    ? 1.0f
                  : align == TextLabel::Align::Right ? static_cast<float>(width - lineWidth + 1)
                                                     : static_cast<float>(width - lineWidth) * 0.5f + 1.0f;
        int top = static_cast<int>(n) * lineHeight;
        for (std::size_t i = 0; i < codes.size(); ++i) {
            int advance = 0, bearing = 0;
            stbtt_GetCodepointHMetrics(&font, codes[i], &advance, &bearing);
            // The pen's place to the nearest third of a pixel.
            int thirds = static_cast<int>(std::lround(x * kOffsets));
            // A pen at 10.4 is 31 thirds: whole pixel 10, offset 1. The pen itself stays
            // unrounded, so the rounding does not add up along the line.
            int whole = thirds / kOffsets, offset = thirds % kOffsets;
            const Glyph& glyph = GlyphFor(codes[i], pixels, offset);
            if (glyph.picture) pieces_.push_back({glyph.picture, whole + glyph.left, top + baseline + glyph.top, glyph.width, glyph.height});
            x += static_cast<float>(advance) * scale;
            if (i + 1 < codes.size()) x += static_cast<float>(stbtt_GetCodepointKernAdvance(&font, codes[i], codes[i + 1])) * scale;
        }
    }
    return true;
}

void WebText::Draw(const std::string& text, float pixelSize, Color colour, const TextPlacement& where, std::vector<DrawOp>& out) {
    if (text.empty() || colour.a <= 0) return;
    int pixels = std::clamp(static_cast<int>(std::lround(pixelSize)), 1, kMaxTextPixels);
    const int align = static_cast<int>(where.align);
    // Looked up through a view, so a line already known is found without copying its text. Colour
    // is not in the key because it is applied when the picture is placed.
    auto it = lines_.find(std::make_tuple(std::string_view(text), pixels, align));
    if (it == lines_.end()) it = lines_.emplace(std::make_tuple(text, pixels, align), Line{nullptr, 0, 0, 0, frame_, frame_}).first;
    Line& line = it->second;
    line.lastUsed = frame_;
    const std::size_t before = out.size();
    if (!line.picture) {
        if (!LayOut(text, pixels, where.align, line.width, line.height)) return;
        line.glyphs = static_cast<int>(pieces_.size());
        // Seen in an earlier frame: the text holds, and is worth a picture.
        if (line.firstSeen < frame_ && composedThisFrame_ < kComposeAFrame) {
            // A line first drawn in frame 10 is placed by glyphs there and composed when drawn in
            // frame 11 or later. Past the sixteenth composition in a frame, or when Compose gives
            // null, it is placed by glyphs again and retried at its next drawing.
            line.picture = canvas_.Compose(pieces_, line.width, line.height);
            ++composedThisFrame_;
        }
        if (!line.picture) {
            PlaceTextPieces(pieces_, line.width, line.height, pixels, colour, where, out);
            ++counting_.byGlyph;
        }
    }
    if (line.picture) PlaceTextLine(line.picture, line.width, line.height, pixels, colour, where, out);
    ++counting_.lines;
    counting_.glyphs += line.glyphs;
    counting_.ops += static_cast<int>(out.size() - before);
}

std::size_t WebText::MaxGlyphs() { return kMaxGlyphs; }
std::size_t WebText::MaxLines() { return kMaxLines; }

// Lines held as one picture, leaving out those still placed glyph by glyph.
std::size_t WebText::WholeLines() const {
    return static_cast<std::size_t>(std::count_if(lines_.begin(), lines_.end(), [](const auto& l) { return l.second.picture != nullptr; }));
}

void WebText::EndFrame() {
    // True at frames 0, 64, 128 and so on.
    const bool sweep = frame_ % kSweepEvery == 0;
    // Entries without a picture pass null, which Release ignores.
    auto release = [this](auto it) { canvas_.Release(it->second.picture); };
    frame_keeping::LetGo(lines_, frame_, kKeepFrames, kMaxLines, sweep, release);
    frame_keeping::LetGo(glyphs_, frame_, kKeepFrames, kMaxGlyphs, sweep, release);
    // The finished counts move to last_, so a reader between frames sees a complete frame.
    last_ = counting_;
    counting_ = {};
    composedThisFrame_ = 0;
    // Advanced last, so that during the clearing above, entries drawn in this frame still carry
    // the current number.
    ++frame_;
}

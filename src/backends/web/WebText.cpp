#include "backends/web/WebText.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "backends/shared/TextLine.h"
#include "backends/web/WebCanvas.h"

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

struct WebText::FontInfo {
    stbtt_fontinfo info;
};

namespace {
constexpr std::uint64_t kKeepFrames = 300;


// The code points of a UTF-8 line; a broken sequence reads as a question mark.
std::vector<int> CodePoints(std::string_view text) {
    std::vector<int> out;
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + static_cast<std::size_t>(length) > text.size()) {
            out.push_back('?');
            ++i;
            continue;
        }
        int code = length == 1 ? c : c & (0x7F >> length);
        for (int k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0x3F);
        out.push_back(code);
        i += static_cast<std::size_t>(length);
    }
    return out;
}
}  // namespace

WebText::WebText(WebCanvas& canvas, const std::string& fontPath) : canvas_(canvas), font_(new FontInfo{}) {
    std::ifstream in(fontPath, std::ios::binary);
    fontData_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (fontData_.empty() || !stbtt_InitFont(&font_->info, fontData_.data(), stbtt_GetFontOffsetForIndex(fontData_.data(), 0))) {
        delete font_;
        throw std::runtime_error("cannot read the font \"" + fontPath + "\"");
    }
}

WebText::~WebText() {
    for (auto& [key, line] : lines_) canvas_.Release(line.picture);
    delete font_;
}

WebText::Raster WebText::Rasterise(const std::string& text, int pixels, TextLabel::Align align) const {
    const stbtt_fontinfo& font = font_->info;
    // The pixel size is the em's, as a desktop font library takes it.
    float scale = stbtt_ScaleForMappingEmToPixels(&font, static_cast<float>(pixels));
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&font, &ascent, &descent, &gap);
    int lineHeight = static_cast<int>(std::ceil(static_cast<float>(ascent - descent) * scale));
    int baseline = static_cast<int>(std::round(static_cast<float>(ascent) * scale));

    std::vector<std::vector<int>> lines;
    std::string_view rest = text;
    for (;;) {
        auto newline = rest.find('\n');
        lines.push_back(CodePoints(rest.substr(0, newline)));
        if (newline == std::string_view::npos) break;
        rest = rest.substr(newline + 1);
    }
    auto widthOf = [&](const std::vector<int>& codes) {
        float x = 0;
        for (std::size_t i = 0; i < codes.size(); ++i) {
            int advance = 0, bearing = 0;
            stbtt_GetCodepointHMetrics(&font, codes[i], &advance, &bearing);
            x += static_cast<float>(advance) * scale;
            if (i + 1 < codes.size()) x += static_cast<float>(stbtt_GetCodepointKernAdvance(&font, codes[i], codes[i + 1])) * scale;
        }
        return static_cast<int>(std::ceil(x)) + 2;  // a pixel each side for the smoothing
    };
    Raster raster;
    for (const auto& codes : lines) raster.width = std::max(raster.width, widthOf(codes));
    raster.height = lineHeight * static_cast<int>(lines.size());
    if (raster.width <= 0 || raster.height <= 0) return raster;
    std::vector<std::uint8_t> coverage(static_cast<std::size_t>(raster.width) * static_cast<std::size_t>(raster.height), 0);
    std::vector<std::uint8_t> glyph;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const auto& codes = lines[n];
        int lineWidth = widthOf(codes);
        float x = align == TextLabel::Align::Left    ? 1.0f
                  : align == TextLabel::Align::Right ? static_cast<float>(raster.width - lineWidth + 1)
                                                     : static_cast<float>(raster.width - lineWidth) * 0.5f + 1.0f;
        int top = static_cast<int>(n) * lineHeight;
        for (std::size_t i = 0; i < codes.size(); ++i) {
            int advance = 0, bearing = 0;
            stbtt_GetCodepointHMetrics(&font, codes[i], &advance, &bearing);
            float shift = x - std::floor(x);
            int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            stbtt_GetCodepointBitmapBoxSubpixel(&font, codes[i], scale, scale, shift, 0, &x0, &y0, &x1, &y1);
            int w = x1 - x0, h = y1 - y0;
            if (w > 0 && h > 0) {
                glyph.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
                stbtt_MakeCodepointBitmapSubpixel(&font, glyph.data(), w, h, w, scale, scale, shift, 0, codes[i]);
                int left = static_cast<int>(std::floor(x)) + x0, up = top + baseline + y0;
                for (int gy = 0; gy < h; ++gy)
                    for (int gx = 0; gx < w; ++gx) {
                        int px = left + gx, py = up + gy;
                        if (px < 0 || py < 0 || px >= raster.width || py >= raster.height) continue;
                        auto& cell = coverage[static_cast<std::size_t>(py) * static_cast<std::size_t>(raster.width) + static_cast<std::size_t>(px)];
                        cell = std::max(cell, glyph[static_cast<std::size_t>(gy) * static_cast<std::size_t>(w) + static_cast<std::size_t>(gx)]);
                    }
            }
            x += static_cast<float>(advance) * scale;
            if (i + 1 < codes.size()) x += static_cast<float>(stbtt_GetCodepointKernAdvance(&font, codes[i], codes[i + 1])) * scale;
        }
    }
    raster.rgba.resize(coverage.size() * 4);
    for (std::size_t i = 0; i < coverage.size(); ++i) {
        raster.rgba[i * 4] = raster.rgba[i * 4 + 1] = raster.rgba[i * 4 + 2] = 255;
        raster.rgba[i * 4 + 3] = coverage[i];
    }
    return raster;
}

const WebText::Line* WebText::Render(const std::string& text, int pixels, TextLabel::Align align) {
    auto it = lines_.find(std::make_tuple(std::string_view(text), pixels, static_cast<int>(align)));
    if (it == lines_.end()) {
        Raster raster = Rasterise(text, pixels, align);
        if (raster.width <= 0 || raster.height <= 0) return nullptr;
        Line line{canvas_.UploadBytes(raster.rgba.data(), raster.width, raster.height, true), raster.width, raster.height, 0};
        if (!line.picture) return nullptr;
        it = lines_.emplace(std::make_tuple(text, pixels, static_cast<int>(align)), line).first;
    }
    it->second.lastUsed = frame_;
    return &it->second;
}

void WebText::Draw(const std::string& text, float pixelSize, Color colour, const TextPlacement& where, std::vector<DrawOp>& out) {
    if (text.empty() || colour.a <= 0) return;
    int pixels = std::clamp(static_cast<int>(std::lround(pixelSize)), 1, kMaxTextPixels);
    const Line* line = Render(text, pixels, where.align);
    if (!line) return;
    PlaceTextLine(line->picture, line->width, line->height, pixels, colour, where, out);
}

void WebText::EndFrame() {
    ++frame_;
    if (frame_ % 64 != 0) return;
    for (auto it = lines_.begin(); it != lines_.end();) {
        if (frame_ - it->second.lastUsed > kKeepFrames) {
            canvas_.Release(it->second.picture);
            it = lines_.erase(it);
        } else {
            ++it;
        }
    }
}

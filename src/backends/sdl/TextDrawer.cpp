/*
 * Rasterises text with stb_truetype into one texture for each text, pixel size and alignment, and
 * keeps these textures for later frames. Draw gets a texture from Render, which stamps it with the
 * current frame number, and has it placed in the caller's list; EndFrame closes the frame and lets
 * go of textures by those stamps. The font file stays mapped as long as the drawer lives, because
 * glyphs are read from it on demand. The textures belong to the drawer, which must be destroyed
 * before its renderer.
 */
#include "backends/sdl/TextDrawer.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string_view>

#include "backends/shared/FrameKeeping.h"
#include "backends/shared/TextLine.h"
#include "engine/Utf8.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>  // a system header: its own code is not held to our warnings

// Owns the file's mapping. info points into bytes, so the two must live and die together.
struct TextDrawer::Font {
    const unsigned char* bytes = nullptr;
    std::size_t size = 0;
    stbtt_fontinfo info{};
    ~Font() {
        if (bytes) munmap(const_cast<unsigned char*>(bytes), size);
    }
};

namespace {
// Counted in EndFrame calls: 300 are 5 seconds at 60 frames a second.
constexpr std::uint64_t kKeepFrames = 300;
// A played frame draws some 40 lines at the most; the swelling warning and the rising texts
// render a line for each size they pass through, which this bounds.
constexpr std::size_t kMaxLines = 64;
constexpr std::uint64_t kSweepEvery = 64;

// The code points of each line of a UTF-8 text; a byte that begins no character reads as a
// question mark.
std::vector<std::vector<int>> LinesOf(std::string_view text) {
    // Starting with one empty line, "a" gives one line and "a\n" gives two, the second empty but
    // still taking up height.
    std::vector<std::vector<int>> lines(1);
    for (std::size_t i = 0; i < text.size();) {
        Utf8Character c = DecodeUtf8(text, i);
        const int code = c.length ? static_cast<int>(c.code) : '?';
        // A bad byte moves on by one, so the loop cannot stall and reading resumes at the next
        // byte.
        i += c.length ? c.length : 1;
        if (code == '\n')
            lines.emplace_back();
        else
            lines.back().push_back(code);
    }
    return lines;
}
}  // namespace

std::size_t TextDrawer::MaxLines() { return kMaxLines; }

const char* TextDrawer::DefaultFontPath() {
#ifdef MATCH3_DEFAULT_FONT
    return MATCH3_DEFAULT_FONT;
#else
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
#endif
}

TextDrawer::TextDrawer(SDL_Renderer* renderer, std::string fontPath) : renderer_(renderer), path_(std::move(fontPath)) {
    // Read now, so that a missing or broken file is said at start, not mid-game.
    auto fail = [&](const std::string& why) { return FontError("cannot open the font \"" + path_ + "\": " + why); };
    const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw fail(std::strerror(errno));
    struct stat about{};
    void* mapped = MAP_FAILED;
    // An empty file is refused here, since mmap cannot map zero bytes.
    if (fstat(fd, &about) == 0 && about.st_size > 0)
        mapped = mmap(nullptr, static_cast<std::size_t>(about.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    // The mapping outlives the descriptor, so it can be closed whether or not mmap succeeded.
    close(fd);
    if (mapped == MAP_FAILED) throw fail("the file cannot be read");
    font_ = new Font;
    font_->bytes = static_cast<const unsigned char*>(mapped);
    font_->size = static_cast<std::size_t>(about.st_size);
    // Index 0 is the first font of a collection or the sole font of a plain file; a negative
    // offset means the bytes are neither.
    const int offset = stbtt_GetFontOffsetForIndex(font_->bytes, 0);
    if (font_->size < 12 || offset < 0 || !stbtt_InitFont(&font_->info, font_->bytes, offset)) {
        // A constructor that throws never reaches the destructor, so the mapping has to be
        // released here.
        delete font_;
        throw fail("not a font file");
    }
}

TextDrawer::~TextDrawer() {
    for (auto& [key, line] : lines_) SDL_DestroyTexture(line.texture);
    delete font_;
}

// Finds the kept line or renders it on first use. Null means no texture could be made; nothing is
// kept then, so the next call tries again. Use the result before EndFrame, which may destroy its
// texture.
const TextDrawer::Line* TextDrawer::Render(const std::string& text, int pixels, TextLabel::Align align) {
    // Alignment is part of the key because it moves the shorter lines of a text inside the bitmap.
    auto it = lines_.find(std::make_tuple(std::string_view(text), pixels, static_cast<int>(align)));
    if (it == lines_.end()) {
        const stbtt_fontinfo& font = font_->info;
        // The pixel size is the em's.
        const float scale = stbtt_ScaleForMappingEmToPixels(&font, static_cast<float>(pixels));
        int ascent = 0, descent = 0, gap = 0;
        stbtt_GetFontVMetrics(&font, &ascent, &descent, &gap);
        // Descent is negative below the baseline, so subtracting it adds. With ascent 1900,
        // descent -480 and a scale of 1/64, the line is ceil(37.19) = 38 pixels high and its
        // baseline is at row 30.
        const int lineHeight = static_cast<int>(std::ceil(static_cast<float>(ascent - descent) * scale));
        const int baseline = static_cast<int>(std::round(static_cast<float>(ascent) * scale));
        const auto lines = LinesOf(text);
        // Measuring and drawing both step the pen with this, so the glyphs end where the measured
        // width says. Kerning needs a following character, so the last one has none.
        auto advanceAfter = [&](const std::vector<int>& codes, std::size_t i) {
            int advance = 0, bearing = 0;
            stbtt_GetCodepointHMetrics(&font, codes[i], &advance, &bearing);
            float x = static_cast<float>(advance) * scale;
            if (i + 1 < codes.size()) x += static_cast<float>(stbtt_GetCodepointKernAdvance(&font, codes[i], codes[i + 1])) * scale;
            return x;
        };
        auto widthOf = [&](const std::vector<int>& codes) {
            float x = 0;
            for (std::size_t i = 0; i < codes.size(); ++i) x += advanceAfter(codes, i);
            return static_cast<int>(std::ceil(x)) + 2;  // a pixel each side for the smoothing
        };
        int width = 0;
        for (const auto& codes : lines) width = std::max(width, widthOf(codes));
        const int height = lineHeight * static_cast<int>(lines.size());
        if (width <= 0 || height <= 0) return nullptr;

        // White glyphs whose coverage is the alpha; each glyph drawn at its pen's exact place.
        std::vector<std::uint8_t> coverage(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
        std::vector<std::uint8_t> glyph;
        for (std::size_t n = 0; n < lines.size(); ++n) {
            const auto& codes = lines[n];
            const int lineWidth = widthOf(codes);
            // In a bitmap 100 wide, a line of 61 starts at 1 on the left, 40 on the right and
            // floor(19.5) + 1 = 20 in the centre.
            float x = align == TextLabel::Align::Left    ? 1.0f
                      : align == TextLabel::Align::Right ? static_cast<float>(width - lineWidth + 1)
                                                         : std::floor(static_cast<float>(width - lineWidth) * 0.5f) + 1.0f;
            // The row of this line's baseline; y0 is counted downwards from it and is negative for
            // glyphs that rise above it.
            const int top = static_cast<int>(n) * lineHeight + baseline;
            for (std::size_t i = 0; i < codes.size(); ++i) {
                // A pen at 12.25 puts the glyph at column 12, rasterised a quarter pixel to the
                // right. The box and the bitmap need the same shift, or their sizes disagree.
                const float whole = std::floor(x), shift = x - whole;
                int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
                stbtt_GetCodepointBitmapBoxSubpixel(&font, codes[i], scale, scale, shift, 0, &x0, &y0, &x1, &y1);
                const int gw = x1 - x0, gh = y1 - y0;
                // A space has an empty box: it draws nothing, but the pen still advances.
                if (gw > 0 && gh > 0) {
                    glyph.assign(static_cast<std::size_t>(gw) * static_cast<std::size_t>(gh), 0);
                    stbtt_MakeCodepointBitmapSubpixel(&font, glyph.data(), gw, gh, gw, scale, scale, shift, 0, codes[i]);
                    const int left = static_cast<int>(whole) + x0, up = top + y0;
                    // The bounds crop a glyph that overhangs the bitmap: with left at -2, copying
                    // starts at its column 2.
                    for (int row = std::max(0, -up); row < gh && up + row < height; ++row)
                        for (int col = std::max(0, -left); col < gw && left + col < width; ++col) {
                            std::uint8_t& into = coverage[static_cast<std::size_t>(up + row) * static_cast<std::size_t>(width) +
                                                          static_cast<std::size_t>(left + col)];
                            // Neighbours that touch share a pixel's coverage.
                            into = static_cast<std::uint8_t>(std::min(255, into + glyph[static_cast<std::size_t>(row * gw + col)]));
                        }
                }
                x += advanceAfter(codes, i);
            }
        }
        std::vector<Uint32> pixelsOut(coverage.size());
        // White lets the colour be applied at painting, so one texture serves every colour;
        // coverage 128 becomes 0x80FFFFFF.
        for (std::size_t i = 0; i < coverage.size(); ++i) pixelsOut[i] = (static_cast<Uint32>(coverage[i]) << 24) | 0xFFFFFFu;
        Line line;
        line.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, width, height);
        if (!line.texture) return nullptr;
        SDL_UpdateTexture(line.texture, nullptr, pixelsOut.data(), width * 4);
        line.width = width;
        line.height = height;
        SDL_SetTextureBlendMode(line.texture, SDL_BLENDMODE_BLEND);
        it = lines_.emplace(std::make_tuple(text, pixels, static_cast<int>(align)), line).first;
    }
    // Stamped on a hit as well, so a line in steady use does not age.
    it->second.lastUsed = frame_;
    return &it->second;
}

void TextDrawer::Draw(const std::string& text, float pixelSize, Color colour, const Placement& where, std::vector<DrawOp>& out) {
    if (text.empty() || colour.a <= 0) return;
    // Rounding to whole pixels lets nearby sizes share a texture: 23.6 and 24.3 both use 24. Zero
    // or negative sizes become 1.
    int pixels = std::clamp(static_cast<int>(std::lround(pixelSize)), 1, kMaxTextPixels);
    const Line* line = Render(text, pixels, where.align);
    if (!line) return;
    PlaceTextLine(line->texture, line->width, line->height, pixels, colour, where, out);
}

void TextDrawer::EndFrame() {
    // The flag is true on frames 0, 64, 128 and so on. The callback destroys the texture because a
    // kept line holds only a bare pointer to it.
    frame_keeping::LetGo(lines_, frame_, kKeepFrames, kMaxLines, frame_ % kSweepEvery == 0,
                         [](auto it) { SDL_DestroyTexture(it->second.texture); });
    ++frame_;
}

#include "backends/sdl/TextDrawer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "backends/shared/FrameKeeping.h"
#include "backends/shared/TextLine.h"

namespace {
constexpr std::uint64_t kKeepFrames = 300;
// A played frame draws some 40 lines at the most; the swelling warning and the rising texts
// render a line for each size they pass through, which this bounds.
constexpr std::size_t kMaxLines = 64;
constexpr std::uint64_t kSweepEvery = 64;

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
    if (TTF_Init() != 0) throw FontError(std::string("cannot start the font library: ") + TTF_GetError());
    // Open it once now, so that a missing or broken file is said at start, not mid-game.
    if (!FontOfSize(32)) {
        std::string message = "cannot open the font \"" + path_ + "\": " + TTF_GetError();
        TTF_Quit();
        throw FontError(message);
    }
}

TextDrawer::~TextDrawer() {
    for (auto& [key, line] : lines_) SDL_DestroyTexture(line.texture);
    if (font_) TTF_CloseFont(font_);
    TTF_Quit();
}

TTF_Font* TextDrawer::FontOfSize(int pixels) {
    if (!font_) {
        font_ = TTF_OpenFont(path_.c_str(), pixels);
        if (font_) fontPixels_ = pixels;
        return font_;
    }
    if (pixels != fontPixels_) {
        fontPixels_ = TTF_SetFontSize(font_, pixels) == 0 ? pixels : 0;
        if (fontPixels_ == 0) return nullptr;
    }
    return font_;
}

const TextDrawer::Line* TextDrawer::Render(const std::string& text, int pixels, TextLabel::Align align) {
    auto it = lines_.find(std::make_tuple(std::string_view(text), pixels, static_cast<int>(align)));
    if (it == lines_.end()) {
        TTF_Font* font = FontOfSize(pixels);
        if (!font) return nullptr;
        TTF_SetFontWrappedAlign(font, align == TextLabel::Align::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                      : align == TextLabel::Align::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                         : TTF_WRAPPED_ALIGN_CENTER);
        SDL_Surface* surface = TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), SDL_Color{255, 255, 255, 255}, 0);
        if (!surface) return nullptr;
        Line line;
        line.texture = SDL_CreateTextureFromSurface(renderer_, surface);
        line.width = surface->w;
        line.height = surface->h;
        SDL_FreeSurface(surface);
        if (!line.texture) return nullptr;
        SDL_SetTextureBlendMode(line.texture, SDL_BLENDMODE_BLEND);
        it = lines_.emplace(std::make_tuple(text, pixels, static_cast<int>(align)), line).first;
    }
    it->second.lastUsed = frame_;
    return &it->second;
}

void TextDrawer::Draw(const std::string& text, float pixelSize, Color colour, const Placement& where, std::vector<DrawOp>& out) {
    if (text.empty() || colour.a <= 0) return;
    int pixels = std::clamp(static_cast<int>(std::lround(pixelSize)), 1, kMaxTextPixels);
    const Line* line = Render(text, pixels, where.align);
    if (!line) return;
    PlaceTextLine(line->texture, line->width, line->height, pixels, colour, where, out);
}

void TextDrawer::EndFrame() {
    frame_keeping::LetGo(lines_, frame_, kKeepFrames, kMaxLines, frame_ % kSweepEvery == 0,
                         [](auto it) { SDL_DestroyTexture(it->second.texture); });
    ++frame_;
}

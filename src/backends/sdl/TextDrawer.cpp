#include "backends/sdl/TextDrawer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "backends/shared/TextLine.h"

namespace {
constexpr std::uint64_t kKeepFrames = 300;
constexpr std::size_t kMaxFonts = 48;

}  // namespace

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
    for (auto& [size, font] : fonts_) TTF_CloseFont(font);
    TTF_Quit();
}

TTF_Font* TextDrawer::FontOfSize(int pixels) {
    if (auto it = fonts_.find(pixels); it != fonts_.end()) return it->second;
    if (fonts_.size() >= kMaxFonts) {
        // Sizes come and go with scaled labels; start afresh rather than keep them all. The
        // fonts can go at once (a drawn line needs no font), the lines only at the end of the
        // frame: this frame's draw list already names some of them.
        for (auto& [size, font] : fonts_) TTF_CloseFont(font);
        fonts_.clear();
        letGoLines_ = true;
    }
    TTF_Font* font = TTF_OpenFont(path_.c_str(), pixels);
    if (font) fonts_[pixels] = font;
    return font;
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
    ++frame_;
    if (letGoLines_) {
        letGoLines_ = false;
        for (auto& [key, line] : lines_) SDL_DestroyTexture(line.texture);
        lines_.clear();
        ++generation_;
        return;
    }
    // Every 64 frames is often enough to look for lines gone out of use.
    if (frame_ % 64 != 0) return;
    for (auto it = lines_.begin(); it != lines_.end();) {
        if (frame_ - it->second.lastUsed > kKeepFrames) {
            SDL_DestroyTexture(it->second.texture);
            it = lines_.erase(it);
        } else {
            ++it;
        }
    }
}

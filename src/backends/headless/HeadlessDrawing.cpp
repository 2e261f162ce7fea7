#include "backends/headless/HeadlessDrawing.h"

#include <algorithm>
#include <cmath>

#include "backends/shared/FrameKeeping.h"
#include "backends/shared/SceneDrawer.h"
#include "backends/shared/TextLine.h"
#include "engine/Engine.h"

namespace {
// As the drawing back ends keep their art: what has not been drawn for a while goes, and the
// oldest beyond a bound, so a long soak that asks every frame keeps a few hundred names.
constexpr std::uint64_t kKeepCollects = 300;
constexpr std::size_t kMostEntries = 2000;
// A line's box in the font's proportions: so wide a character and so tall a line, to a pixel
// size of one.
constexpr float kCharacterWidth = 0.6f;
constexpr float kLineHeight = 1.2f;
}  // namespace

HeadlessDrawing::HeadlessDrawing() : drawer_(std::make_unique<SceneDrawer>(*this, *this)) {}

HeadlessDrawing::~HeadlessDrawing() = default;

const DrawList& HeadlessDrawing::Collect(Engine& engine) {
    frame_keeping::LetGo(entries_, collected_, kKeepCollects, kMostEntries, true,
                         [this](auto it) { names_.erase(it->second.id); });
    ++collected_;
    return drawer_->Collect(engine, engine.ScreenWidth(), engine.ScreenHeight());
}

std::string HeadlessDrawing::NameOf(const void* picture) const {
    auto it = names_.find(reinterpret_cast<std::uintptr_t>(picture));
    return it == names_.end() ? std::string() : it->second;
}

void* HeadlessDrawing::Handle(const std::string& key, const std::string& name) {
    auto [it, made] = entries_.try_emplace(key);
    if (made) {
        it->second.id = nextId_++;
        names_[it->second.id] = name;
    }
    it->second.lastUsed = collected_;
    return reinterpret_cast<void*>(it->second.id);
}

void* HeadlessDrawing::Sprite(const std::string& name, int width, int height, bool captioned) {
    std::string key = "sprite " + name + " " + std::to_string(width) + "x" + std::to_string(height) + (captioned ? " captioned" : "");
    return Handle(key, "sprite " + name);
}

BackdropPicture HeadlessDrawing::Backdrop(int width, int height) {
    std::string key = "backdrop " + std::to_string(width) + "x" + std::to_string(height);
    return {Handle(key, "backdrop"), width, height};
}

void HeadlessDrawing::Draw(const std::string& text, float pixelSize, Color colour, const TextPlacement& where,
                           std::vector<DrawOp>& out) {
    if (text.empty() || !(pixelSize > 0)) return;
    int pixels = std::clamp(static_cast<int>(std::lround(pixelSize)), 1, kMaxTextPixels);
    int width = std::max(1, static_cast<int>(std::lround(kCharacterWidth * static_cast<float>(pixels * static_cast<int>(text.size())))));
    int height = std::max(1, static_cast<int>(std::lround(kLineHeight * static_cast<float>(pixels))));
    void* picture = Handle("text " + text + " " + std::to_string(pixels), "text " + text);
    PlaceTextLine(picture, width, height, pixels, colour, where, out);
}

#pragma once
// The drawing of a headless frame, built when asked: the scene drawer that the desktop and
// the web paint from, over pictures and lines of text that are only names. Nothing is
// painted, so tests and the soak can check what a screen would show, and where, without a
// display. A picture keeps its handle while it is drawn, as a painted one would, so that
// two drawings compare as two painted frames do.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "backends/shared/DrawSources.h"

class Engine;
class SceneDrawer;

class HeadlessDrawing : public PictureSource, public TextSource {
public:
    HeadlessDrawing();
    ~HeadlessDrawing() override;
    HeadlessDrawing(const HeadlessDrawing&) = delete;
    HeadlessDrawing& operator=(const HeadlessDrawing&) = delete;

    // The drawing of the scene as it stands, for an output of the engine's screen size.
    const DrawList& Collect(Engine& engine);
    // What an operation's picture shows: "sprite NAME", "backdrop" or "text TEXT"; empty for a
    // plain rectangle (no picture) or a handle that is not one of ours.
    std::string NameOf(const void* picture) const;

    void* Sprite(const std::string& name, int width, int height, bool captioned) override;
    BackdropPicture Backdrop(int width, int height) override;
    void Draw(const std::string& text, float pixelSize, Color colour, const TextPlacement& where,
              std::vector<DrawOp>& out) override;

private:
    struct Entry {
        std::uintptr_t id = 0;
        std::uint64_t lastUsed = 0;
    };
    // The handle of the picture with this key (its name and size), shown as `name`.
    void* Handle(const std::string& key, const std::string& name);

    std::unique_ptr<SceneDrawer> drawer_;
    std::map<std::string, Entry> entries_;
    std::unordered_map<std::uintptr_t, std::string> names_;
    std::uintptr_t nextId_ = 1;  // never reused, so a handle let go never names another picture
    std::uint64_t collected_ = 0;
};

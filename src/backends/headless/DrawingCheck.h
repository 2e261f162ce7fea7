#pragma once
// What a frame would paint, checked without a display. Every picture drawn is one the back
// end made and still keeps. Every rectangle is finite, not empty and meets the screen. Every
// picture and line of text drawn is shown by an object in the scene as it stands, so a
// drawing that shows what a freed or hidden object showed fails.
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>

#include "backends/shared/DrawList.h"
#include "backends/shared/DrawnParts.h"

class Scene;

// What a picture shows ("sprite NAME", "backdrop", "text TEXT"), or empty for a handle the
// back end does not know (HeadlessBackend::DrawnName).
using DrawnNameOf = std::function<std::string(const void*)>;

class DrawingCheck {
public:
    // The drawing's first fault, or nothing.
    std::optional<std::string> Check(const DrawList& drawing, const Scene* scene, const DrawnNameOf& nameOf);

private:
    void FindShown(const Scene& scene);

    // Kept from check to check, so that a soak checking every frame stays cheap.
    PartFinder parts_;
    std::unordered_set<std::string> sprites_;
    std::unordered_set<std::string> texts_;
};

#pragma once
// A scene on the headless back end with boxes that note the pointer events they are given,
// for the tests of pointer routing: to colliders, and to the UI in front of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/headless/HeadlessBackend.h"
#include "engine/Physics.h"
#include "engine/Scene.h"

class PointerProbe : public Component {
public:
    std::vector<std::string>* events = nullptr;

    void OnPointerPress(const PointerEvent& e) override { Note("press", e); }
    void OnPointerDrag(const PointerEvent& e) override { Note("drag", e); }
    void OnPointerRelease(const PointerEvent& e) override { Note("release", e); }

private:
    void Note(const char* what, const PointerEvent& e) {
        events->push_back(Object().name + " " + what + " " + std::to_string(static_cast<int>(e.screenPosition.x)));
    }
};

class PointerWorld : public ::testing::Test {
protected:
    PointerWorld() {
        backend.engine().Scenes().Register("S", [](Scene&) {});
        backend.engine().Scenes().LoadNow("S");
        scene = backend.engine().Scenes().Active();
    }
    // A square collider that notes what it is given in `events`.
    SceneObject& Box(const std::string& name, Vec2 at, float size = 80) {
        SceneObject& object = scene->CreateObject(name);
        object.localPosition = {at.x, at.y, 0};
        object.Add<BoxCollider>().size = {size, size};
        object.Add<PointerProbe>().events = &events;
        return object;
    }

    HeadlessBackend backend;
    Scene* scene = nullptr;
    std::vector<std::string> events;  // "NAME press|drag|release X"
};

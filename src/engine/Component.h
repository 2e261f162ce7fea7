#pragma once
// Components give scene objects their behaviour. The engine calls, in this order of a
// component's life:
//   OnCreate         when it is made (for a scene: after every object of the scene exists and
//                    its fields are set; for a clone: right after cloning)
//   OnEnabled        when it is made on an active object, and whenever its object becomes active
//   OnSceneLoaded    on the components of a scene that has just finished loading
//   OnStart          once, before its first OnFrame (after the scene's load notification)
//   OnFrame          once per frame while its object is active
//   OnDisabled       when its object becomes inactive (its routines are stopped then)
//   OnDestroyed      when its object is destroyed (its routines are stopped first)
// plus the application notifications (focus, quit) and the pointer events routed to its
// object's collider or UI rectangle.
#include <memory>
#include <string>

#include "engine/Math.h"
#include "engine/Routine.h"

class SceneObject;

struct PointerEvent {
    Vec2 screenPosition;  // pixels, y growing upward
};

class Component {
public:
    Component() = default;
    // A copy (a clone) belongs to no object yet and has not started.
    Component(const Component&) : Component() {}
    Component& operator=(const Component&) { return *this; }
    virtual ~Component() = default;

    SceneObject& Object() const { return *object_; }
    bool IsActive() const;

    virtual void OnCreate() {}
    virtual void OnEnabled() {}
    virtual void OnDisabled() {}
    virtual void OnSceneLoaded(const std::string& /*sceneName*/) {}
    virtual void OnStart() {}
    // A component without per-frame work is not called again after its first frame.
    virtual void OnFrame() { noFrameWork_ = true; }
    virtual void OnFocusChanged(bool /*hasFocus*/) {}
    virtual void OnAppQuit() {}
    virtual void OnDestroyed() {}
    virtual void OnPointerPress(const PointerEvent&) {}
    virtual void OnPointerDrag(const PointerEvent&) {}
    virtual void OnPointerRelease(const PointerEvent&) {}

    // Components that can be cloned with their object return a copy of themselves.
    virtual std::unique_ptr<Component> Clone() const { return nullptr; }

    // Per-frame work can be switched off while there is none (an idle highlight) and on again.
    void SetFrameWork(bool wanted);

    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle routine);
    void StopAllRoutines();

private:
    friend class SceneObject;
    friend class Scene;
    SceneObject* object_ = nullptr;
    bool created_ = false;
    bool started_ = false;
    bool noFrameWork_ = false;
    bool inFrameList_ = false;
};

// Gives a component a Clone that copies its fields.
template <class Self, class Base = Component>
class Clonable : public Base {
public:
    using Base::Base;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Self>(static_cast<const Self&>(*this)); }
};

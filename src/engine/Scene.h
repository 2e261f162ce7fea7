#pragma once
// A scene: the objects of one screen of the game. The scene owns its objects; destroying an
// object makes every reference to it read as absent at once and frees it at the end of the
// frame. Unloading the scene destroys all of its objects and their routines.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/SceneObject.h"

class Engine;

class Scene {
public:
    // Made by the engine's scene manager: its objects and their components reach the engine
    // that runs them through it.
    Scene(std::string name, Engine& engine);
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene();

    const std::string& Name() const { return name_; }
    Engine& GetEngine() const { return engine_; }

    SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr);
    // An object to clone from, kept out of play (see SceneObject::IsTemplate).
    SceneObject& CreateTemplate(std::string name);
    // A deep copy: the object, its components (with their field values) and its children.
    // References inside the copy are not remapped: components find their parts in OnCreate.
    SceneObject& Clone(const SceneObject& original, SceneObject* parent = nullptr);
    void Destroy(SceneObject& object);

    // The first active object's T, in creation order.
    template <class T>
    T* FindActive() const {
        for (auto& object : objects_)
            if (!object->IsDestroyed() && object->IsActive())
                if (T* t = object->Find<T>()) return t;
        return nullptr;
    }
    // Every T of the scene's live objects, in creation order.
    template <class T>
    std::vector<T*> FindAll(bool includeInactive = false) const {
        std::vector<T*> found;
        for (auto& object : objects_)
            if (!object->IsDestroyed() && (includeInactive || object->IsActive()))
                for (T* t : object->FindAll<T>()) found.push_back(t);
        return found;
    }
    SceneObject* FindObject(const std::string& objectName) const;
    const std::vector<std::unique_ptr<SceneObject>>& Objects() const { return objects_; }
    std::vector<SceneObject*> Roots() const;

    // The engine's side: building, starting, per-frame calls and the end-of-frame sweep.
    void BeginBuild();
    void EndBuild();
    void StartPending();
    void ForEachActiveComponent(const std::function<void(Component&)>& visit) const;
    // OnFrame of every started component of an active object, in creation order.
    void RunFrameHandlers();
    // A component that had switched its per-frame work off wants it again.
    void WantsFrames(Component& component);
    void CollectDestroyed();
    void DestroyAll();

private:
    friend class SceneObject;
    void Created(Component& component);
    void ActivationChanged() { startDirty_ = true; }
    void Enable(Component& component);
    void DestroyTree(SceneObject& object);

    std::string name_;
    Engine& engine_;
    std::vector<std::unique_ptr<SceneObject>> objects_;
    std::vector<Component*> awaitingCreate_;  // made during the build, created at its end
    std::vector<Component*> awaitingStart_;
    std::vector<Component*> components_;  // every created component, in creation order
    std::vector<Component*> frameCandidates_;  // those that may still have per-frame work
    std::vector<Component*> framing_;          // scratch list of this frame's handlers
    bool building_ = false;
    bool startDirty_ = false;  // a component awaits its start, or an object became active
    bool anyDestroyed_ = false;
};

#pragma once
// A scene object: a name, an active flag, a place in the scene's tree (parent and children),
// a local position and scale, and its components. There is no rotation; a parent's scale
// applies to its children's positions. Objects belong to a Scene, which makes and destroys them.
#include <memory>
#include <optional>
#include <type_traits>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/ObjectHandle.h"

class Scene;

class SceneObject {
public:
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;
    ~SceneObject();

    std::string name;
    Vec3 localPosition{};
    Vec3 localScale{1, 1, 1};

    ObjectHandle Handle() const { return handle_; }
    Scene& GetScene() const { return *scene_; }
    bool IsDestroyed() const { return destroyed_; }
    // A template (like the board's tile) is not in play: never active, never created or
    // started, invisible to look-ups and ray casts; only its clones take part.
    bool IsTemplate() const;

    bool IsActiveSelf() const { return activeSelf_; }
    // Active itself and every ancestor active.
    bool IsActive() const;
    void SetActive(bool active);

    SceneObject* Parent() const { return parent_; }
    const std::vector<SceneObject*>& Children() const { return children_; }
    // Keeps the local position and scale (they are now relative to the new parent).
    void SetParent(SceneObject* parent);

    Vec3 WorldPosition() const;
    Vec3 WorldScale() const;
    void SetWorldPosition(Vec3 position);

    // Adds a component. Outside a scene's build its OnCreate (and OnEnabled) run at once.
    template <class T, class... Args>
    T& Add(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *component;
        Attach(std::move(component));
        return ref;
    }

    // The first component of type T on this object.
    template <class T>
    T* Find() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    // The first T on this object or its descendants (depth first), active or not.
    template <class T>
    T* FindInChildren() const {
        if (T* t = Find<T>()) return t;
        for (SceneObject* child : children_)
            if (T* t = child->FindInChildren<T>()) return t;
        return nullptr;
    }
    // Every T on this object, in the order they were added.
    template <class T>
    std::vector<T*> FindAll() const {
        std::vector<T*> found;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) found.push_back(t);
        return found;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    // The first descendant with this name (depth first).
    SceneObject* FindChild(const std::string& childName) const;

private:
    friend class Scene;
    SceneObject(Scene& scene, std::string objectName);
    void Attach(std::unique_ptr<Component> component);
    void NotifyActivation(bool becameActive);

    Scene* scene_;
    ObjectHandle handle_;
    SceneObject* parent_ = nullptr;
    std::vector<SceneObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    bool destroyed_ = false;
    bool template_ = false;
    // A world position set through SetWorldPosition reads back exactly, as long as neither
    // the local position nor the parent's placement has changed since.
    struct Pinned {
        Vec3 world, local, parentOrigin, parentScale;
    };
    std::optional<Pinned> pinned_;
};

// A reference to a scene object, or to a component of one, that reads as absent once the
// object has been destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { Set(target); }
    Ref(T& target) { Set(&target); }

    T* Get() const {
        if (!target_) return nullptr;
        SceneObject* object = ObjectTable::Resolve(handle_);
        return object && !object->IsDestroyed() ? target_ : nullptr;
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }

private:
    void Set(T* target) {
        target_ = target;
        if (!target) return;
        if constexpr (std::is_base_of_v<SceneObject, T>)
            handle_ = target->Handle();
        else
            handle_ = target->Object().Handle();
    }
    T* target_ = nullptr;
    ObjectHandle handle_;
};

// The first T on `object`, kept in `cache` for the next call: a component that asks every
// frame finds it once. A clone's copy of the cache names its original's T, so a cache that
// names another object's is looked up again.
template <class T>
T* FindKept(const SceneObject& object, Ref<T>& cache) {
    T* kept = cache.Get();
    if (!kept || &kept->Object() != &object) {
        kept = object.Find<T>();
        cache = kept;
    }
    return kept;
}

#pragma once
// Scenes are registered by name with a builder that makes their objects. A load can be held
// back: the new scene replaces the current one only once its activation is allowed, at the
// end of that frame.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/Scene.h"

class SceneLoad {
public:
    explicit SceneLoad(std::string sceneName) : sceneName_(std::move(sceneName)) {}
    bool allowActivation = false;
    // True once the scene has replaced the previous one.
    bool IsDone() const { return done_; }
    // A newer load was asked for before this one activated; this one never will.
    bool IsSuperseded() const { return superseded_; }
    const std::string& SceneName() const { return sceneName_; }

private:
    friend class SceneManager;
    std::string sceneName_;
    bool done_ = false;
    bool superseded_ = false;
};

class SceneManager {
public:
    using Builder = std::function<void(Scene&)>;

    explicit SceneManager(Engine& engine) : engine_(engine) {}
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;
    ~SceneManager();

    void Register(const std::string& name, Builder builder);
    bool IsRegistered(const std::string& name) const { return builders_.contains(name); }

    // Replaces the current scene at once (the first scene at launch; tests). Asked for in the
    // middle of a frame, while handlers and routines walk the scene's objects, it replaces the
    // scene at the frame's fixed point instead, as an allowed load would.
    bool LoadNow(const std::string& name);
    // Begins loading with activation held back. A request made while another is pending
    // replaces it. An unknown name is logged and gives no load.
    std::shared_ptr<SceneLoad> LoadAsync(const std::string& name);
    std::shared_ptr<SceneLoad> Pending() const { return pending_; }

    // Before the first load an empty, unnamed scene stands in, so that look-ups always have one.
    Scene* Active() const {
        if (!active_) active_ = std::make_unique<Scene>("", engine_);
        return active_.get();
    }
    // Counts the scenes made: a scene's address says nothing, since a new one may be made where
    // the last was freed.
    std::uint64_t ScenesMade() const { return scenesMade_; }
    // The active scene's name ("" before the first load).
    const std::string& ActiveName() const { return Active()->Name(); }

    template <class T>
    T* FindActive() const {
        return Active()->FindActive<T>();
    }

    // The engine's side. While a frame's handlers run, the scene must stay where it is.
    void LockForFrame(bool locked) { locked_ = locked; }
    // At the fixed point of the frame.
    void ActivatePendingIfAllowed();
    void StartPending() {
        if (active_) active_->StartPending();
    }
    void CollectDestroyed() {
        if (active_) active_->CollectDestroyed();
    }
    void Unload();

private:
    bool Replace(const std::string& name);

    std::map<std::string, Builder> builders_;
    Engine& engine_;
    mutable std::unique_ptr<Scene> active_;
    std::shared_ptr<SceneLoad> pending_;
    std::uint64_t scenesMade_ = 0;
    bool locked_ = false;
};

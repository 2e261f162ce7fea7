/*
 * Swaps the active scene for one made by a registered builder. LoadNow does so at once or, while
 * the frame is locked, files an already allowed load; LoadAsync files one that waits for
 * permission. ActivatePendingIfAllowed later carries out the filed load through Replace.
 */
#include "engine/SceneManager.h"

#include "engine/Engine.h"
#include "engine/Log.h"

SceneManager::~SceneManager() { Unload(); }

void SceneManager::Register(const std::string& name, Builder builder) { builders_[name] = std::move(builder); }

void SceneManager::Unload() {
    if (!active_) return;
    // Destroy the objects while the scene still counts as active, so that their
    // OnDestroyed handlers can still look around it.
    active_->DestroyAll();
    active_.reset();
}

bool SceneManager::LoadNow(const std::string& name) {
    auto it = builders_.find(name);
    if (it == builders_.end()) {
        Log::Error("Unknown scene \"" + name + "\"");
        return false;
    }
    if (locked_) {
        // The name was checked above, so the load is not null. True here means accepted, with the
        // swap still to come.
        LoadAsync(name)->allowActivation = true;
        return true;
    }
    return Replace(name);
}

bool SceneManager::Replace(const std::string& name) {
    auto it = builders_.find(name);
    if (it == builders_.end()) return false;
    Unload();
    active_ = std::make_unique<Scene>(name, engine_);
    ++scenesMade_;
    active_->BeginBuild();
    it->second(*active_);
    active_->EndBuild();
    return true;
}

std::shared_ptr<SceneLoad> SceneManager::LoadAsync(const std::string& name) {
    if (!builders_.contains(name)) {
        Log::Error("Unknown scene \"" + name + "\"");
        return nullptr;
    }
    if (pending_) pending_->superseded_ = true;
    pending_ = std::make_shared<SceneLoad>(name);
    return pending_;
}

void SceneManager::ActivatePendingIfAllowed() {
    if (!pending_ || !pending_->allowActivation) return;
    // Taken out before Replace, so that a load requested by a handler during the swap becomes the
    // new pending one and is kept.
    std::shared_ptr<SceneLoad> load = std::move(pending_);
    pending_.reset();
    if (Replace(load->SceneName())) load->done_ = true;
}

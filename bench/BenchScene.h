#pragma once
// A headless engine with the real Game scene loaded and its board dealt, for benchmarks.
#include <memory>

#include "backends/headless/HeadlessBackend.h"
#include "board/BoardManager.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/prefs/PreferenceStore.h"
#include "scenes/SceneNames.h"

class BenchGame {
public:
    explicit BenchGame(std::uint64_t seed = 7) {
        Log::SetMinimumLevel(LogLevel::Warning);  // scene start-up lines would drown the table
        previous_ = Preferences::Install(PreferenceStore::InMemory());
        backend_ = std::make_unique<HeadlessBackend>(60);
        Random::Seed(seed);
        RegisterGameScenes(backend_->engine().Scenes());
        backend_->engine().Scenes().LoadNow(kGameScene);
        backend_->Frame();
    }
    ~BenchGame() {
        backend_.reset();
        Preferences::Install(std::move(previous_));
    }
    HeadlessBackend& backend() { return *backend_; }
    BoardManager& board() { return *BoardManager::Instance(); }

private:
    std::unique_ptr<PreferenceStore> previous_;
    std::unique_ptr<HeadlessBackend> backend_;
};

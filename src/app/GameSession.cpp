/*
 * Prepares a run before its engine exists: statics reset, folder locked, preference store
 * installed, then ads and the games service. Each step leans on the one before: the store opens
 * only once the lock's outcome is known, and recovering a lost best score reads and writes through
 * the installed store. A failure that must stop the game fills problem_ and returns early, so
 * ready_ turns true only when the last step succeeds.
 */
#include "app/GameSession.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

#include "engine/ClassWide.h"
#include "engine/Log.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/FolderLock.h"
#include "persistence/SaveData.h"
#include "services/AdService.h"
#include "services/GamesService.h"
#include "services/online/OnlineGames.h"
#include "services/standin/HouseAds.h"
#include "services/standin/LeaderboardStore.h"
#include "services/standin/LocalGames.h"

namespace {
// A damaged store whose best could not be read loses the player's best record; the highest
// score this device kept in the leaderboard file (reported from that best) stands in for it.
void RecoverBestFromTheLeaderboard(const std::filesystem::path& folder) {
    // LoadHighScore answers through this static, so its value is set aside and zeroed first; with
    // no stored key, stored then stays 0.
    const std::int32_t inMemory = SaveData::HighScore;
    SaveData::HighScore = 0;
    const bool readable = Preferences::Active().HasKey(SaveData::kHighScoreDataKey) && SaveData::LoadHighScore();
    const std::int32_t stored = SaveData::HighScore;
    SaveData::HighScore = inMemory;
    if (readable) return;
    std::int64_t kept = 0;
    try {
        if (auto board = LeaderboardStore::OpenFolderForReading(folder)) {
            // Only this device's own player counts; the other entries on the boards are skipped,
            // and the highest over all boards is kept.
            const std::string player = LocalGamesScript().playerId;
            for (const std::string& id : board->Boards())
                for (const LeaderboardEntry& entry : board->Entries(id))
                    if (entry.playerId == player) kept = std::max(kept, entry.score);
        }
    } catch (const std::exception& e) {
        Log::Warning(std::string("SaveData: the best score could not be read from the damaged store, nor from the leaderboard (") +
                     e.what() + ")");
        return;
    }
    // With no entry of the player's, kept is still 0 and nothing is written over the store.
    if (kept <= stored) return;
    // Board scores are 64-bit and the best is 32-bit: 3000000000 would be kept as 2147483647, not
    // wrapped to a negative number.
    const std::int32_t best = static_cast<std::int32_t>(std::min<std::int64_t>(kept, INT32_MAX));
    // SaveHighScore takes no argument and writes what the static holds, so the static carries the
    // recovered best just for the call.
    SaveData::HighScore = best;
    if (SaveData::SaveHighScore())
        Log::Warning("SaveData: the best score could not be read from the damaged store; took " + std::to_string(best) +
                     ", the highest this device kept in the leaderboard");
    SaveData::HighScore = inMemory;
}
}  // namespace

bool InstallGamesService(const GameOptions& options, net::Network* network,
                         const std::optional<std::filesystem::path>& folder, std::string& problem) {
    if (!options.leaderboard) {
        auto games = std::make_shared<LocalGames>();
        games->script.dataFolder = folder;
        games::Install(games);
        return true;
    }
    if (!network) {
        problem = "match3: --leaderboard is not available on this platform";
        return false;
    }
    std::string unreachable;
    OnlineSetup setup;
    setup.http = network->Connect(*options.leaderboard, unreachable);
    if (!setup.http) {
        problem = "match3: --leaderboard \"" + *options.leaderboard + "\": " + unreachable;
        return false;
    }
    setup.keys = network->Keys();
    setup.dataFolder = folder;
    // Logged before the install, because the move below empties setup.
    Log::Info("Leaderboard: the shared board at " + setup.http->Describe());
    games::Install(std::make_shared<OnlineGames>(std::move(setup)));
    return true;
}

GameSession::GameSession(const GameOptions& options, net::Network* network) {
    Log::SetMinimumLevel(options.quiet ? LogLevel::Warning : LogLevel::Info);
    ClassWide::ResetAll();
    std::unique_ptr<PreferenceStore> store;
    std::optional<std::filesystem::path> folder;
    try {
        folder = DataFolder::Resolve(options.dataDir);
        // Kept apart from problem_, so a lock that failed for another reason does not mark the
        // session as refused.
        std::string problem;
        FolderLock::Result taken = FolderLock::Result::Failed;
        lock_ = FolderLock::Hold(*folder, taken, problem);
        // Two games on one folder would each overwrite the other's records. A lock that cannot
        // be held for another reason is said by the stores, which then only read the folder.
        if (taken == FolderLock::Result::HeldElsewhere) {
            problem_ = "match3: " + problem + "; close it first, or give this one another --data-dir";
            return;
        }
        store = PreferenceStore::OpenFolder(*folder);
    } catch (const std::exception& e) {
        if (options.dataDir) {
            // A folder the player named and we cannot use: say so rather than lose their data.
            problem_ = "match3: cannot use the data folder \"" + *options.dataDir + "\": " + e.what();
            return;
        }
        Log::Warning(std::string("No data folder (") + e.what() + "); nothing will be kept");
        store = PreferenceStore::InMemory();
        // Without a folder the games service also gets none, and no recovery is tried.
        folder.reset();
    }
    Preferences::Install(std::move(store));
    if (folder && Preferences::Active().StartedAfresh()) RecoverBestFromTheLeaderboard(*folder);
    ads::Install(std::make_unique<HouseAds>());
    // The folder is passed on only when the store itself is on disk, so leaderboard scores are not
    // kept where preferences are not.
    if (!InstallGamesService(options, network, folder && Preferences::Active().OnDisk() ? folder : std::nullopt, problem_)) return;
    ready_ = true;
}

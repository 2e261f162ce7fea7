#include "app/GameSession.h"

#include <unistd.h>

#include <stdexcept>

#include "engine/ClassWide.h"
#include "engine/Log.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/FolderLock.h"
#include "engine/prefs/PreferenceStore.h"
#include "services/AdService.h"
#include "services/GamesService.h"
#include "services/standin/HouseAds.h"
#include "services/online/OnlineGames.h"
#include "services/standin/LocalGames.h"

bool InstallGamesService(const GameOptions& options, net::Network* network,
                         const std::optional<std::filesystem::path>& folder, std::ostream& err) {
    if (!options.leaderboard) {
        auto games = std::make_shared<LocalGames>();
        games->script.dataFolder = folder;
        games::Install(games);
        return true;
    }
    if (!network) {
        err << "match3: --leaderboard is not available on this platform\n";
        return false;
    }
    std::string problem;
    OnlineSetup setup;
    setup.http = network->Connect(*options.leaderboard, problem);
    if (!setup.http) {
        err << "match3: --leaderboard \"" << *options.leaderboard << "\": " << problem << "\n";
        return false;
    }
    setup.keys = network->Keys();
    setup.dataFolder = folder;
    Log::Info("Leaderboard: the shared board at " + setup.http->Describe());
    games::Install(std::make_shared<OnlineGames>(std::move(setup)));
    return true;
}

GameSession::GameSession(const GameOptions& options, std::ostream& err, net::Network* network) {
    Log::SetMinimumLevel(options.quiet ? LogLevel::Warning : LogLevel::Info);
    ClassWide::ResetAll();
    std::unique_ptr<PreferenceStore> store;
    std::optional<std::filesystem::path> folder;
    try {
        folder = DataFolder::Resolve(options.dataDir);
        std::string problem;
        switch (FolderLock::Take(*folder, lock_, problem)) {
            case FolderLock::Result::Taken: break;
            case FolderLock::Result::HeldElsewhere:
                // Two games on one folder would each overwrite the other's records.
                err << "match3: " << problem << "; close it first, or give this one another --data-dir\n";
                return;
            case FolderLock::Result::Failed:
                // A folder that cannot be written keeps nothing of this run to be overwritten;
                // the store says so itself.
                if (access(folder->c_str(), W_OK) == 0)
                    Log::Warning("Data folder: " + problem + "; a second game on this folder would not be stopped");
                break;
        }
        store = PreferenceStore::OpenFolder(*folder);
    } catch (const std::exception& e) {
        if (options.dataDir) {
            // A folder the player named and we cannot use: say so rather than lose their data.
            err << "match3: cannot use the data folder \"" << *options.dataDir << "\": " << e.what() << "\n";
            return;
        }
        Log::Warning(std::string("No data folder (") + e.what() + "); nothing will be kept");
        store = PreferenceStore::InMemory();
        folder.reset();
    }
    Preferences::Install(std::move(store));
    ads::Install(std::make_unique<HouseAds>());
    if (!InstallGamesService(options, network, folder && Preferences::Active().OnDisk() ? folder : std::nullopt, err)) return;
    ready_ = true;
}

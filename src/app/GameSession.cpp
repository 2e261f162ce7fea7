#include "app/GameSession.h"

#include <stdexcept>

#include "app/RunState.h"
#include "engine/Log.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/FolderLock.h"
#include "engine/prefs/PreferenceStore.h"
#include "services/AdService.h"
#include "services/GamesService.h"
#include "services/standin/HouseAds.h"
#include "services/standin/LocalGames.h"

GameSession::GameSession(const GameOptions& options, std::ostream& err) {
    Log::SetMinimumLevel(options.quiet ? LogLevel::Warning : LogLevel::Info);
    ResetRunState();
    std::unique_ptr<PreferenceStore> store;
    std::optional<std::filesystem::path> folder;
    try {
        folder = DataFolder::Resolve(options.dataDir);
        std::string problem;
        FolderLock::Result taken = FolderLock::Result::Failed;
        lock_ = FolderLock::Hold(*folder, taken, problem);
        // Two games on one folder would each overwrite the other's records. A lock that cannot
        // be held for another reason is said by the stores, which then only read the folder.
        if (taken == FolderLock::Result::HeldElsewhere) {
            err << "match3: " << problem << "; close it first, or give this one another --data-dir\n";
            return;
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
    auto games = std::make_shared<LocalGames>();
    if (folder && Preferences::Active().OnDisk()) games->script.dataFolder = *folder;
    games::Install(games);
    ready_ = true;
}

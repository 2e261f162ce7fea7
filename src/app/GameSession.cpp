#include "app/GameSession.h"

#include <stdexcept>

#include "engine/Log.h"
#include "engine/prefs/DataFolder.h"
#include "engine/prefs/PreferenceStore.h"

GameSession::GameSession(const GameOptions& options, std::ostream& err) {
    Log::SetMinimumLevel(options.quiet ? LogLevel::Warning : LogLevel::Info);
    std::unique_ptr<PreferenceStore> store;
    try {
        store = PreferenceStore::OpenFolder(DataFolder::Resolve(options.dataDir));
    } catch (const std::exception& e) {
        if (options.dataDir) {
            // A folder the player named and we cannot use: say so rather than lose their data.
            err << "match3: cannot use the data folder \"" << *options.dataDir << "\": " << e.what() << "\n";
            return;
        }
        Log::Warning(std::string("No data folder (") + e.what() + "); nothing will be kept");
        store = PreferenceStore::InMemory();
    }
    previous_ = Preferences::Install(std::move(store));
    ready_ = true;
}

GameSession::~GameSession() {
    if (ready_) Preferences::Install(std::move(previous_));
    Log::SetMinimumLevel(LogLevel::Info);
}

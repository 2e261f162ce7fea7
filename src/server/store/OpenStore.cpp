#include "server/store/OpenStore.h"

#include <filesystem>
#include <system_error>

#include "server/store/embedded/EmbeddedStore.h"

namespace server {

std::unique_ptr<ScoreStore> OpenStore(const ServerOptions& options) {
    if (options.store == "embedded") {
        std::error_code error;
        std::filesystem::create_directories(options.dataDir, error);
        if (error) throw StoreUnavailable("--data " + options.dataDir + ": " + error.message());
        return std::make_unique<EmbeddedStore>(std::filesystem::path(options.dataDir) / "leaderboard-server.db");
    }
    throw StoreUnavailable("the " + options.store + " store is not built in yet");
}

}  // namespace server

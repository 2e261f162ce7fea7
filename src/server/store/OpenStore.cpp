/*
 * Turns the server's options into one open store, chosen by the text in options.store, and refuses
 * settings it cannot use with StoreUnavailable.
 */
#include "server/store/OpenStore.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "server/Boards.h"
#include "server/store/embedded/EmbeddedStore.h"
#include "server/store/shared/RankKeys.h"
#include "server/store/shared/SharedStore.h"

namespace server {

namespace {

std::unique_ptr<ScoreStore> OpenShared(const ServerOptions& options) {
    shared::SharedStoreOptions shared;
    shared.postgres = options.postgres;
    // A non-empty redisCluster wins: only its endpoints are parsed then, and options.redis is
    // ignored.
    shared.cluster = !options.redisCluster.empty();
    try {
        shared.redis = shared::parseEndpoints(shared.cluster ? options.redisCluster : options.redis);
    } catch (const std::invalid_argument& e) {
        throw StoreUnavailable(std::string("--redis: ") + e.what());
    }
    shared.boards = StoredBoards(options.boards);
    // A limit equal to kMaxFoldedScore still passes; only a higher one is refused, before the
    // store is made.
    if (options.maxScore > shared::kMaxFoldedScore)
        throw StoreUnavailable("the postgres store ranks scores up to " + std::to_string(shared::kMaxFoldedScore) +
                               "; --max-score " + std::to_string(options.maxScore) + " is beyond it");
    return std::make_unique<shared::SharedStore>(std::move(shared));
}

}  // namespace

std::unique_ptr<ScoreStore> OpenStore(const ServerOptions& options) {
    if (options.store == "embedded") {
        std::error_code error;
        // A directory that exists already is no error, so a restart passes here. The error_code
        // form keeps a failure from leaving as a filesystem_error.
        std::filesystem::create_directories(options.dataDir, error);
        if (error) throw StoreUnavailable("--data " + options.dataDir + ": " + error.message());
        return std::make_unique<EmbeddedStore>(std::filesystem::path(options.dataDir) / "leaderboard-server.db");
    }
    if (options.store == "postgres") return OpenShared(options);
    throw StoreUnavailable("the " + options.store + " store is not built in yet");
}

}  // namespace server

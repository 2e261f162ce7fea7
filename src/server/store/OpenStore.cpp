#include "server/store/OpenStore.h"

namespace server {

std::unique_ptr<ScoreStore> OpenStore(const ServerOptions& options) {
    throw StoreUnavailable("the " + options.store + " store is not built in yet");
}

}  // namespace server

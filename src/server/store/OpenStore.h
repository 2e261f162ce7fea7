#pragma once
// The store that --store names, opened with its own options.
#include <memory>

#include "server/ServerOptions.h"
#include "server/store/ScoreStore.h"

namespace server {

// Throws StoreUnavailable (with a message for the log) when the store cannot be opened.
std::unique_ptr<ScoreStore> OpenStore(const ServerOptions& options);

}  // namespace server

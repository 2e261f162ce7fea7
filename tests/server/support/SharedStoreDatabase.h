#pragma once
// For the service tests on the shared store: a PostgreSQL database of each server's data
// folder's own (made on first use, on the server MATCH3_PG names), so tests running at once
// never share a board, and a server restarted on the same folder finds its scores again.
#include <filesystem>
#include <string>

namespace server::testing {

// The --pg value for a server on `dataDir`.
std::string SharedStoreDatabaseFor(const std::filesystem::path& dataDir);

}  // namespace server::testing

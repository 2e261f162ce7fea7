/*
 * Turns a data folder's path into a database name, creates that database if the catalog doesn't
 * list it, and returns the admin URI pointed at it.
 */
#include "server/support/SharedStoreDatabase.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>

#include "server/store/shared/PgConnection.h"
#include "server/store/shared/StoreErrors.h"

namespace server::testing {

std::string SharedStoreDatabaseFor(const std::filesystem::path& dataDir) {
    const char* uri = std::getenv("MATCH3_PG");
    if (uri == nullptr || *uri == '\0') throw std::runtime_error("MATCH3_PG is not set: run under scripts/services");
    char name[32];
    // Seven characters, 16 hex digits and the NUL take 24 of the 32 bytes.
    std::snprintf(name, sizeof name, "m3test_%016zx", std::hash<std::string>{}(dataDir.string()));
    shared::PgConnection admin(uri);
    const bool exists =
        admin.run("database_exists", "SELECT 1 FROM pg_database WHERE datname = $1", {std::string(name)}).rows() == 1;
    if (!exists) admin.exec(std::string("CREATE DATABASE ") + name);  // letters and hex digits of ours
    const std::string base(uri);
    // Swaps what follows the last slash: a URI ending in /postgres ends in /m3test_ and the digits
    // instead.
    return base.substr(0, base.rfind('/') + 1) + name;
}

}  // namespace server::testing

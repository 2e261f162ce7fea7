#pragma once

// The shared stores' tests run against real servers that scripts/services starts and names
// in the environment; without them those tests are skipped with a note saying how to run
// them.
#include <gtest/gtest.h>

#include "server/store/shared/PgConnection.h"

#include <cstdlib>
#include <random>
#include <string>

namespace shared_services {

inline std::string setting(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// A hash tag of this run's own, so runs and tests sharing one cluster never meet.
inline std::string freshTag(const std::string& prefix) {
    std::random_device rd;
    return prefix + std::to_string(rd()) + std::to_string(rd());
}

// The same server, another database: MATCH3_PG is a URI (postgresql://user@host:port/db).
inline std::string withDatabase(const std::string& uri, const std::string& database) {
    return uri.substr(0, uri.rfind('/') + 1) + database;
}

// A database of its own on the services' PostgreSQL, as a new deployment starts with.
inline std::string freshDatabase() {
    const std::string name = freshTag("m3fresh");
    server::shared::PgConnection(setting("MATCH3_PG")).exec("CREATE DATABASE " + name);  // letters and digits of ours
    return withDatabase(setting("MATCH3_PG"), name);
}

} // namespace shared_services

#define MATCH3_NEEDS_SERVICE(var)                                                                          \
    if (shared_services::setting(var).empty())                                                             \
    GTEST_SKIP() << var << " is not set: run under scripts/services run -- ...  (see scripts/services)"

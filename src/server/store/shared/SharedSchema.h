#pragma once

#include <string>

namespace server::shared {

class PgConnection;

// Makes the shared store's tables, sequence and submit function where they are missing.
// Several servers may start at once: one makes them, the others wait and find them.
void EnsureSchema(PgConnection& db);

} // namespace server::shared

#pragma once
// The game's files (prefs.db, leaderboard.db) live in a folder that the page keeps in the
// browser's IndexedDB. SQLite writes them in memory; after every commit of either store the
// folder is copied to IndexedDB in one transaction, so a commit reaches it whole or not at all, and a tab
// killed afterwards loses nothing. A browser that refuses the storage (private mode, a full
// quota) is said once in the log, and the game goes on with what it has in memory.

namespace web_storage {
// The folder the page mounted (and filled from IndexedDB) before the game started.
inline constexpr const char* kDataDir = "/data";
// Copies the folder to IndexedDB (at once, or after a copy still under way).
void Sync();
// From now on every commit of either store is followed by Sync.
void SyncAfterEveryCommit();
}  // namespace web_storage

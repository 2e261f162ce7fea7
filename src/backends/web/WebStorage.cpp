/*
 * Has the page save the data folder, on request or through the store's commit hook.
 */
#include "backends/web/WebStorage.h"

#include <emscripten.h>

#include "engine/storage/StoreFile.h"

EM_JS(void, match3_storage_sync, (), { Module.match3Storage.sync(); });

namespace web_storage {
void Sync() { match3_storage_sync(); }

void SyncAfterEveryCommit() { storage::StoreFile::SetCommitHook(Sync); }
}  // namespace web_storage

#pragma once
// What the desktop's and the web's store files (StoreFile.cpp, StoreFileRows.cpp) share.
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "engine/storage/KeptCopies.h"

namespace storage::parts {

void RunCommitHook();
// The file's device and inode: a file replaced or removed under the store has others.
std::optional<std::pair<dev_t, ino_t>> IdentityOf(const std::filesystem::path& file);
// Names the older copies that keeping a new one removed, if any.
void SayCopiesRemoved(const std::string& logName, const KeptCopy& kept);
// A damaged file (or one not ours, `what` says which) kept aside and a new one in its place.
void SayStartedAfresh(const std::string& logName, const std::string& what, const KeptCopy& kept, bool damaged, std::size_t carried);

}  // namespace storage::parts

#pragma once
// A look at a store's write-ahead log as found, before SQLite opens it. SQLite reads a log up
// to its first frame that fails its checksum and quietly drops every commit after it, so a
// single changed bit there loses the newest records without a word.
#include <string>

namespace storage {
// What is wrong with the log, or "" when every frame SQLite will not read is an ordinary
// leftover: frames of an older pass through the log, a transaction never committed, or the
// last frame cut short by a kill. (A log cut at a frame's end cannot be told from one a kill
// stopped there.)
std::string WalProblem(const std::string& wal);
}  // namespace storage

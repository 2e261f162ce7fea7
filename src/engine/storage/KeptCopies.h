#pragma once
// Copies of a store file kept aside, as FILE.TAG-TIMESTAMP with the log beside it as
// FILE.TAG-TIMESTAMP-wal. Only the newest few are kept, so that a file damaged run after run
// does not fill the disk.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace storage {

// A store file and its log as found, before anything opened them.
struct Snapshot {
    std::optional<std::string> file;
    std::optional<std::string> wal;
    static Snapshot Of(const std::filesystem::path& file);
};

struct KeptCopy {
    std::filesystem::path name;               // empty when the copy could not be written
    std::vector<std::filesystem::path> gone;  // older copies removed to keep the newest `keep`
};
KeptCopy KeepCopy(const std::filesystem::path& file, const std::string& tag, const Snapshot& found, int keep);

// The whole file written, flushed to the disk, and then renamed into place.
bool WriteWhole(const std::filesystem::path& file, const std::string& bytes);
// The folder's entries (a rename, a removal) made to last.
void SyncFolder(const std::filesystem::path& folder);

}  // namespace storage

/*
 * Writes the bytes of a store file and its log, already held in memory, under a new name beside
 * the original, then deletes the oldest copies beyond the number to keep. KeepCopy drives it: it
 * picks a free name from Timestamp, hands the log and the file to WriteWhole, lists the copies
 * through CopiesOf and ends with SyncFolder. The names are the only record of age, so the form
 * KeepCopy builds and the form CopiesOf takes apart have to change together.
 */
#include "engine/storage/KeptCopies.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <system_error>

#include "engine/storage/WholeFile.h"

namespace storage {
namespace {

// Eight digits, a T, six digits and a Z make 16 characters, the width CopiesOf cuts out of a name.
// In UTC the names keep their order when local clocks are set back.
std::string Timestamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// symlink_status does not follow a link, so a link whose target is gone still counts as a name in
// use.
bool Exists(const std::filesystem::path& file) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(file, ec));
}

// The kept copies of file, oldest first: their names sort by the time they were kept (a name
// taken in the same second carries -1, -2, ... after the time).
std::vector<std::filesystem::path> CopiesOf(const std::filesystem::path& file) {
    struct Found {
        std::string when;
        int n;
        std::filesystem::path path;
    };
    std::vector<Found> found;
    const std::string stem = file.filename().string() + ".";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        // A log belongs to its copy; listed by itself it would count against the number to keep.
        if (name.rfind(stem, 0) != 0 || name.ends_with("-wal") || name.ends_with("-shm")) continue;
        const std::string rest = name.substr(stem.size());
        for (const std::string tag : {"damaged-", "not-ours-"}) {
            if (rest.rfind(tag, 0) != 0) continue;
            const std::string when = rest.substr(tag.size(), 16);
            const std::string after = rest.substr(std::min(rest.size(), tag.size() + 16));
            // Compared as a number, since as text -10 would sort before -2.
            const int n = after.size() > 1 && after[0] == '-' ? std::atoi(after.c_str() + 1) : 0;
            found.push_back({when, n, entry.path()});
        }
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return std::tie(a.when, a.n) < std::tie(b.when, b.n); });
    std::vector<std::filesystem::path> paths;
    for (Found& f : found) paths.push_back(std::move(f.path));
    return paths;
}

}  // namespace

Snapshot Snapshot::Of(const std::filesystem::path& file) { return {ReadWhole(file), ReadWhole(file.string() + "-wal")}; }

bool WriteWhole(const std::filesystem::path& file, const std::string& bytes) {
    const std::string temporary = file.string() + ".part";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return false;
    std::size_t done = 0;
    // write may take fewer bytes than asked, so each turn goes on from `done`; an error leaves it
    // short and the file is given up.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    // Flushed before the rename, or a power cut could leave the final name on data that never
    // reached the disk.
    const bool written = done == bytes.size() && ::fsync(fd) == 0;
    ::close(fd);
    std::error_code ec;
    if (written) std::filesystem::rename(temporary, file, ec);
    if (!written || ec) {
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

void SyncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

KeptCopy KeepCopy(const std::filesystem::path& file, const std::string& tag, const Snapshot& found, int keep) {
    KeptCopy kept;
    if (!found.file) return kept;
    const std::string stem = file.string() + "." + tag + "-" + Timestamp();
    for (int n = 0; n < 1000 && kept.name.empty(); ++n) {
        const std::filesystem::path target = n == 0 ? stem : stem + "-" + std::to_string(n);
        if (Exists(target) || Exists(target.string() + "-wal")) continue;
        // The log goes first: once the copy's own name exists, its log is already beside it.
        if (found.wal && !WriteWhole(target.string() + "-wal", *found.wal)) return kept;
        if (!WriteWhole(target, *found.file)) {
            std::error_code ec;
            std::filesystem::remove(target.string() + "-wal", ec);
            return kept;
        }
        kept.name = target;
    }
    if (kept.name.empty()) return kept;
    std::vector<std::filesystem::path> copies = CopiesOf(file);
    // Signed, so that 2 copies with 5 to keep give -3 and the loop does not run; an unsigned count
    // would wrap.
    const auto surplus = static_cast<std::ptrdiff_t>(copies.size()) - keep;
    for (std::ptrdiff_t k = 0; k < surplus; ++k) {
        std::error_code ec;
        std::filesystem::remove(copies[static_cast<std::size_t>(k)], ec);
        std::filesystem::remove(copies[static_cast<std::size_t>(k)].string() + "-wal", ec);
        std::filesystem::remove(copies[static_cast<std::size_t>(k)].string() + "-shm", ec);
        if (!ec) kept.gone.push_back(copies[static_cast<std::size_t>(k)]);
    }
    SyncFolder(file.parent_path());
    return kept;
}

}  // namespace storage

#include "engine/storage/StoreFile.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <system_error>

namespace sqlite {
namespace {

// Marks a file the game made; older files carry 0 and are recognised by their table.
constexpr const char* kApplicationId = "1832022884";  // 0x6D32F064

// A database file holds whole pages; SQLite reads a file cut short as if the lost bytes were
// zeros, which no check notices.
std::string LengthProblem(Connection& db, std::uintmax_t bytes) {
    const std::string pageSize = db.Scalar("PRAGMA page_size");
    const auto page = static_cast<std::uintmax_t>(std::stoll(pageSize.empty() ? "0" : pageSize));
    if (page == 0 || bytes % page != 0)
        return "its length (" + std::to_string(bytes) + " bytes) is not a whole number of " + pageSize + "-byte pages";
    return {};
}

std::string Timestamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// Why an existing table of the layout's name cannot be used, or "" when it can: a column
// the game reads is missing, or its rows are not one per key.
std::string LayoutProblem(Connection& db, const Layout& layout) {
    try {
        db.Prepare(("SELECT " + std::string(layout.columns) + " FROM " + layout.table + " LIMIT 0").c_str());
    } catch (const Error& e) {
        return e.what();
    }
    const std::string unique = db.Scalar(
        std::string("SELECT 1 FROM pragma_index_list('") + layout.table + "') AS i WHERE i.\"unique\" = 1 AND "
        "(SELECT group_concat(name) FROM (SELECT name FROM pragma_index_info(i.name) ORDER BY seqno)) = '" +
        layout.key + "'");
    return unique == "1" ? "" : layout.keyProblem;
}
}  // namespace

std::optional<FileIdentity> IdentityOf(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return std::nullopt;
    return FileIdentity(info.st_dev, info.st_ino);
}

Opened OpenStoreFile(const std::filesystem::path& file, const Layout& layout, bool readOnly) {
    using Outcome = Opened::Outcome;
    Opened opened;
    auto fail = [&](Outcome outcome, std::string reason) {
        opened.connection.Close();
        opened.outcome = outcome;
        opened.reason = std::move(reason);
        return std::move(opened);
    };

    struct stat info {};
    const bool exists = ::stat(file.c_str(), &info) == 0;
    if (exists && !S_ISREG(info.st_mode)) return fail(Outcome::NotAFile, "it is not a regular file");
    // SQLite would otherwise fail on every write without saying which file is in the way.
    for (const char* side : {"-wal", "-shm"}) {
        struct stat sideInfo {};
        const std::string sideFile = file.string() + side;
        if (::lstat(sideFile.c_str(), &sideInfo) == 0 && !S_ISREG(sideInfo.st_mode))
            return fail(Outcome::NotAFile, sideFile + " is in the way: it is not a regular file");
    }
    if (!exists && readOnly) return fail(Outcome::Absent, "there is no file");
    // SQLite takes an empty file for a new database; a file of ours always holds its header.
    if (exists && info.st_size < 100)
        return fail(Outcome::NotOurs, "it holds " + std::to_string(info.st_size) + " bytes, too few for a database");

    try {
        opened.connection =
            Connection::Open(file, readOnly ? Connection::Mode::ReadOnly : exists ? Connection::Mode::ReadWrite : Connection::Mode::ReadWriteCreate);
    } catch (const Error& e) {
        return fail(e.Damage() ? Outcome::Damaged : Outcome::Unusable, e.what());
    }
    Connection& db = opened.connection;
    sqlite3_busy_timeout(db.handle(), 1000);
    // SQLite quietly opens a file it may not write read-only; every save would then fail.
    if (!readOnly && sqlite3_db_readonly(db.handle(), "main") == 1)
        return fail(Outcome::Unusable, "the file cannot be written: it is read-only");

    // Look before changing anything: a damaged file must be kept exactly as it was found.
    try {
        if (exists) {
            if (std::string problem = LengthProblem(db, static_cast<std::uintmax_t>(info.st_size)); !problem.empty())
                return fail(Outcome::Damaged, problem);
            // The full check: it also compares every index with its table, which look-ups go through.
            Statement check = db.Prepare("PRAGMA integrity_check");
            std::string verdict = check.Step() ? check.Text(0) : "no verdict";
            if (verdict != "ok") return fail(Outcome::Damaged, "integrity check failed: " + verdict);
        }
        bool hasTable = false;
        std::string others;
        Statement tables = db.Prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
        while (tables.Step()) {
            const std::string name = tables.Text(0);
            if (name == layout.table) hasTable = true;
            else others += (others.empty() ? "" : ", ") + name;
        }
        const std::string id = db.Scalar("PRAGMA application_id");
        if (id != "0" && id != kApplicationId) return fail(Outcome::NotOurs, "it belongs to another program (application id " + id + ")");
        if (!hasTable && !others.empty()) return fail(Outcome::NotOurs, "it holds another program's tables (" + others + ")");
        if (hasTable)
            if (std::string problem = LayoutProblem(db, layout); !problem.empty())
                return fail(Outcome::Damaged, "its " + std::string(layout.table) + " table has another layout: " + problem);
        if (!readOnly) {
            db.Exec("PRAGMA journal_mode = WAL");
            db.Exec("PRAGMA synchronous = FULL");
            // The log is copied into the file every 16 pages and cut back after, so that a long
            // session does not leave megabytes of it on a small disk (by default it grows to 4 MB).
            db.Exec("PRAGMA journal_size_limit = 65536");
            db.Exec("PRAGMA wal_autocheckpoint = 16");
            db.Exec(layout.create);
            if (id == "0") db.Exec(std::string("PRAGMA application_id = ") + kApplicationId);
        }
    } catch (const Error& e) {
        // A check that cannot run for a lock or a failing disk says nothing about the file,
        // which must then stay where it is.
        return fail(e.Damage() ? Outcome::Damaged : Outcome::Unusable, e.what());
    }
    opened.outcome = Outcome::Ready;
    return opened;
}

std::filesystem::path KeepAside(const std::filesystem::path& file, const std::string& tag) {
    const std::string stem = file.string() + "." + tag + "-" + Timestamp();
    for (int n = 0; n < 1000; ++n) {
        std::filesystem::path target = n == 0 ? stem : stem + "-" + std::to_string(n);
        std::error_code ec;
        if (std::filesystem::exists(target, ec) || ec) continue;
        if (std::filesystem::exists(target.string() + "-wal", ec) || std::filesystem::exists(target.string() + "-shm", ec)) continue;
        std::filesystem::rename(file, target, ec);
        if (ec) return {};
        for (const char* side : {"-wal", "-shm"}) {
            std::filesystem::path from = file.string() + side;
            if (std::filesystem::exists(from, ec)) std::filesystem::rename(from, target.string() + side, ec);
        }
        return target;
    }
    return {};
}

}  // namespace sqlite

/*
 * Picks the folder for the game's files and makes sure it exists. Resolve takes the caller's
 * folder or asks Default, which only reads the environment and the user database; Resolve alone
 * touches the folder on disk.
 */
#include "engine/storage/DataFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace {
std::optional<std::filesystem::path> HomeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return std::filesystem::path(home);
    std::vector<char> buffer(16384);
    // The strings of entry live in buffer, so the path is built from pw_dir before returning. A
    // user without an entry gives result 0 with found still null, hence both tests.
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr && found->pw_dir != nullptr &&
        *found->pw_dir != '\0')
        return std::filesystem::path(found->pw_dir);
    return std::nullopt;
}
}  // namespace

std::filesystem::path DataFolder::Default() {
    // A relative XDG_DATA_HOME is to be ignored, so the folder does not move with the working directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0' && std::filesystem::path(xdg).is_absolute())
        return std::filesystem::path(xdg) / "match3";
    if (auto home = HomeFolder()) return *home / ".local" / "share" / "match3";
    throw std::runtime_error("no data folder: neither XDG_DATA_HOME nor a home folder is set; pass --data-dir DIR");
}

std::filesystem::path DataFolder::Resolve(const std::optional<std::string>& dataDirArgument) {
    // An empty name is an error here and does not fall back to the default.
    if (dataDirArgument && dataDirArgument->empty()) throw std::runtime_error("--data-dir needs a folder name");
    std::filesystem::path folder = dataDirArgument ? std::filesystem::path(*dataDirArgument) : Default();
    std::error_code ec;
    // If the path cannot be examined, exists returns false and creation below reports the reason.
    if (std::filesystem::exists(folder, ec) && !std::filesystem::is_directory(folder, ec))
        throw std::runtime_error("the data folder " + folder.string() + " is not a folder");
    std::filesystem::create_directories(folder, ec);
    // The error code is tested, not the return value, which is false for a folder that already
    // existed.
    if (ec) throw std::runtime_error("cannot create the data folder " + folder.string() + ": " + ec.message());
    if (!std::filesystem::is_directory(folder, ec)) throw std::runtime_error("the data folder " + folder.string() + " is not a folder");
    return folder;
}

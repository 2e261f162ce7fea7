#pragma once
// Where the game keeps its files when no --data-dir is given: $XDG_DATA_HOME/match3, else
// ~/.local/share/match3.
#include <filesystem>
#include <optional>
#include <string>

namespace DataFolder {
// The default folder, not created. Throws std::runtime_error when neither XDG_DATA_HOME nor a
// home folder is known.
std::filesystem::path Default();
// The folder to use: the given one, else the default; created when missing. Throws
// std::runtime_error with the reason when it cannot be made.
std::filesystem::path Resolve(const std::optional<std::string>& dataDirArgument);
}  // namespace DataFolder

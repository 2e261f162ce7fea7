#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace storage {

// A file's bytes, read through the C library (no streams: the web build would carry their
// whole locale machinery for this alone); nothing when it cannot be opened or read.
std::optional<std::string> ReadWhole(const std::filesystem::path& file);

}  // namespace storage

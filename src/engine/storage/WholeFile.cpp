/*
 * Reads a file in 16 KiB chunks into one string, closing it on every way out.
 */
#include "engine/storage/WholeFile.h"

#include <cstdio>
#include <memory>

namespace storage {

std::optional<std::string> ReadWhole(const std::filesystem::path& file) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(file.c_str(), "rb"), &std::fclose);
    if (!in) return std::nullopt;
    std::string bytes;
    char chunk[16384];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, in.get())) > 0;) bytes.append(chunk, got);
    // fread also returns 0 on an error, so without this a half-read file would pass as whole.
    if (std::ferror(in.get())) return std::nullopt;
    return bytes;
}

}  // namespace storage

#pragma once
// The web build's files, served from one folder: nothing outside it is reachable (no "..",
// no escapes that decode to one, no symbolic link that leads out), each file with its MIME
// type, and a precompressed FILE.br or FILE.gz beside it sent instead when the client takes it.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace server {

struct StaticFile {
    std::filesystem::path file;  // what to send
    std::string contentType;
    std::string contentEncoding;  // "br", "gzip" or empty
};

class StaticFiles {
public:
    // Throws std::invalid_argument when `root` is not a folder.
    explicit StaticFiles(const std::filesystem::path& root);
    // The file for a request's path (without its query), or nothing: not found or not allowed.
    std::optional<StaticFile> Resolve(std::string_view path, std::string_view acceptEncoding) const;

private:
    std::optional<std::filesystem::path> Inside(const std::filesystem::path& candidate) const;
    std::filesystem::path root_;  // canonical
};

std::string ContentTypeOf(const std::filesystem::path& file);
// Whether an Accept-Encoding header allows `coding` (its q is not 0).
bool AcceptsEncoding(std::string_view header, std::string_view coding);

}  // namespace server

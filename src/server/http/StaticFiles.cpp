/*
 * Maps a request's path to a file under one root folder. Resolve decodes and checks the path, then
 * lets Inside settle where it really leads, and at last looks for a packed copy the client
 * accepts. Packed copies pass through Inside too, so the rule about the root holds for whatever is
 * sent. The root is made canonical once and not changed by the lookups.
 */
#include "server/http/StaticFiles.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>

#include "server/api/Query.h"

namespace server {
namespace {

// Changes ASCII letters only, so the result does not depend on the locale.
std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

std::string ContentTypeOf(const std::filesystem::path& file) {
    // Only the last extension counts, dot included: "APP.JS" gives ".js", "app.js.map" gives
    // ".map".
    const std::string extension = Lower(file.extension().string());
    static const std::pair<const char*, const char*> kTypes[] = {
        {".html", "text/html; charset=utf-8"},
        {".htm", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".wasm", "application/wasm"},
        {".json", "application/json"},
        {".webmanifest", "application/manifest+json"},
        {".css", "text/css; charset=utf-8"},
        {".png", "image/png"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
        {".txt", "text/plain; charset=utf-8"},
        {".data", "application/octet-stream"},
    };
    for (const auto& [ext, type] : kTypes) {
        if (extension == ext) return type;
    }
    return "application/octet-stream";
}

// Passes over items that name another coding: "gzip;q=0, br" refuses gzip and allows br. The
// header is lowered but coding is not, so it must be given in lower case. An empty header allows
// nothing.
bool AcceptsEncoding(std::string_view header, std::string_view coding) {
    while (!header.empty()) {
        const std::size_t comma = header.find(',');
        std::string_view item = header.substr(0, comma);
        header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
        const std::size_t semicolon = item.find(';');
        const std::string name = Lower(Trim(item.substr(0, semicolon)));
        if (name != coding && name != "*") continue;
        if (semicolon == std::string_view::npos) return true;
        std::string parameter = Lower(Trim(item.substr(semicolon + 1)));
        parameter.erase(std::remove(parameter.begin(), parameter.end(), ' '), parameter.end());
        // q=0, q=0.0, q=0.00...: refused.
        if (parameter.rfind("q=", 0) == 0) {
            // "0.5" holds a 5 and is accepted; "0.000" is only zeros and a dot.
            const std::string value = parameter.substr(2);
            if (value.find_first_not_of("0.") == std::string::npos) return false;
        }
        return true;
    }
    return false;
}

StaticFiles::StaticFiles(const std::filesystem::path& root) {
    std::error_code error;
    root_ = std::filesystem::canonical(root, error);
    if (error || !std::filesystem::is_directory(root_)) {
        throw std::invalid_argument("--static " + root.string() + ": not a folder");
    }
}

std::optional<std::filesystem::path> StaticFiles::Inside(const std::filesystem::path& candidate) const {
    std::error_code error;
    // Fails for a path that does not exist, so missing files end here.
    const std::filesystem::path real = std::filesystem::canonical(candidate, error);
    if (error) return std::nullopt;
    // The real path, links resolved, must lie under the root.
    const std::string rootText = root_.string() + "/";
    // The slash at the end matters: with the root /srv/web it keeps out /srv/web-old/a.js.
    if (real.string().compare(0, rootText.size(), rootText) != 0) return std::nullopt;
    if (!std::filesystem::is_regular_file(real, error)) return std::nullopt;
    return real;
}

std::optional<StaticFile> StaticFiles::Resolve(std::string_view path, std::string_view acceptEncoding) const {
    if (path.empty() || path.front() != '/') return std::nullopt;
    const std::optional<std::string> decoded = PercentDecode(path, false);
    if (!decoded || decoded->find('\\') != std::string::npos) return std::nullopt;
    std::string relative = decoded->substr(1);
    // "/" becomes "index.html" and "/docs/" becomes "docs/index.html"; "/docs" stays a folder,
    // which Inside refuses.
    if (relative.empty() || relative.back() == '/') relative += "index.html";
    std::filesystem::path asked;
    for (const auto& part : std::filesystem::path(relative)) {
        if (part == ".." || part == "." || part.empty()) return std::nullopt;
        asked /= part;
    }
    // An absolute path, as left by "//etc/x", replaces root_ in this join, so Inside's check is
    // what turns it away.
    const std::optional<std::filesystem::path> file = Inside(root_ / asked);
    if (!file) return std::nullopt;
    // The type comes from the name asked for, so app.js.br still goes out as JavaScript.
    StaticFile found{*file, ContentTypeOf(asked), {}};
    // In order of preference: br wins when the client takes both and both copies exist.
    static const std::pair<const char*, const char*> kCodings[] = {{"br", ".br"}, {"gzip", ".gz"}};
    for (const auto& [coding, suffix] : kCodings) {
        if (!AcceptsEncoding(acceptEncoding, coding)) continue;
        if (const auto packed = Inside(root_ / std::filesystem::path(asked.string() + suffix))) {
            found.file = *packed;
            found.contentEncoding = coding;
            break;
        }
    }
    return found;
}

}  // namespace server

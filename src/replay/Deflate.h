#pragma once
// zlib streams for the record's body: zlib itself on the desktop and the server, stb's
// encoder and decoder on the web (no zlib there); both read what either writes.
#include <optional>
#include <string>
#include <string_view>

namespace replay {

std::string Deflate(std::string_view raw);
// Empty when the stream is broken or inflates to more than maxBytes.
std::optional<std::string> Inflate(std::string_view compressed, std::size_t maxBytes);

}  // namespace replay

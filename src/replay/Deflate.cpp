/*
 * Compresses a text to a zlib stream and restores it under a size limit. The same two functions
 * are written twice, with stb for Emscripten and with zlib elsewhere, and the build picks one
 * pair. Both pairs report failure alike: an empty string from Deflate, no value from Inflate.
 */
#include "replay/Deflate.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

#ifdef __EMSCRIPTEN__
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#include <stb_image.h>
#else
#include <zlib.h>
#endif

namespace replay {

#ifdef __EMSCRIPTEN__

// stb returns a buffer from malloc, so the pointer frees it with std::free. An empty result can
// only mean failure, since even empty input makes a stream with a header and a checksum.
std::string Deflate(std::string_view raw) {
    int length = 0;
    std::unique_ptr<unsigned char, decltype(&std::free)> out(
        stbi_zlib_compress(reinterpret_cast<unsigned char*>(const_cast<char*>(raw.data())),
                           static_cast<int>(raw.size()), &length, 8),
        &std::free);
    return out ? std::string(reinterpret_cast<char*>(out.get()), static_cast<std::size_t>(length)) : std::string();
}

std::optional<std::string> Inflate(std::string_view compressed, std::size_t maxBytes) {
    // Decoded into a buffer of the largest size allowed, so a stream that would inflate past
    // it fails rather than grows.
    std::string out(maxBytes, '\0');
    const int length = stbi_zlib_decode_buffer(out.data(), static_cast<int>(out.size()), compressed.data(),
                                               static_cast<int>(compressed.size()));
    // The length check also guards the read of the last four bytes below.
    if (length < 0 || compressed.size() < 4) return std::nullopt;
    out.resize(static_cast<std::size_t>(length));
    // stb does not check the stream's closing checksum (Adler-32 of what it inflates); zlib
    // does, and a damaged record must read as damaged on every build.
    std::uint32_t a = 1, b = 0;
    // Both sums stay below 65521, so each fits in 16 bits. For the single byte "a" (97) both are
    // 98, which packs to 0x00620062.
    for (unsigned char c : out) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    // The checksum ends the stream, highest byte first.
    const auto* tail = reinterpret_cast<const unsigned char*>(compressed.data() + compressed.size() - 4);
    const std::uint32_t stored = (std::uint32_t{tail[0]} << 24) | (std::uint32_t{tail[1]} << 16) |
                                 (std::uint32_t{tail[2]} << 8) | std::uint32_t{tail[3]};
    if (((b << 16) | a) != stored) return std::nullopt;
    return out;
}

#else

std::string Deflate(std::string_view raw) {
    // compressBound gives the worst case, so the output has room for any input; compress2 then
    // sets length to the bytes really written.
    uLongf length = compressBound(static_cast<uLong>(raw.size()));
    std::string out(length, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK) {
        return {};
    }
    out.resize(length);
    return out;
}

std::optional<std::string> Inflate(std::string_view compressed, std::size_t maxBytes) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return std::nullopt;
    std::string out;
    char buffer[16384];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - stream.avail_out);
        // Checked after every piece, so the output passes the limit by at most one buffer before
        // the loop stops. The error code only serves to end the loop as a failure.
        if (out.size() > maxBytes) status = Z_BUF_ERROR;
        // Input used up before the stream's end: the stream was cut.
        if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) status = Z_DATA_ERROR;
    }
    // Bytes left over after the stream's end count as damage too. The stream is released before
    // either return.
    const bool whole = status == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    if (!whole) return std::nullopt;
    return out;
}

#endif

}  // namespace replay

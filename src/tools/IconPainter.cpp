// match3_icons DIR: the web app's icons, painted by the game's own art code and written as
// PNG files into DIR: a tile on the game's backdrop at the sizes phones ask for, and a
// maskable one whose picture keeps to the middle that every mask shape leaves.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "backends/shared/Art.h"
#include "backends/shared/Picture.h"

namespace {
std::uint32_t Crc(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0xFFFFFFFFu) {
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc;
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void Chunk(std::vector<std::uint8_t>& png, const char* type, const std::vector<std::uint8_t>& data) {
    Put32(png, static_cast<std::uint32_t>(data.size()));
    std::vector<std::uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    Put32(png, Crc(body.data(), body.size()) ^ 0xFFFFFFFFu);
}

// RGBA rows in a PNG, the image data in zlib's stored (uncompressed) blocks: the icons are
// small, and the server's compression does the rest.
std::vector<std::uint8_t> Png(const std::vector<std::uint8_t>& rgba, int width, int height) {
    std::vector<std::uint8_t> raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        auto row = rgba.begin() + static_cast<std::ptrdiff_t>(y) * width * 4;
        raw.insert(raw.end(), row, row + width * 4);
    }
    std::vector<std::uint8_t> z{0x78, 0x01};
    for (std::size_t at = 0; at < raw.size() || at == 0;) {
        std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
        bool last = at + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<std::uint8_t>(n));
        z.push_back(static_cast<std::uint8_t>(n >> 8));
        z.push_back(static_cast<std::uint8_t>(~n));
        z.push_back(static_cast<std::uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at), raw.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
        if (last) break;
    }
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    Put32(z, (b << 16) | a);
    std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    Put32(header, static_cast<std::uint32_t>(width));
    Put32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 6, 0, 0, 0});
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", {});
    return png;
}

// The backdrop with a tile over it; `inset` is the share of the side the tile takes.
std::vector<std::uint8_t> Icon(int size, float inset) {
    Picture backdrop(size, size);
    PaintBackdrop(backdrop);
    auto pixels = backdrop.Bytes();
    int tileSize = static_cast<int>(static_cast<float>(size) * inset);
    Picture tile(tileSize, tileSize);
    art::Tile(tile, 0);
    auto tilePixels = tile.Bytes();
    int offset = (size - tileSize) / 2;
    for (int y = 0; y < tileSize; ++y)
        for (int x = 0; x < tileSize; ++x) {
            const std::uint8_t* src = &tilePixels[static_cast<std::size_t>((y * tileSize + x) * 4)];
            std::uint8_t* dst = &pixels[static_cast<std::size_t>(((y + offset) * size + x + offset) * 4)];
            float alpha = static_cast<float>(src[3]) / 255.0f;
            for (int c = 0; c < 3; ++c)
                dst[c] = static_cast<std::uint8_t>(static_cast<float>(src[c]) * alpha + static_cast<float>(dst[c]) * (1 - alpha));
            dst[3] = 255;
        }
    return Png(pixels, size, size);
}

bool Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: match3_icons DIR\n");
        return 2;
    }
    std::string dir = argv[1];
    struct Wanted {
        const char* name;
        int size;
        float inset;
    };
    // A maskable icon keeps its picture inside the middle 80% circle.
    const Wanted icons[] = {{"icon-192.png", 192, 0.78f}, {"icon-512.png", 512, 0.78f}, {"maskable-512.png", 512, 0.56f},
                            {"apple-touch-icon.png", 180, 0.78f}};
    for (const Wanted& w : icons)
        if (!Write(dir + "/" + w.name, Icon(w.size, w.inset))) {
            std::fprintf(stderr, "match3_icons: cannot write %s/%s\n", dir.c_str(), w.name);
            return 1;
        }
    return 0;
}

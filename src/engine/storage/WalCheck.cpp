#include "engine/storage/WalCheck.h"

#include <cstdint>

namespace storage {
namespace {
constexpr std::size_t kHeaderBytes = 32;
constexpr std::size_t kFrameHeaderBytes = 24;

std::uint32_t BigEndian(const std::string& bytes, std::size_t at) {
    auto b = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + k])); };
    return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

// The log's running checksum, in the word order its magic number names.
struct Checksum {
    bool bigEndian;
    std::uint32_t s0 = 0, s1 = 0;
    void Add(const std::string& bytes, std::size_t at, std::size_t length) {
        for (std::size_t k = at; k + 8 <= at + length; k += 8) {
            s0 += Word(bytes, k) + s1;
            s1 += Word(bytes, k + 4) + s0;
        }
    }
    std::uint32_t Word(const std::string& bytes, std::size_t at) const {
        const std::uint32_t big = BigEndian(bytes, at);
        return bigEndian ? big : (big >> 24) | ((big >> 8) & 0xff00) | ((big << 8) & 0xff0000) | (big << 24);
    }
    bool Matches(const std::string& bytes, std::size_t at) const { return BigEndian(bytes, at) == s0 && BigEndian(bytes, at + 4) == s1; }
};
}  // namespace

std::string WalProblem(const std::string& wal) {
    if (wal.size() < kHeaderBytes) return {};  // no frame was ever written
    const std::uint32_t magic = BigEndian(wal, 0);
    const std::uint32_t pageSize = BigEndian(wal, 8);
    const bool pageSizeValid = pageSize >= 512 && pageSize <= 65536 && (pageSize & (pageSize - 1)) == 0;
    const bool holdsFrames = wal.size() >= kHeaderBytes + kFrameHeaderBytes + 512;
    if ((magic & 0xfffffffe) != 0x377f0682 || !pageSizeValid) return holdsFrames ? "its header is damaged" : "";
    Checksum sum{(magic & 1) != 0};
    sum.Add(wal, 0, 24);
    if (!sum.Matches(wal, 24)) return holdsFrames ? "its header fails its checksum" : "";

    const std::uint32_t salt1 = BigEndian(wal, 16), salt2 = BigEndian(wal, 20);
    const std::size_t frameBytes = kFrameHeaderBytes + pageSize;
    auto ofThisPass = [&](std::size_t at) { return BigEndian(wal, at + 8) == salt1 && BigEndian(wal, at + 12) == salt2; };
    const std::size_t frames = (wal.size() - kHeaderBytes) / frameBytes;
    std::size_t frame = 0;
    for (; frame < frames; ++frame) {
        const std::size_t at = kHeaderBytes + frame * frameBytes;
        if (!ofThisPass(at)) return {};  // the end of this pass: what follows is older
        sum.Add(wal, at, 8);
        sum.Add(wal, at + kFrameHeaderBytes, pageSize);
        if (!sum.Matches(wal, at + 16)) break;
    }
    // The last frame cut short is what a kill during a write leaves (a write cut by a kill
    // stops where it stood), and no commit is lost with it.
    if (frame == frames) return {};
    // A frame that fails its checksum is what a kill between a frame's header and its page
    // leaves at the end of a pass; with frames of this pass after it, it was changed.
    for (std::size_t later = frame + 1; later < frames; ++later)
        if (ofThisPass(kHeaderBytes + later * frameBytes))
            return "frame " + std::to_string(frame + 1) + " of " + std::to_string(frames) +
                   " fails its checksum, and SQLite reads none of the frames after it";
    return {};
}
}  // namespace storage

#pragma once
// LEB128 varints and zigzag signed values over a byte string, for the record's body.
#include <cstdint>
#include <string>
#include <string_view>

namespace replay {

void PutVarint(std::string& out, std::uint64_t value);
inline void PutSigned(std::string& out, std::int64_t value) {
    PutVarint(out, (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63));
}

// Reads from a view that it advances; every read is checked against the end.
class VarintReader {
public:
    explicit VarintReader(std::string_view bytes) : bytes_(bytes) {}
    // False at the end of the bytes or on a varint longer than 64 bits.
    bool Varint(std::uint64_t& value);
    bool Signed(std::int64_t& value);
    bool Bytes(std::size_t count, std::string_view& out);
    bool AtEnd() const { return bytes_.empty(); }

private:
    std::string_view bytes_;
};

}  // namespace replay

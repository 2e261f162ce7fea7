/*
 * Turns a table's rows into one string of bytes and back, with a check on each row and another on
 * the whole. EncodeRows appends everything to a string through the Put helpers; DecodeRows goes
 * through the same fields in the same order with a Reader and ReadValue, so a change to one side
 * needs the same change on the other. Decoding does not stop at a bad checksum: it still gathers
 * the rows whose own check holds and leaves the caller to act on the verdict.
 */
#include "engine/storage/RowFile.h"

#include <cstdint>
#include <cstring>
#include <optional>

namespace storage {
namespace {

constexpr char kMagic[] = "m3store\n";
// sizeof counts the closing zero of the literal, which is not written to the file: 9 - 1 = 8.
constexpr std::size_t kMagicSize = sizeof kMagic - 1;
constexpr std::uint32_t kVersion = 1;

// The cast matters: a plain char may be negative, and widening it would flip the upper bits of the
// hash as well.
std::uint64_t Fnv64(const char* data, std::size_t size) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ static_cast<unsigned char>(data[i])) * 0x100000001b3ULL;
    return hash;
}
std::uint32_t Fnv32(const char* data, std::size_t size) {
    std::uint32_t hash = 0x811c9dc5U;
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ static_cast<unsigned char>(data[i])) * 0x01000193U;
    return hash;
}

// Shifts give the same bytes whatever the machine's own byte order: 258 in 4 bytes becomes 02 01
// 00 00.
void PutUnsigned(std::string& out, std::uint64_t n, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((n >> (8 * i)) & 0xff);
}
void PutBytes(std::string& out, const std::string& bytes) {
    PutUnsigned(out, bytes.size(), 4);
    out += bytes;
}

// Reads forward through the file; every read checks that the bytes are there.
class Reader {
public:
    // Keeps a reference, so the string must outlive the reader. The position never passes `end_`
    // through a read, which keeps `end_ - at_` from wrapping below zero.
    Reader(const std::string& bytes, std::size_t end) : bytes_(bytes), end_(end) {}
    std::size_t At() const { return at_; }
    void Seek(std::size_t at) { at_ = at; }
    std::optional<std::uint64_t> Unsigned(int bytes) {
        if (end_ - at_ < static_cast<std::size_t>(bytes)) return std::nullopt;
        std::uint64_t n = 0;
        for (int i = 0; i < bytes; ++i) n |= std::uint64_t{static_cast<unsigned char>(bytes_[at_++])} << (8 * i);
        return n;
    }
    std::optional<std::string> Bytes() {
        const auto size = Unsigned(4);
        // The stated length is compared with what is left before anything is copied, so a damaged
        // length cannot ask for a huge string.
        if (!size || end_ - at_ < *size) return std::nullopt;
        std::string out = bytes_.substr(at_, *size);
        at_ += *size;
        return out;
    }

private:
    const std::string& bytes_;
    std::size_t end_;
    std::size_t at_ = 0;
};

// Gives nothing both for a value cut short and for an unknown kind: without knowing the kind there
// is no telling how many bytes to skip to the next value.
std::optional<Value> ReadValue(Reader& in) {
    const auto kind = in.Unsigned(1);
    if (!kind) return std::nullopt;
    Value value;
    value.type = static_cast<int>(*kind);
    switch (value.type) {
        case kNull: return value;
        case kInteger: {
            const auto n = in.Unsigned(8);
            if (!n) return std::nullopt;
            value.integer = static_cast<std::int64_t>(*n);
            return value;
        }
        case kReal: {
            const auto bits = in.Unsigned(8);
            if (!bits) return std::nullopt;
            std::memcpy(&value.real, &*bits, sizeof value.real);
            return value;
        }
        case kText:
        case kBlob: {
            auto bytes = in.Bytes();
            if (!bytes) return std::nullopt;
            value.bytes = std::move(*bytes);
            return value;
        }
        default: return std::nullopt;
    }
}

}  // namespace

// The number of values in a row is not written. DecodeRows takes it from the layout's columns, so
// each row must hold exactly that many.
std::string EncodeRows(const Layout& layout, const std::vector<Row>& rows) {
    std::string out(kMagic, kMagicSize);
    PutUnsigned(out, kVersion, 4);
    PutBytes(out, layout.table);
    PutBytes(out, layout.columns);
    PutUnsigned(out, rows.size(), 4);
    for (const Row& row : rows) {
        const std::size_t start = out.size();
        for (const Value& value : row) {
            out += static_cast<char>(value.type);
            switch (value.type) {
                case kInteger: PutUnsigned(out, static_cast<std::uint64_t>(value.integer), 8); break;
                case kReal: {
                    std::uint64_t bits = 0;
                    std::memcpy(&bits, &value.real, sizeof bits);
                    PutUnsigned(out, bits, 8);
                    break;
                }
                case kText:
                case kBlob: PutBytes(out, value.bytes); break;
                default: break;
            }
        }
        // The hash is worked out before PutUnsigned appends to `out`, so it covers the row's bytes
        // and not itself.
        PutUnsigned(out, Fnv32(out.data() + start, out.size() - start), 4);
    }
    PutUnsigned(out, Fnv64(out.data(), out.size()), 8);
    return out;
}

DecodedRows DecodeRows(const std::string& bytes, const Layout& layout) {
    DecodedRows out;
    // Moves the result out, so a call to it has to be the last use of `out`, as in a return.
    auto verdict = [&](DecodedRows::Verdict v, std::string reason) {
        out.verdict = v;
        out.reason = std::move(reason);
        return std::move(out);
    };
    using Verdict = DecodedRows::Verdict;
    // The file as the game writes it always holds its header; anything shorter is not ours.
    if (bytes.size() < kMagicSize + 8)
        return verdict(Verdict::NotOurs, "it holds " + std::to_string(bytes.size()) + " bytes, too few for a store");
    if (bytes.compare(0, kMagicSize, kMagic, kMagicSize) != 0) return verdict(Verdict::Damaged, "it does not begin with a store's header");
    const std::size_t body = bytes.size() - 8;
    // Rows are read up to the very end: a file cut inside its checksum still has them whole.
    Reader in(bytes, bytes.size());
    in.Seek(kMagicSize);
    const auto version = in.Unsigned(4);
    if (!version) return verdict(Verdict::Damaged, "its header is cut short");
    if (*version != kVersion) return verdict(Verdict::NotOurs, "it is written in format " + std::to_string(*version) + ", which this build does not read");
    const auto table = in.Bytes();
    const auto columns = in.Bytes();
    const auto count = in.Unsigned(4);
    if (!table || !columns || !count) return verdict(Verdict::Damaged, "its header is cut short");
    if (*table != layout.table) return verdict(Verdict::NotOurs, "it holds another table (" + *table + ")");
    // Compared as text, spaces included: "a,b" does not match a file written with "a, b", and none
    // of its rows are read.
    if (*columns != layout.columns)
        return verdict(Verdict::Damaged, "its " + std::string(layout.table) + " table has another layout: columns " + *columns);

    Reader tail(bytes, bytes.size());
    tail.Seek(body);
    // The size check at the top leaves at least 8 bytes from `body` on, so this read always has a
    // value.
    const bool checksumHolds = *tail.Unsigned(8) == Fnv64(bytes.data(), body);
    const std::size_t width = ColumnNames(layout).size();
    std::uint64_t damagedRows = 0;
    // The count comes from the file and may be wrong, so running out of bytes ends the loop too.
    for (std::uint64_t r = 0; r < *count && in.At() < bytes.size(); ++r) {
        const std::size_t start = in.At();
        Row row;
        while (row.size() < width) {
            auto value = ReadValue(in);
            if (!value) break;
            row.push_back(std::move(*value));
        }
        const std::size_t end = in.At();
        const auto check = in.Unsigned(4);
        if (row.size() != width || !check) break;  // the rest cannot be told apart from noise
        // A flipped bit inside a number leaves the lengths intact, so only this row is dropped and
        // the next one is read from the right place.
        if (*check == Fnv32(bytes.data() + start, end - start)) out.rows.push_back(std::move(row));
        else ++damagedRows;
    }
    // Ending at `body` shows that nothing lies between the last row and the checksum. A file cut 3
    // bytes short inside its checksum fails here, yet hands over all its rows if their own checks
    // hold.
    if (checksumHolds && damagedRows == 0 && out.rows.size() == *count && in.At() == body) return verdict(Verdict::Whole, "");
    std::string reason = checksumHolds ? "its rows do not add up" : "its checksum does not match (damaged, or cut short)";
    if (out.rows.size() != *count)
        reason += "; " + std::to_string(out.rows.size()) + " of its " + std::to_string(*count) + " rows are whole";
    return verdict(Verdict::Damaged, reason);
}

}  // namespace storage

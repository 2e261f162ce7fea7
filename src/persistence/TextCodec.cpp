/*
 * Converts text between UTF-8 and UTF-16 little-endian bytes, and bytes to and from Base64,
 * checking input strictly on the way. The functions share no changing state, only the alphabet and
 * the lookup table derived from it. Either decoding direction throws DataPackError at the first
 * fault and returns no partial result. SaveData uses the Base64 pair to keep game records as text.
 */
#include "persistence/TextCodec.h"

#include <array>

namespace {
// A symbol's position is its six-bit value, so the order is part of the stored format: changing it
// would make existing text decode to other bytes.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Inverts the alphabet, with -1 for characters outside it. "=" is also -1, which is why
// Base64Decode tests for it separately. The cast to unsigned char keeps the index from going
// negative where char is signed.
constexpr std::array<int, 256> DecodeTable() {
    std::array<int, 256> table{};
    for (int& v : table) v = -1;
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
    return table;
}

// Low byte first: 0x20AC is written as AC 20. The unit must fit 16 bits, so larger code points are
// split before they get here.
void PutUnit(std::vector<std::uint8_t>& out, std::uint32_t unit) {
    out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    out.push_back(static_cast<std::uint8_t>(unit >> 8));
}

// Pads to at least four digits, and the do loop gives zero a digit too. Base64Decode drops the
// first two for a single byte: 0x1F becomes "001F", then "1F".
std::string Hex(std::uint32_t value) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    do {
        text.insert(text.begin(), digits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    while (text.size() < 4) text.insert(text.begin(), '0');
    return text;
}
}  // namespace

std::vector<std::uint8_t> TextCodec::Utf8ToUtf16LE(std::string_view utf8) {
    std::vector<std::uint8_t> out;
    // An upper bound: one to three UTF-8 bytes make one two-byte unit, and four make two units.
    out.reserve(utf8.size() * 2);
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The high bits of the first byte give the sequence length. A stray continuation byte, or
        // a byte from 0xF8 up, gives 0 and is refused below.
        std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        auto bad = [&] { return DataPackError("text is not valid UTF-8 at byte " + std::to_string(i)); };
        if (length == 0 || i + length > utf8.size()) throw bad();
        // The shift leaves just the payload bits: mask 0x1F for two bytes, 0x0F for three, 0x07
        // for four.
        std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0) != 0x80) throw bad();
            code = (code << 6) | (next & 0x3F);
        }
        static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        // Refuses overlong forms, such as C0 80 for zero, along with surrogates and values above
        // the Unicode range. Each accepted character thus has a single spelling, which the way
        // back reproduces.
        if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) throw bad();
        if (code >= 0x10000) {
            // Splits the remaining 20 bits into two halves of ten: 0x1F600 leaves 0xF600, which
            // gives D83D and DE00.
            code -= 0x10000;
            PutUnit(out, 0xD800 + (code >> 10));
            PutUnit(out, 0xDC00 + (code & 0x3FF));
        } else {
            PutUnit(out, code);
        }
        i += length;
    }
    return out;
}

std::string TextCodec::Utf16LEToUtf8(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() % 2 != 0) throw DataPackError("stored text has an odd number of bytes (" + std::to_string(bytes.size()) + ") for UTF-16");
    std::string out;
    auto unitAt = [&](std::size_t index) { return static_cast<std::uint32_t>(bytes[index * 2] | (bytes[index * 2 + 1] << 8)); };
    const std::size_t units = bytes.size() / 2;
    for (std::size_t i = 0; i < units; ++i) {
        std::uint32_t code = unitAt(i);
        // The bound is tested before the next unit is read, so a high surrogate at the very end
        // falls to the error branch.
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < units && unitAt(i + 1) >= 0xDC00 && unitAt(i + 1) <= 0xDFFF) {
            // Undoes the split in Utf8ToUtf16LE: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
            // 0x1F600. The extra step of i then skips the low half.
            code = 0x10000 + ((code - 0xD800) << 10) + (unitAt(i + 1) - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            throw DataPackError("stored text holds an unpaired UTF-16 surrogate U+" + Hex(code) + " at unit " + std::to_string(i));
        }
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            // Two-byte form: 0xE9 becomes C3 A9. The longer forms below add further six-bit groups
            // in the same way.
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

std::string TextCodec::Base64Encode(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        // Missing bytes count as zero bits and their symbols become "=". The single byte 0x4D
        // gives block 0x4D0000, values 19 and 16, hence "TQ==".
        const std::uint32_t block = (std::uint32_t{bytes[i]} << 16) | (left > 1 ? std::uint32_t{bytes[i + 1]} << 8 : 0) |
                                    (left > 2 ? std::uint32_t{bytes[i + 2]} : 0);
        out += kAlphabet[(block >> 18) & 0x3F];
        out += kAlphabet[(block >> 12) & 0x3F];
        out += left > 1 ? kAlphabet[(block >> 6) & 0x3F] : '=';
        out += left > 2 ? kAlphabet[block & 0x3F] : '=';
    }
    return out;
}

std::vector<std::uint8_t> TextCodec::Base64Decode(std::string_view text) {
    static constexpr auto kTable = DecodeTable();
    std::string symbols;
    symbols.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
        if (c != '=' && kTable[static_cast<unsigned char>(c)] < 0)
            throw DataPackError("stored text is not valid Base64: " +
                                (c > ' ' && c < 0x7F ? "character '" + std::string(1, c) + "'" : "byte 0x" + Hex(static_cast<unsigned char>(c)).substr(2)) +
                                " at position " + std::to_string(i) + " is outside the alphabet");
        symbols += c;
    }
    // Checked after white space is gone, and needed by the loop below, which reads four symbols at
    // a time.
    if (symbols.size() % 4 != 0)
        throw DataPackError("stored text is not valid Base64: its length " + std::to_string(symbols.size()) + " is not a multiple of 4");
    const std::size_t padding = symbols.size() >= 1 && symbols.back() == '=' ? (symbols.size() >= 2 && symbols[symbols.size() - 2] == '=' ? 2 : 1) : 0;
    // Without any "=" find returns npos, which is never below the size, so unpadded text passes.
    // "A=B=" has padding 1 but its first "=" at 1, below 3, and is refused.
    if (symbols.find('=') < symbols.size() - padding) throw DataPackError("stored text is not valid Base64: \"=\" before its end");
    std::vector<std::uint8_t> out;
    out.reserve(symbols.size() / 4 * 3);
    for (std::size_t i = 0; i < symbols.size(); i += 4) {
        std::uint32_t block = 0;
        // "=" adds zero bits just to keep the positions right: "TQ==" gives 0x4D0000 again, and
        // the two tests below leave out the bytes that padding stands for.
        for (std::size_t k = 0; k < 4; ++k) block = (block << 6) | static_cast<std::uint32_t>(symbols[i + k] == '=' ? 0 : kTable[static_cast<unsigned char>(symbols[i + k])]);
        out.push_back(static_cast<std::uint8_t>(block >> 16));
        if (symbols[i + 2] != '=') out.push_back(static_cast<std::uint8_t>((block >> 8) & 0xFF));
        if (symbols[i + 3] != '=') out.push_back(static_cast<std::uint8_t>(block & 0xFF));
    }
    return out;
}

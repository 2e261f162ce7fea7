#pragma once
// A value of a store's row, of any kind a store file holds. The kinds carry SQLite's type codes,
// so that a row passes between the desktop's files, the web's files and an earlier build's
// files exactly as it was, and a store can tell a text from a number where it expects one.
#include <cstdint>
#include <string>
#include <vector>

namespace storage {

enum ValueKind : int { kInteger = 1, kReal = 2, kText = 3, kBlob = 4, kNull = 5 };

struct Value {
    int type = kNull;
    std::int64_t integer = 0;
    double real = 0;
    std::string bytes;  // text or blob

    static Value Integer(std::int64_t n) { return {kInteger, n, 0, {}}; }
    static Value Text(std::string text) { return {kText, 0, 0, std::move(text)}; }
    bool operator==(const Value&) const = default;
};

using Row = std::vector<Value>;  // a layout's columns, in order

}  // namespace storage

#pragma once
// The web build's store file: the rows of one table, whole, in a format of our own.
//
//   "m3store\n"                     8 bytes that say what the file is
//   version                         u32, 1
//   table, columns                  each a u32 length and its bytes ("prefs", "key, type, value")
//   row count                       u32
//   each row: its values, then      u32: FNV-1a of the row's bytes, so that one damaged row is
//                                   left out and the rest are carried over
//     a value: its kind (u8, StoreValue.h's codes), then an i64, a double's bits (u64),
//     or a u32 length and the bytes of a text or blob; nothing for a null
//   checksum                        u64: FNV-1a of everything before it
//
// Numbers are little-endian. The checksum finds damage (a flipped bit, a file cut short); it
// is no protection against anyone who means to change the file.
#include <string>
#include <vector>

#include "engine/storage/Layout.h"
#include "engine/storage/StoreValue.h"

namespace storage {

std::string EncodeRows(const Layout& layout, const std::vector<Row>& rows);

struct DecodedRows {
    enum class Verdict { Whole, Damaged, NotOurs };
    Verdict verdict = Verdict::Damaged;
    std::string reason;     // why it is not whole, as "its checksum does not match"
    std::vector<Row> rows;  // every row whose own check holds, also from a damaged file
};
DecodedRows DecodeRows(const std::string& bytes, const Layout& layout);

}  // namespace storage

#pragma once
// The rows of one table read straight from the bytes of an SQLite file, without SQLite: the
// web build, which has no SQLite, carries over what an earlier web build kept in its SQLite
// files. Read-only and strict: the header, the page size, the schema table on page 1, the
// table's b-tree (interior and leaf table pages, overflow pages) and the record format are
// checked at every step, and anything else (a file cut short, a page out of range, a loop
// between pages, UTF-16 text, a table without rowids) is refused with the reason.
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/storage/StoreValue.h"

namespace storage {

class SqliteFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The table's rows in rowid order, with the given columns (by name, as SQLite compares them:
// ASCII case aside) in the given order; a column a row predates reads as NULL. A file with no
// such table (one killed before its table was made) holds no rows.
std::vector<Row> ReadSqliteTable(const std::string& file, const std::string& table, const std::vector<std::string>& columns);

}  // namespace storage

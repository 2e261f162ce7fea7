#pragma once
// The table a store keeps its rows in, as both kinds of store file know it.
#include <cstddef>
#include <string>
#include <vector>

namespace storage {

struct Layout {
    const char* table;    // the table the game keeps its rows in
    const char* create;   // CREATE TABLE IF NOT EXISTS for it (SQLite files)
    const char* columns;  // the columns the game reads and writes, as "a, b, c"
    // The columns of its one-row-per-key index, in order, as "a,b": without that unique key a
    // new row would sit behind the old one, and every save after the first would be lost.
    const char* key;
    const char* keyProblem;  // what to say when the table has no such key
    const char* kind;        // "a preference store": "FILE is not a preference store"
    const char* logName;     // the log lines' opening, as "Preference store"
    const char* kept;        // what a run that cannot write loses, as "settings and records"
};

// The names in `columns`, in order.
std::vector<std::string> ColumnNames(const Layout& layout);
// Where each key column stands among the columns, in the key's order.
std::vector<std::size_t> KeyColumns(const Layout& layout);

}  // namespace storage

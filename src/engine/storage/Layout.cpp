/*
 * Splits a layout's comma-separated name lists and finds where its key columns stand among its
 * columns.
 */
#include "engine/storage/Layout.h"

#include <algorithm>
#include <stdexcept>

namespace storage {
namespace {
std::vector<std::string> Names(const char* list) {
    // Starts with one empty name for the letters to go into: "a, b" gives a and b, and an empty
    // list gives one empty name.
    std::vector<std::string> names(1);
    for (const char* c = list; *c != '\0'; ++c) {
        if (*c == ',') names.emplace_back();
        else if (*c != ' ') names.back() += *c;
    }
    return names;
}
}  // namespace

std::vector<std::string> ColumnNames(const Layout& layout) { return Names(layout.columns); }

std::vector<std::size_t> KeyColumns(const Layout& layout) {
    const std::vector<std::string> columns = ColumnNames(layout);
    std::vector<std::size_t> at;
    for (const std::string& key : Names(layout.key)) {
        const auto found = std::find(columns.begin(), columns.end(), key);
        // A mismatch is a mistake in the layout itself, not in a store file.
        if (found == columns.end()) throw std::logic_error("the key column " + key + " of " + layout.table + " is not one of its columns");
        at.push_back(static_cast<std::size_t>(found - columns.begin()));
    }
    return at;
}

}  // namespace storage

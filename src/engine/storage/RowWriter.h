#pragma once
// What a commit writes: whole rows of the store's layout, found by their key columns. The
// desktop turns them into SQL on its SQLite file; the web into the rows its own file holds.
#include "engine/storage/StoreValue.h"

namespace storage {

class RowWriter {
public:
    virtual ~RowWriter() = default;
    // Adds the row, or replaces the row that has the same values in the key columns.
    virtual void Put(const Row& row) = 0;
    // Removes the row whose key columns hold these values (in the key's order), if there is one.
    virtual void Erase(const Row& key) = 0;
    virtual void EraseAll() = 0;
};

}  // namespace storage

// The two readers of store files over any bytes, picked by the first byte: the web's own row
// format, and the reader of an earlier build's SQLite files. Each gives rows or refuses with its
// reason; a row file read whole writes back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "engine/storage/RowFile.h"
#include "engine/storage/SqliteFileReader.h"

namespace {
const storage::Layout kPrefs{"prefs", "", "key, type, value", "key", "", "a preference store", "Preference store", "records"};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::QuietProcess();
    if (size == 0) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1) {
        const storage::DecodedRows decoded = storage::DecodeRows(bytes, kPrefs);
        for (const storage::Row& row : decoded.rows) FUZZ_CHECK(row.size() == 3);
        if (decoded.verdict == storage::DecodedRows::Verdict::Whole) FUZZ_CHECK(storage::EncodeRows(kPrefs, decoded.rows) == bytes);
        return 0;
    }
    try {
        for (const storage::Row& row : storage::ReadSqliteTable(bytes, "prefs", {"key", "type", "value"})) FUZZ_CHECK(row.size() == 3);
    } catch (const storage::SqliteFormatError&) {
        // refused with its reason
    }
    return 0;
}

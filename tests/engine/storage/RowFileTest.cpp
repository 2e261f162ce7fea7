// The web build's store file format: what comes back from a file whole, cut short or with a
// byte changed anywhere.
#include "engine/storage/RowFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>

using storage::DecodedRows;
using storage::Row;
using storage::Value;
using Verdict = DecodedRows::Verdict;

namespace {

// The decoder gets a layout along with the bytes, and both the table name and the column list are
// held against it, as the last test shows. The three columns here are the three values that every
// row in kRows carries, in that order.
const storage::Layout kLayout{"scores", "", "board, player, score", "board,player", "", "a test store", "Test store", "scores"};

Value Real(double x) {
    Value v;
    v.type = storage::kReal;
    v.real = x;
    return v;
}
Value Blob(std::string bytes) {
    Value v;
    v.type = storage::kBlob;
    v.bytes = std::move(bytes);
    return v;
}

// Every kind a row can carry, at its edges.
const std::vector<Row> kRows{
    {Value::Text("classic"), Value::Text("ada"), Value::Integer(INT64_MAX)},
    {Value::Text("classic"), Value::Text("bo"), Value::Integer(INT64_MIN)},
    {Value::Text(std::string("nul\0key", 7)), Value::Text(""), Real(-2.5e300)},
    {Value::Text("daily"), Value{}, Blob(std::string("\0\xff\x01", 3))},
    {Value::Text("\xF0\x9F\x8E\xAE"), Value::Text(std::string(3000, 'x')), Value::Integer(-1)},
};

// Membership only: order and count are not looked at, and an empty list passes. That suits a badly
// cut file, from which no row at all may come back, while a row that was altered and still handed
// over fails.
bool AllFrom(const std::vector<Row>& rows, const std::vector<Row>& original) {
    return std::all_of(rows.begin(), rows.end(), [&](const Row& r) { return std::find(original.begin(), original.end(), r) != original.end(); });
}

}  // namespace

TEST(RowFile, RowsOfEveryKindComeBackAsTheyWere) {
    const DecodedRows back = storage::DecodeRows(storage::EncodeRows(kLayout, kRows), kLayout);
    EXPECT_EQ(back.verdict, Verdict::Whole) << back.reason;
    EXPECT_EQ(back.rows, kRows);
    // A store without rows is whole too, and must not be taken for a file that is too short.
    EXPECT_EQ(storage::DecodeRows(storage::EncodeRows(kLayout, {}), kLayout).verdict, Verdict::Whole);
}

// A file cut anywhere, or with any one byte changed, is never taken for a whole one, and what
// is carried over from it are rows exactly as they were written.
TEST(RowFile, EveryCutAndEveryChangedByteIsFoundAndOnlyWholeRowsAreCarriedOver) {
    const std::string bytes = storage::EncodeRows(kLayout, kRows);
    // The loop starts with no bytes at all and stops one short of the full size, because the uncut
    // file would rightly be Whole.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        const DecodedRows back = storage::DecodeRows(bytes.substr(0, cut), kLayout);
        ASSERT_NE(back.verdict, Verdict::Whole) << "cut to " << cut;
        ASSERT_TRUE(AllFrom(back.rows, kRows)) << "cut to " << cut;
    }
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        std::string changed = bytes;
        // Flipping one bit makes the byte differ from what it was whatever its value, which
        // writing a fixed character would not ensure.
        changed[at] = static_cast<char>(changed[at] ^ 0x20);
        const DecodedRows back = storage::DecodeRows(changed, kLayout);
        ASSERT_NE(back.verdict, Verdict::Whole) << "byte " << at;
        ASSERT_TRUE(AllFrom(back.rows, kRows)) << "byte " << at;
    }
    // A change inside one row loses that row only.
    std::string changed = bytes;
    // Only the last row holds 3000 x's, so this lands in the middle of its text and leaves every
    // length and the four other rows as they were.
    changed[bytes.find(std::string(3000, 'x')) + 1500] = 'y';
    const DecodedRows back = storage::DecodeRows(changed, kLayout);
    EXPECT_EQ(back.verdict, Verdict::Damaged);
    EXPECT_EQ(back.rows, std::vector<Row>(kRows.begin(), kRows.end() - 1));
    EXPECT_NE(back.reason.find("4 of its 5 rows are whole"), std::string::npos) << back.reason;
}

TEST(RowFile, AFileOfAnotherTableFormatOrLayoutIsToldApartFromDamage) {
    const storage::Layout otherTable{"prefs", "", "board, player, score", "board,player", "", "", "", ""};
    // This store is encoded without rows below, since the rows in kRows have three values and this
    // layout has four columns.
    const storage::Layout otherColumns{"scores", "", "board, player, name, score", "board,player", "", "", "", ""};
    std::string newer = storage::EncodeRows(kLayout, kRows);
    // Byte 8 is the first after the eight characters "m3store\n" that open a file, and the "format
    // 2" expected below shows that the format number is read from it.
    newer[8] = 2;
    struct Case {
        const char* what;
        std::string bytes;
        Verdict verdict;
        const char* said;
    };
    // The SQLite entry gives the length 16 so that the text's closing NUL is kept; with 4080 zeros
    // after it the file is 4096 bytes long.
    const Case cases[] = {
        {"empty", "", Verdict::NotOurs, "0 bytes, too few"},
        {"another table", storage::EncodeRows(otherTable, kRows), Verdict::NotOurs, "another table (prefs)"},
        {"a newer format", newer, Verdict::NotOurs, "format 2"},
        {"other columns", storage::EncodeRows(otherColumns, {}), Verdict::Damaged, "another layout"},
        {"an SQLite file", std::string("SQLite format 3\0", 16) + std::string(4080, '\0'), Verdict::Damaged, "does not begin with a store's header"},
    };
    for (const Case& c : cases) {
        const DecodedRows back = storage::DecodeRows(c.bytes, kLayout);
        EXPECT_EQ(back.verdict, c.verdict) << c.what;
        EXPECT_NE(back.reason.find(c.said), std::string::npos) << c.what << ": " << back.reason;
        EXPECT_TRUE(back.rows.empty()) << c.what;
    }
}

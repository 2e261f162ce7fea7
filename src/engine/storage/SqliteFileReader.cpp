/*
 * Reads the rows of one table straight from the bytes of an SQLite database file held in memory,
 * without the SQLite library. ReadSqliteTable lets Pages check the file header, walks the schema
 * tree from page 1 to find the table's root page and its CREATE TABLE text, takes the column order
 * from that text, and then walks the table's own tree. TableWalk hands over each leaf cell with
 * its payload put together, and Record splits the payload into values. What does not fit the
 * format throws through Refuse, so a caller gets the full list of rows or none. Only the bytes
 * passed in are read, not a log beside the file.
 */
#include "engine/storage/SqliteFileReader.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>

namespace storage {
namespace {

constexpr int kMaxDepth = 40;  // a b-tree of this many levels would hold more rows than any file can

[[noreturn]] void Refuse(const std::string& why) { throw SqliteFormatError(why); }

// Checks no bounds itself; the callers make sure the bytes are there. Four bytes are the most the
// result can hold.
std::uint32_t BigEndian(const unsigned char* p, int bytes) {
    std::uint32_t n = 0;
    for (int i = 0; i < bytes; ++i) n = (n << 8) | p[i];
    return n;
}

// The record format's variable-length integer: up to nine bytes, the ninth whole.
std::uint64_t Varint(const unsigned char*& p, const unsigned char* end) {
    // Each of the first eight bytes gives 7 bits, and its top bit says that another follows: 0x81
    // 0x00 gives 1, then 1 * 128 + 0 = 128. With 8 from the ninth byte that makes 64 bits. `p` is
    // left just after the number.
    std::uint64_t n = 0;
    for (int i = 0; i < 9; ++i) {
        if (p >= end) Refuse("a number runs past the end of its cell");
        const unsigned char byte = *p++;
        if (i == 8) return (n << 8) | byte;
        n = (n << 7) | (byte & 0x7f);
        if ((byte & 0x80) == 0) return n;
    }
    return n;
}

// Holds a pointer into the file's string, which must outlive it. The constructor proves that the
// file is a whole number of pages, so a page number within the count always leads to a full page.
class Pages {
public:
    explicit Pages(const std::string& file) : data_(reinterpret_cast<const unsigned char*>(file.data())) {
        // Sixteen bytes are compared, the 15 characters and the zero that ends them, which is part
        // of SQLite's header.
        if (file.size() < 100 || std::memcmp(file.data(), "SQLite format 3", 16) != 0) Refuse("it is not an SQLite file");
        const std::uint32_t size = BigEndian(data_ + 16, 2);
        // 65536 does not fit the two-byte field, so the format writes it as 1.
        pageSize_ = size == 1 ? 65536 : size;
        // A power of two shares no bit with the number below it: 4096 & 4095 is 0.
        if (pageSize_ < 512 || (pageSize_ & (pageSize_ - 1)) != 0) Refuse("its page size (" + std::to_string(size) + ") is not one SQLite writes");
        if (data_[18] > 2 || data_[19] > 2) Refuse("it is written in a file format newer than this reader knows");
        const unsigned reserved = data_[20];
        usable_ = pageSize_ - reserved;
        // SQLite's own lower limit. It also keeps the subtractions in Leaf from going below zero.
        if (usable_ < 480) Refuse("it reserves too much of each page");
        const std::uint32_t encoding = BigEndian(data_ + 56, 4);
        if (encoding > 1) Refuse("its text is UTF-16, which this reader does not read");
        if (file.size() % pageSize_ != 0)
            Refuse("its length (" + std::to_string(file.size()) + " bytes) is not a whole number of " + std::to_string(pageSize_) + "-byte pages");
        count_ = static_cast<std::uint32_t>(file.size() / pageSize_);
        // The header's own page count holds when the write counter agrees with it.
        const std::uint32_t stated = BigEndian(data_ + 28, 4);
        if (stated != 0 && BigEndian(data_ + 24, 4) == BigEndian(data_ + 92, 4) && stated > count_)
            Refuse("it is cut short: it holds " + std::to_string(count_) + " of its " + std::to_string(stated) + " pages");
    }

    const unsigned char* Page(std::uint32_t n) const {
        // Pages are numbered from 1, so 0, which the format uses for "no page", is refused as
        // well.
        if (n < 1 || n > count_) Refuse("it points to page " + std::to_string(n) + " of " + std::to_string(count_));
        return data_ + static_cast<std::size_t>(n - 1) * pageSize_;
    }
    std::uint32_t Usable() const { return usable_; }
    std::uint32_t Count() const { return count_; }

private:
    const unsigned char* data_;
    std::uint32_t pageSize_ = 0, usable_ = 0, count_ = 0;
};

struct Cell {
    std::int64_t rowid = 0;
    std::string payload;
};

// Every cell of a table b-tree's leaves, in rowid order.
class TableWalk {
public:
    // Both trees are walked this way, each with a walk of its own, since the pages already seen
    // are remembered per object. `pages` is kept by reference.
    TableWalk(const Pages& pages, std::function<void(Cell&&)> each) : pages_(pages), each_(std::move(each)) {}

    void From(std::uint32_t page, int depth = 0) {
        if (depth > kMaxDepth) Refuse("its b-tree is deeper than any SQLite makes");
        // Without this a page that points back to one above it would be walked again and again,
        // and a page shared by two parents would give its rows twice.
        if (!seen_.insert(page).second) Refuse("page " + std::to_string(page) + " is reached twice");
        const unsigned char* start = pages_.Page(page);
        // Page 1 opens with the 100-byte file header and its b-tree header comes after that. The
        // cell offsets still count from the start of the page.
        const unsigned char* header = start + (page == 1 ? 100 : 0);
        const unsigned char type = header[0];
        // 0x0d is a table leaf and 0x05 an inner table page; index pages have other types.
        if (type != 0x0d && type != 0x05) Refuse("page " + std::to_string(page) + " is not a table page (type " + std::to_string(type) + ")");
        const bool leaf = type == 0x0d;
        const std::uint32_t cells = BigEndian(header + 3, 2);
        // An inner page's header is 4 bytes longer, because it ends with the number of its
        // rightmost child.
        const std::size_t pointers = static_cast<std::size_t>(header - start) + (leaf ? 8 : 12);
        // The cell pointers take two bytes each: with 4096 usable bytes a leaf can list at most
        // (4096 - 8) / 2 = 2044 cells.
        if (pointers + 2 * std::size_t{cells} > pages_.Usable()) Refuse("page " + std::to_string(page) + " lists more cells than it holds");
        for (std::uint32_t c = 0; c < cells; ++c) {
            const std::uint32_t offset = BigEndian(start + pointers + 2 * c, 2);
            if (offset < pointers + 2 * cells || offset >= pages_.Usable())
                Refuse("a cell of page " + std::to_string(page) + " lies outside it");
            const unsigned char* cell = start + offset;
            const unsigned char* end = start + pages_.Usable();
            if (leaf) {
                Leaf(cell, end);
            } else {
                if (end - cell < 4) Refuse("a cell of page " + std::to_string(page) + " is cut short");
                // An inner cell starts with its left child's page number. The rowid after it only
                // serves searches, so a full walk leaves it unread.
                From(BigEndian(cell, 4), depth + 1);
            }
        }
        // The rightmost child holds the largest rowids, so it has to come after the children in
        // the cells.
        if (!leaf) From(BigEndian(header + 8, 4), depth + 1);
    }

private:
    void Leaf(const unsigned char* cell, const unsigned char* end) {
        // Varint moves `cell` along: after the size and the rowid it points at the payload.
        const std::uint64_t size = Varint(cell, end);
        Cell out;
        out.rowid = static_cast<std::int64_t>(Varint(cell, end));
        // A payload larger than the file cannot be whole.
        if (size > std::uint64_t{pages_.Count()} * pages_.Usable()) Refuse("a row claims more bytes than the file holds");
        // How much of the payload stays in the cell: SQLite's rule for table leaves.
        const std::uint64_t u = pages_.Usable(), most = u - 35, least = (u - 12) * 32 / 255 - 23;
        std::uint64_t local = size;
        if (size > most) {
            // Sized so that the overflow pages come out full where possible. With 4096 usable
            // bytes `most` is 4061 and `least` 489: a payload of 5000 gives 489 + 4511 % 4092 =
            // 908 bytes here and exactly 4092 on one overflow page. For 4500 the sum is 4500, over
            // `most`, so only 489 stay.
            const std::uint64_t k = least + (size - least) % (u - 4);
            local = k <= most ? k : least;
        }
        // When part of the payload lies elsewhere, the 4-byte number of the first overflow page
        // follows the local part and must fit too.
        if (static_cast<std::uint64_t>(end - cell) < local + (local < size ? 4 : 0)) Refuse("a row runs past the end of its page");
        out.payload.assign(reinterpret_cast<const char*>(cell), local);
        std::uint32_t next = local < size ? BigEndian(cell + local, 4) : 0;
        std::set<std::uint32_t> chain;
        while (out.payload.size() < size) {
            if (next == 0) Refuse("a row's overflow pages end too soon");
            // `chain` catches a loop within this row, `seen_` a page that the tree or an earlier
            // row already uses.
            if (!chain.insert(next).second || seen_.count(next) != 0) Refuse("overflow page " + std::to_string(next) + " is reached twice");
            const unsigned char* page = pages_.Page(next);
            // An overflow page starts with the number of the next one, which leaves u - 4 bytes
            // for the payload. The last page gives just what is missing.
            const std::uint64_t take = std::min<std::uint64_t>(size - out.payload.size(), u - 4);
            out.payload.append(reinterpret_cast<const char*>(page + 4), take);
            next = BigEndian(page, 4);
        }
        seen_.insert(chain.begin(), chain.end());
        each_(std::move(out));
    }

    const Pages& pages_;
    std::function<void(Cell&&)> each_;
    std::set<std::uint32_t> seen_;
};

// A record is a header of type codes followed by the values in the same order, so two pointers
// move side by side: `types` through the header and `body` through the values.
Row Record(const std::string& payload) {
    const auto* start = reinterpret_cast<const unsigned char*>(payload.data());
    const unsigned char* end = start + payload.size();
    const unsigned char* p = start;
    const std::uint64_t headerSize = Varint(p, end);
    // The header size counts its own bytes too, so a size smaller than what was just read is
    // refused along with one past the end.
    if (headerSize > payload.size() || start + headerSize < p) Refuse("a row's header runs past the row");
    const unsigned char* types = p;
    const unsigned char* typesEnd = start + headerSize;
    const unsigned char* body = typesEnd;
    Row row;
    while (types < typesEnd) {
        const std::uint64_t serial = Varint(types, typesEnd);
        Value value;
        std::uint64_t length = 0;
        // Codes 1 to 4 are integers of that many bytes, 5 has six and 6 has eight. From 12 on,
        // even codes are blobs and odd ones texts, and the division rounds down to suit both: 18
        // is a 3-byte blob, 19 a 3-byte text.
        if (serial >= 1 && serial <= 6) length = serial <= 4 ? serial : (serial == 5 ? 6 : 8);
        else if (serial == 7) length = 8;
        else if (serial == 10 || serial == 11) Refuse("a row holds a value of a reserved kind");
        else if (serial >= 12) length = (serial - 12) / 2;
        if (static_cast<std::uint64_t>(end - body) < length) Refuse("a row's values run past the row");
        if (serial == 0) {
            value.type = kNull;
        } else if (serial <= 6) {
            // Starting from all ones keeps a short negative number negative: the single byte 0xfe
            // becomes ...fffe, which is -2. The first byte can be read because these codes have a
            // length of at least 1.
            std::uint64_t n = (body[0] & 0x80) != 0 ? ~std::uint64_t{0} : 0;  // sign-extended
            for (std::uint64_t i = 0; i < length; ++i) n = (n << 8) | body[i];
            value = Value::Integer(static_cast<std::int64_t>(n));
        } else if (serial == 7) {
            std::uint64_t bits = 0;
            for (int i = 0; i < 8; ++i) bits = (bits << 8) | body[i];
            value.type = kReal;
            std::memcpy(&value.real, &bits, sizeof bits);
        } else if (serial == 8 || serial == 9) {
            // The codes 8 and 9 are themselves the integers 0 and 1; no bytes are stored for them.
            value = Value::Integer(serial == 9 ? 1 : 0);
        } else {
            value.type = serial % 2 == 0 ? kBlob : kText;
            value.bytes.assign(reinterpret_cast<const char*>(body), length);
        }
        body += length;
        row.push_back(std::move(value));
    }
    return row;
}

// SQLite takes table and column names without regard to ASCII case, so the lookups here have to as
// well.
bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

struct Columns {
    // A name's place here is the place of its value in a stored record, so an entry too many or
    // too few would shift the columns after it.
    std::vector<std::string> names;
    int rowidAlias = -1;  // an INTEGER PRIMARY KEY column: stored as NULL, the rowid stands for it
};

// The column names of a CREATE TABLE statement, in order; table constraints are left out.
Columns ColumnsOf(const std::string& sql) {
    Columns out;
    const std::size_t open = sql.find('(');
    if (open == std::string::npos) Refuse("its table's definition has no columns");
    // Only commas outside quotes and inner parentheses split the list: "a TEXT, b DECIMAL(5, 2),
    // UNIQUE (a, b)" gives three items, of which a and b become columns and the third is passed
    // over below.
    std::vector<std::string> items(1);
    int depth = 0;
    char quote = 0;
    std::size_t at = open + 1;
    for (; at < sql.size(); ++at) {
        const char c = sql[at];
        if (quote != 0) {
            // A doubled quote inside a name closes and at once opens again, so the scan stays in
            // step.
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"' || c == '`') {
            quote = c;
        } else if (c == '[') {
            quote = ']';
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            // At depth 0 this parenthesis closes the column list. `at` stays on it, so that the
            // table options after it can be looked at.
            if (depth-- == 0) break;
        } else if (c == ',' && depth == 0) {
            items.emplace_back();
            continue;
        }
        items.back() += c;
    }
    if (at >= sql.size()) Refuse("its table's definition is cut short");
    // SQLite keeps such a table in an index b-tree, whose pages TableWalk does not read.
    if (Upper(sql.substr(at)).find("WITHOUT ROWID") != std::string::npos) Refuse("its table has no rowids, which this reader does not read");
    for (const std::string& item : items) {
        std::size_t b = item.find_first_not_of(" \t\r\n");
        if (b == std::string::npos) continue;
        std::string name;
        std::size_t e;
        if (item[b] == '"' || item[b] == '`' || item[b] == '[') {
            const char close = item[b] == '[' ? ']' : item[b];
            e = item.find(close, b + 1);
            if (e == std::string::npos) Refuse("a column's name is cut short");
            name = item.substr(b + 1, e - b - 1);
            ++e;
        } else {
            e = item.find_first_of(" \t\r\n", b);
            name = item.substr(b, e == std::string::npos ? std::string::npos : e - b);
        }
        const std::string word = Upper(name);
        if (word == "CONSTRAINT" || word == "PRIMARY" || word == "UNIQUE" || word == "CHECK" || word == "FOREIGN") continue;
        const std::string rest = e == std::string::npos ? "" : Upper(item.substr(e));
        // The type has to be INTEGER: in SQLite a column declared INT PRIMARY KEY is stored as an
        // ordinary value and does not stand for the rowid.
        if (rest.find_first_not_of(" \t\r\n") != std::string::npos && rest.compare(rest.find_first_not_of(" \t\r\n"), 7, "INTEGER") == 0 &&
            rest.find("PRIMARY KEY") != std::string::npos)
            out.rowidAlias = static_cast<int>(out.names.size());
        out.names.push_back(name);
    }
    return out;
}

// A missing or non-text value reads as empty, so a schema entry of an odd shape simply fails to
// match.
std::string TextOf(const Row& row, std::size_t column) {
    return column < row.size() && row[column].type == kText ? row[column].bytes : std::string();
}

}  // namespace

// Gives the rows in rowid order, each with its values in the order of `columns`. A table that is
// not in the file gives an empty list, the same as one without rows, while a missing column is
// refused.
std::vector<Row> ReadSqliteTable(const std::string& file, const std::string& table, const std::vector<std::string>& columns) {
    const Pages pages(file);
    // The schema table: type, name, tbl_name, rootpage, sql.
    std::int64_t root = 0;
    std::string sql;
    TableWalk(pages, [&](Cell&& cell) {
        const Row entry = Record(cell.payload);
        if (TextOf(entry, 0) != "table" || !SameName(TextOf(entry, 1), table)) return;
        if (entry.size() < 5 || entry[3].type != kInteger) Refuse("its schema gives the table no root page");
        root = entry[3].integer;
        sql = TextOf(entry, 4);
    }).From(1);
    if (root == 0) return {};
    // Page 1 belongs to the schema, so a table's root is 2 or higher. The check on the 64-bit
    // value comes before it is narrowed to a page number.
    if (root < 2 || root > pages.Count()) Refuse("its table's root page (" + std::to_string(root) + ") is not in the file");

    const Columns defined = ColumnsOf(sql);
    std::vector<std::size_t> wanted;
    for (const std::string& column : columns) {
        std::size_t at = 0;
        while (at < defined.names.size() && !SameName(defined.names[at], column)) ++at;
        if (at == defined.names.size()) Refuse("its table " + table + " has no column " + column);
        wanted.push_back(at);
    }
    std::vector<Row> rows;
    TableWalk(pages, [&](Cell&& cell) {
        Row record = Record(cell.payload);
        Row row;
        for (const std::size_t at : wanted) {
            // A rowid alias is stored as null, so its value comes from the cell. A record may also
            // be shorter than the definition, as SQLite leaves old rows when a column is added;
            // the missing value becomes a default Value. Values are moved out of the record, so
            // `columns` must name each column once.
            if (static_cast<int>(at) == defined.rowidAlias) row.push_back(Value::Integer(cell.rowid));
            else row.push_back(at < record.size() ? std::move(record[at]) : Value{});
        }
        rows.push_back(std::move(row));
    }).From(static_cast<std::uint32_t>(root));
    return rows;
}

}  // namespace storage

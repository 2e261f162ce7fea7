#pragma once
// The board's kinds written as rows of letters, top row first, as the board is seen on screen:
// 'A' is the board's first kind, 'B' its second, and so on; '.' is an empty cell. When
// comparing, '?' stands for any kind (a refill whose draw does not matter).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/BoardManager.h"
#include "board/Tile.h"

namespace boardtext {

inline char LetterOf(const BoardManager& board, const Sprite* kind) {
    if (!kind) return '.';
    for (std::size_t k = 0; k < board.characters.size(); ++k)
        if (board.characters[k] == kind) return static_cast<char>('A' + k);
    return '#';  // a sprite that is not one of the board's kinds
}

// Sets every tile's kind; the rows must cover the board exactly.
inline void Set(BoardManager& board, const std::vector<std::string>& rows) {
    ASSERT_EQ(static_cast<int>(rows.size()), board.ySize);
    for (int row = 0; row < board.ySize; ++row) {
        const std::string& line = rows[static_cast<std::size_t>(row)];
        ASSERT_EQ(static_cast<int>(line.size()), board.xSize) << "row " << row;
        const int y = board.ySize - 1 - row;
        for (int x = 0; x < board.xSize; ++x) {
            char c = line[static_cast<std::size_t>(x)];
            const Sprite* kind = nullptr;
            if (c != '.') {
                auto k = static_cast<std::size_t>(c - 'A');
                ASSERT_LT(k, board.characters.size()) << "no kind '" << c << "'";
                kind = board.characters[k];
            }
            ASSERT_NE(board.TileAt(x, y), nullptr);
            board.SetKindAt(x, y, kind);
        }
    }
}

inline std::vector<std::string> Read(const BoardManager& board) {
    std::vector<std::string> rows;
    for (int y = board.ySize - 1; y >= 0; --y) {
        std::string line;
        for (int x = 0; x < board.xSize; ++x) line += LetterOf(board, board.KindAt(x, y));
        rows.push_back(line);
    }
    return rows;
}

// The board's kinds as a plain grid, as the move finder reads them.
inline Grid<const Sprite*> Kinds(const BoardManager& board) { return board.Kinds(); }

inline bool Matches(const BoardManager& board, const std::vector<std::string>& expected) {
    std::vector<std::string> actual = Read(board);
    if (actual.size() != expected.size()) return false;
    for (std::size_t r = 0; r < actual.size(); ++r) {
        if (actual[r].size() != expected[r].size()) return false;
        for (std::size_t c = 0; c < actual[r].size(); ++c) {
            char e = expected[r][c];
            if (e == '?' ? actual[r][c] == '.' : e != actual[r][c]) return false;
        }
    }
    return true;
}

// Every cell that starts a run of three equal kinds in a row, column or diagonal, as "x,y".
inline std::vector<std::string> Lines(const BoardManager& board) {
    const int dirs[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};
    std::vector<std::string> found;
    for (int x = 0; x < board.xSize; ++x)
        for (int y = 0; y < board.ySize; ++y)
            for (auto& d : dirs) {
                const Sprite* k = board.KindAt(x, y);
                if (k && k == board.KindAt(x + d[0], y + d[1]) && k == board.KindAt(x + 2 * d[0], y + 2 * d[1]))
                    found.push_back(std::to_string(x) + "," + std::to_string(y));
            }
    return found;
}

}  // namespace boardtext

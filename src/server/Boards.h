#pragma once
// The boards the game plays on, and where a store keeps the entries of games the server dealt.
#include <algorithm>
#include <string>
#include <vector>

namespace server {

// The daily deal's board: one seed a UTC day for everyone; it has only the day's span.
inline constexpr const char* kDailyBoard = "daily";

// The server-dealt games of a board, kept as a board of their own (each player's best
// server-dealt game), so `dealt=server` reads are ranked like any board. A board's name cannot
// hold '.', so no board a client names can be one of these. The daily board's games are all
// server-dealt: it needs none.
inline std::string ServerDealtBoard(const std::string& board) { return board + ".server"; }

// Every board a store keeps for these: each board and, beside an ordinary one, its server-dealt view.
inline std::vector<std::string> StoredBoards(const std::vector<std::string>& boards) {
    std::vector<std::string> stored = boards;
    for (const std::string& board : boards)
        if (board != kDailyBoard) stored.push_back(ServerDealtBoard(board));
    return stored;
}

}  // namespace server

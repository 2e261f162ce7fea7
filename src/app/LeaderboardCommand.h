#pragma once
// "match3 leaderboard [--data-dir DIR]": the local leaderboards as text, the same table the
// leaderboard screen shows (rank, name, score; the local player's row marked with *).
#include <ostream>
#include <string>
#include <vector>

// args are the words after "leaderboard". Returns 0 when printed, 1 when the table cannot be
// read, 2 when the words do not make a command.
int RunLeaderboardCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

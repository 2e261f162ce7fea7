#include "app/LeaderboardCommand.h"

#include <exception>
#include <optional>

#include "engine/prefs/DataFolder.h"
#include "services/standin/LeaderboardStore.h"
#include "services/standin/LocalGames.h"

namespace {
constexpr const char* kUsageText = "usage: match3 leaderboard [--data-dir DIR]\n";

int Usage(std::ostream& err, const std::string& problem) {
    err << "match3 leaderboard: " << problem << '\n' << kUsageText;
    return 2;
}
}  // namespace

int RunLeaderboardCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::optional<std::string> dataDir;
    for (std::size_t at = 0; at < args.size(); ++at) {
        if (args[at] == "--help" || args[at] == "-h") {
            out << kUsageText;
            return 0;
        }
        if (args[at] != "--data-dir") return Usage(err, "unknown argument \"" + args[at] + "\"");
        if (dataDir) return Usage(err, "--data-dir given twice");
        if (at + 1 >= args.size() || args[at + 1].empty()) return Usage(err, "--data-dir needs a folder");
        dataDir = args[++at];
    }
    try {
        const auto folder = DataFolder::Resolve(dataDir);
        auto store = LeaderboardStore::OpenFolderForReading(folder);
        const LocalGamesScript defaults;
        const auto boards = store ? store->Boards() : std::vector<std::string>{};
        if (boards.empty()) {
            out << defaults.boardTitle << "\n(no scores yet)\n";
            return 0;
        }
        for (const std::string& board : boards) {
            out << defaults.boardTitle << " (" << board << ")\n";
            for (const std::string& line : LeaderboardLines(store->Entries(board), defaults.playerId)) out << line << '\n';
        }
        out << "(* marks this device's scores)\n";
        return 0;
    } catch (const std::exception& e) {
        err << "match3 leaderboard: " << e.what() << '\n';
        return 1;
    }
}

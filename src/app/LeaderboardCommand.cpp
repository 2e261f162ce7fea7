/*
 * Prints the stored leaderboards as text and turns each outcome into an exit status. The words are
 * read first, so a wrong one ends the run before a folder is looked at. The store is then opened
 * for reading and each board goes to out under its own heading, while failures are told on err.
 */
#include "app/LeaderboardCommand.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "engine/storage/DataFolder.h"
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
            out.flush();
            if (out) return 0;
            err << "match3 leaderboard: could not write the output\n";
            return 1;
        }
        if (args[at] != "--data-dir") return Usage(err, "unknown argument \"" + args[at] + "\"");
        if (dataDir) return Usage(err, "--data-dir given twice");
        // The bound is tested before the next word is read; an empty word counts as no folder.
        if (at + 1 >= args.size() || args[at + 1].empty()) return Usage(err, "--data-dir needs a folder");
        dataDir = args[++at];
    }
    try {
        // Reading creates nothing: a folder that is not there holds no scores.
        const auto folder = dataDir ? std::filesystem::path(*dataDir) : DataFolder::Default();
        // With an error code these queries do not throw: a path that cannot be examined goes on to
        // the store.
        std::error_code ec;
        if (std::filesystem::exists(folder, ec) && !std::filesystem::is_directory(folder, ec))
            throw std::runtime_error("the data folder " + folder.string() + " is not a folder");
        auto store = LeaderboardStore::OpenFolderForReading(folder);
        const LocalGamesScript defaults;
        // No store gives no boards, so an absent folder prints the title with "(no scores yet)".
        const auto boards = store ? store->Boards() : std::vector<std::string>{};
        if (boards.empty()) out << defaults.boardTitle << "\n(no scores yet)\n";
        bool marked = false;
        for (const std::string& board : boards) {
            out << defaults.boardTitle << " (" << board << ")\n";
            for (const std::string& line : LeaderboardLines(store->Entries(board), defaults.playerId)) {
                out << line << '\n';
                marked = marked || line.ends_with(" *");
            }
        }
        if (marked) out << "(* marks this device's scores)\n";
    } catch (const std::exception& e) {
        err << "match3 leaderboard: " << e.what() << '\n';
        return 1;
    }
    // Buffered text may fail only when it is flushed, so the stream is tested after that.
    out.flush();
    if (!out) {
        err << "match3 leaderboard: could not write the output\n";
        return 1;
    }
    return 0;
}

// A server started with --clock-file takes its time from the file at each use, so a test of
// another process can carry it across midnight UTC.
#include <gtest/gtest.h>

#include <fstream>

#include "server/support/Leaderboard.h"
#include "server/support/ServerProcess.h"
#include "server/support/TempDir.h"

namespace {

using namespace server::testing;

TEST(ClockFile, TheServersDayIsTheFilesAndMovesWhenTheFileIs) {
    TempDir data;
    const auto file = data.path() / "now";
    auto set = [&](const std::string& text) { std::ofstream(file, std::ios::trunc) << text << "\n"; };
    set("1798415999000");  // 2026-12-27 23:59:59 UTC
    ServerProcess process{data.path(), {"--clock-file", file.string()}};
    Leaderboard board{process.port()};
    const auto before = board.Get("/v1/daily").Json();
    EXPECT_EQ(before["day"], "2026-12-27");
    EXPECT_EQ(before["closes_in"], 1);
    set("1798416000000");  // 00:00 the next day
    const auto after = board.Get("/v1/daily").Json();
    EXPECT_EQ(after["day"], "2026-12-28");
    EXPECT_NE(after["seed"], before["seed"]);
    // A file that holds no time leaves the real one.
    set("soon");
    EXPECT_NE(board.Get("/v1/daily").Json()["day"], "2026-12-28");
}

}  // namespace

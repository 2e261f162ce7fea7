/*
 * Checks that the records kept for the top of a board outlive the store object. Twelve players are
 * registered, a shared check fills the board, and a second store then opens the same file.
 */
#include <gtest/gtest.h>

#include "server/PlayerId.h"
#include "server/store/embedded/EmbeddedStore.h"
#include "server/support/KeptRecordsCheck.h"
#include "server/support/TempDir.h"

namespace server::testing {
namespace {

TEST(EmbeddedStoreRecords, TheTopKeepTheirRecordsAcrossARestart) {
    TempDir dir;
    std::vector<std::string> players;
    const BoardKey key{"main", Span::Day, "2026-12-25"};
    {
        EmbeddedStore store(dir.path() / "board.db");
        for (int i = 0; i < 12; ++i) {
            const std::string id = MakePlayerId();
            players.push_back(id);
            // The last letter runs from a to l, giving twelve distinct 32-character values.
            store.RegisterPlayer(Player{id, std::string(31, 'k') + static_cast<char>('a' + i), "P"});
        }
        ExpectRecordsOfTheTopKeptAndTheRestLetGo(store, key, players);
    }
    // The block above has already destroyed the first store, so the file is reopened and not
    // shared.
    EmbeddedStore reopened(dir.path() / "board.db");
    EXPECT_EQ(reopened.FindRecord(key, players[3])->record, "better");
    EXPECT_EQ(reopened.KeptRecords(key).size(), kKeptRecords);
}

}  // namespace
}  // namespace server::testing

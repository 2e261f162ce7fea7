#pragma once
// What every store does with the records of top entries, checked the same on each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/store/ScoreStore.h"

namespace server::testing {

// `players`: twelve registered players' ids. Records hold any bytes (a NUL, 0xff).
inline void ExpectRecordsOfTheTopKeptAndTheRestLetGo(ScoreStore& store, const BoardKey& key,
                                                     const std::vector<std::string>& players) {
    ASSERT_EQ(players.size(), 12u);
    auto bytes = [](std::size_t i) { return "game " + std::to_string(i) + std::string("\0\xff", 2); };
    for (std::size_t i = 0; i < players.size(); ++i) {
        // Players 1 and 2 share a score: the earlier tie ranks higher and keeps its record.
        const std::int64_t score = i == 2 ? 110 : 100 + 10 * static_cast<std::int64_t>(i);
        store.KeepRecord(key, KeptRecord{players[i], score, i + 1, bytes(i)});
    }
    const std::vector<KeptRecord> kept = store.KeptRecords(key);
    EXPECT_EQ(kept.size(), kKeptRecords);
    for (std::size_t gone : {0u, 2u}) {
        EXPECT_FALSE(store.FindRecord(key, players[gone])) << "player " << gone;
    }
    const std::optional<KeptRecord> top = store.FindRecord(key, players[11]);
    ASSERT_TRUE(top);
    EXPECT_EQ(top->record, bytes(11));
    EXPECT_EQ(top->score, 210);
    EXPECT_TRUE(store.FindRecord(key, players[1]));

    // A lower score's record does not replace a higher one's; a higher one's does.
    store.KeepRecord(key, KeptRecord{players[11], 50, 40, "worse"});
    EXPECT_EQ(store.FindRecord(key, players[11])->record, bytes(11));
    store.KeepRecord(key, KeptRecord{players[3], 1000, 41, "better"});
    EXPECT_EQ(store.FindRecord(key, players[3])->record, "better");
    EXPECT_EQ(store.KeptRecords(key).size(), kKeptRecords);

    // Another period of the board keeps its own.
    BoardKey other = key;
    other.period += "-other";
    EXPECT_TRUE(store.KeptRecords(other).empty());
    EXPECT_FALSE(store.FindRecord(other, players[11]));
}

}  // namespace server::testing

// Submitted games are replayed by the game's own replayer processes: a true claim passes, a
// false one, a broken record and a replay that hangs are refused, and many at once all get
// their verdict.
#include "server/replay/ReplayPool.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "server/support/BotGames.h"
#include "server/support/TempDir.h"

namespace {

using server::ReplayPool;
using server::ReplayVerdict;
using server::testing::BotGames;
using server::testing::PlayedGame;
using server::testing::TempDir;

// Settings for a pool that runs the real replayer binary, whose path the build supplies as a
// macro. Fields not set here keep their defaults.
ReplayPool::Settings Replayers(unsigned workers) {
    ReplayPool::Settings settings;
    settings.replayer = MATCH3_REPLAYER_BINARY;
    settings.workers = workers;
    return settings;
}

TEST(ReplayPool, AcceptsATrueClaimAndRefusesAFalseOneOrABrokenRecordWithTheReason) {
    // The tests index the shared games directly, so their number is checked before the first use.
    ASSERT_EQ(BotGames().size(), 3u);
    ReplayPool pool(Replayers(1));
    const PlayedGame& game = BotGames()[0];
    const ReplayVerdict verdict = pool.Verify(game.score, game.record);
    ASSERT_EQ(verdict.kind, ReplayVerdict::Kind::Accepted) << verdict.reason;
    EXPECT_EQ(verdict.score, game.score);
    EXPECT_GT(verdict.moves, 0);
    EXPECT_EQ(verdict.seed, 9u);
    EXPECT_FALSE(verdict.serverDealt);

    // Each reason is a fragment to be found in the pool's answer, so the rest of the wording may
    // change. The empty record claims a score of 0, which shows that the pool itself makes no
    // exception for a claim of nothing.
    const struct {
        const char* name;
        std::int64_t claim;
        std::string record;
        const char* reason;
    } refused[] = {
        {"a higher score claimed", game.score + 20, game.record, "not the"},
        {"random bytes", game.score, "no record at all", "not a game record"},
        {"a record cut short", game.score, game.record.substr(0, game.record.size() / 2), "damaged"},
        {"an empty record", 0, "", "not a game record"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const ReplayVerdict v = pool.Verify(c.claim, c.record);
        EXPECT_EQ(v.kind, ReplayVerdict::Kind::Refused);
        EXPECT_NE(v.reason.find(c.reason), std::string::npos) << v.reason;
    }
    // The worker still serves after all that.
    EXPECT_EQ(pool.Verify(game.score, game.record).kind, ReplayVerdict::Kind::Accepted);
}

TEST(ReplayPool, ManySubmitsAtOnceEachGetTheirOwnVerdict) {
    ReplayPool pool(Replayers(3));
    // Sized before any thread starts, so the vector never reallocates while the submitters write.
    // Each thread writes its own element, which needs no lock, and the results are read after the
    // joins.
    std::vector<ReplayVerdict> verdicts(12);
    std::vector<std::thread> submitters;
    for (std::size_t i = 0; i < verdicts.size(); ++i) {
        submitters.emplace_back([&, i] {
            const PlayedGame& game = BotGames()[i % BotGames().size()];
            // One submit in four claims a point too many. With three games, i = 3, 7 and 11 fall
            // on games 0, 1 and 2, so each game gets three true claims and one false one, and a
            // verdict handed to the wrong submitter would show.
            verdicts[i] = pool.Verify(game.score + (i % 4 == 3 ? 1 : 0), game.record);
        });
    }
    for (std::thread& t : submitters) t.join();
    for (std::size_t i = 0; i < verdicts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(verdicts[i].kind, i % 4 == 3 ? ReplayVerdict::Kind::Refused : ReplayVerdict::Kind::Accepted)
            << verdicts[i].reason;
        if (i % 4 != 3) {
            EXPECT_EQ(verdicts[i].score, BotGames()[i % BotGames().size()].score);
        }
    }
}

TEST(ReplayPool, AReplayThatHangsIsRefusedAndItsWorkerMadeAgain) {
    TempDir folder;
    const auto script = folder.path() / "hangs";
    // The exec makes sleep take over the shell's process, so ending the replayer ends the sleep as
    // well and leaves no child behind. Its 30 seconds are far beyond the 0.3 second timeout below.
    std::ofstream(script) << "#!/bin/sh\nexec sleep 30\n";
    // The script's stream was a temporary and is closed by now; a file still open for writing
    // can't be executed on Linux.
    chmod(script.c_str(), 0755);
    ReplayPool::Settings settings;
    settings.replayer = script.string();
    settings.workers = 1;
    settings.timeoutSeconds = 0.3;
    ReplayPool pool(settings);
    // The pool has one worker, so the second round gets its answer only if the pool recovers from
    // the first hang.
    for (int i = 0; i < 2; ++i) {
        const ReplayVerdict v = pool.Verify(100, "anything");
        EXPECT_EQ(v.kind, ReplayVerdict::Kind::Refused);
        EXPECT_NE(v.reason.find("did not finish"), std::string::npos) << v.reason;
    }

    // A replayer that can't be started must also end in a refusal, not in an exception or an
    // endless wait.
    ReplayPool::Settings missing = settings;
    missing.replayer = (folder.path() / "no-such-program").string();
    ReplayPool none(missing);
    EXPECT_EQ(none.Verify(1, "x").kind, ReplayVerdict::Kind::Refused);
}

TEST(ReplayPool, AFullQueueAnswersBusyAtOnce) {
    ReplayPool::Settings settings = Replayers(1);
    // With no room in the queue the submit is turned away as Busy, which is not a judgement on the
    // record: "x" would be refused if it were replayed.
    settings.maxQueued = 0;
    ReplayPool pool(settings);
    const ReplayVerdict v = pool.Verify(1, "x");
    EXPECT_EQ(v.kind, ReplayVerdict::Kind::Busy);
}

// The server's own descriptors open when a replayer starts: a pipe standing in for a
// client's connection, made without close-on-exec as the network library makes sockets.
TEST(ReplayPool, AReplayerHoldsNoneOfTheServersDescriptors) {
    int held[2];
    ASSERT_EQ(pipe(held), 0);
    struct stat made {};
    ASSERT_EQ(fstat(held[0], &made), 0);
    // Linux names a pipe's descriptor links by inode, and both ends share it, so this one name
    // finds either end in a replayer. The pipe must exist before the pool is made, or the replayer
    // couldn't inherit it.
    const std::string heldName = "pipe:[" + std::to_string(made.st_ino) + "]";
    ReplayPool pool(Replayers(1));
    ASSERT_EQ(pool.Verify(BotGames()[0].score, BotGames()[0].record).kind, ReplayVerdict::Kind::Accepted);

    int replayers = 0;
    namespace fs = std::filesystem;
    for (const auto& process : fs::directory_iterator("/proc")) {
        // Entries of /proc that are no process have no such file; the stream then fails to open,
        // parent stays -1 and the entry is skipped below.
        std::ifstream status(process.path() / "status");
        std::string line, name;
        long parent = -1;
        while (std::getline(status, line)) {
            if (line.rfind("Name:", 0) == 0) name = line.substr(line.find_first_not_of(" \t", 5));
            if (line.rfind("PPid:", 0) == 0) parent = std::stol(line.substr(5));
        }
        // Keeps only children of this test process, so replayers of another test run on the same
        // machine don't count. The name is matched by its start, as the kernel cuts long process
        // names short.
        if (parent != getpid() || name.rfind("match3-replay", 0) != 0) continue;
        ++replayers;
        std::error_code error;
        for (const auto& fd : fs::directory_iterator(process.path() / "fd", error)) {
            // A descriptor that closes in the meantime sets the error code and yields an empty
            // path, which doesn't equal the pipe's name.
            EXPECT_NE(fs::read_symlink(fd.path(), error).string(), heldName) << "descriptor " << fd.path().filename();
        }
    }
    // Guards the loop above: had it found no replayer, no descriptor would have been compared and
    // the test would pass without checking anything.
    EXPECT_EQ(replayers, 1);
    close(held[0]);
    close(held[1]);
}

TEST(ReplayPool, ReadsTheReplayersAnswer) {
    const ReplayVerdict ok = server::ParseReplayerAnswer(
        "accepted score=1200 moves=14 clears=60 frames=3700 seed=77 draws=5 dealt=server");
    EXPECT_EQ(ok.kind, ReplayVerdict::Kind::Accepted);
    EXPECT_EQ(ok.score, 1200);
    EXPECT_EQ(ok.seed, 77u);
    EXPECT_EQ(ok.draws, 5u);
    EXPECT_TRUE(ok.serverDealt);
    EXPECT_EQ(server::ParseReplayerAnswer("refused the record holds no frame").reason, "the record holds no frame");
    // A number with trailing text spoils the whole answer, and an answer of neither known form is
    // a refusal, so output that can't be read never lets a score through.
    EXPECT_EQ(server::ParseReplayerAnswer("accepted score=12x").kind, ReplayVerdict::Kind::Refused);
    EXPECT_EQ(server::ParseReplayerAnswer("garbage").kind, ReplayVerdict::Kind::Refused);
}

}  // namespace

// The leaderboard control of the real Menu on the local games stand-in: lazy sign-in, the
// stored best reported on the way to the screen, the focus rules and the give-up of the waits.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/ui/TextLabel.h"
#include "services/GPGSIds.h"
#include "services/GPGSManager.h"
#include "services/ServicesWorld.h"
#include "services/standin/LocalGames.h"
#include "support/LogCapture.h"

namespace {
// The tests press controls in a freshly launched menu scene and check what reached a scripted
// in-process games service, what was logged and what is on the screen. Fresh builds that setup,
// and a test that needs another kind of service calls it again, because the script has to be in
// place before the scene launches. Tests run the backend themselves, so each wait must cover the
// scripted latency before its result is read. The installed service and SaveData::HighScore live
// outside the fixture: teardown uninstalls the service, and tests that check a score store it
// first.
const std::string kLoginSuccess = "Login Success " + std::string(49, '=') + " !!";
const std::string kLoginFail = "Login Fail " + std::string(49, '=') + " !!";
const std::string kReportSuccess = "report_score Success " + std::string(98, '=') + " !!";
const std::string kReportFail = "report_score Fail " + std::string(98, '=') + " !!";

class LeaderboardTest : public ::testing::Test {
public:
    void SetUp() override { Fresh(); }
    void TearDown() override {
        // The world goes first, so that its shutdown still finds the games service installed.
        world.reset();
        games::Install(nullptr);
    }
    // Starts over with a new service, whose counters begin at zero, and a newly launched menu. The
    // optional script runs between the two, so that the launch already meets the scripted
    // behaviour.
    void Fresh(std::function<void(LocalGamesScript&)> script = nullptr) {
        world.reset();
        games::Install(std::make_shared<LocalGames>());
        if (script) script(local().script);
        world = std::make_unique<ServicesWorld>();
        world->Launch(kMenuScene);
        // Drops what the launch logged, so that counts cover only what the test itself causes.
        log.lines.clear();
    }
    LocalGames& local() { return LocalGames::Use(); }
    GPGSManager& manager() { return *GPGSManager::Instance(); }
    // The best score as the device has it stored, with a different one in memory.
    void StoreBest(int stored, int inMemory) {
        // SaveHighScore takes its value from HighScore, so the stored value passes through that
        // field before the other replaces it. With StoreBest(4321, 17), a reported 17 would show
        // that memory was read instead of storage.
        SaveData::HighScore = stored;
        SaveData::SaveHighScore();
        SaveData::HighScore = inMemory;
    }
    void PressBoard() {
        world->Press("MenuLeaderboardButton");
        // Runs a tenth of a second past the latency, enough for one answer. A request sent only
        // after that answer needs a further run.
        world->backend.RunFor(local().script.latency + 0.1);
    }

    LogCapture log;
    std::unique_ptr<ServicesWorld> world;
};

TEST_F(LeaderboardTest, FirstUseSignsInThenReportsTheStoredBestAndOpensTheBoard) {
    struct Case {
        const char* outcome;
        LocalGamesScript::SignIn signIn;
        bool reportFails;
    };
    const std::vector<Case> cases = {
        {"signed in", LocalGamesScript::SignIn::Succeeds, false},
        {"signed in, the report fails", LocalGamesScript::SignIn::Succeeds, true},
        {"sign-in fails", LocalGamesScript::SignIn::Fails, false},
        {"sign-in cancelled", LocalGamesScript::SignIn::Cancelled, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outcome);
        Fresh([&](LocalGamesScript& s) {
            s.signIn = c.signIn;
            s.reportFails = c.reportFails;
        });
        StoreBest(4321, 17);
        EXPECT_EQ(local().stats().activations, 0) << "nothing reaches the service before the control is used";
        const auto clicks = world->backend.audio.CountOf("button");

        PressBoard();
        // The report goes out only after the sign-in is answered, so its own answer takes a second
        // latency.
        world->backend.RunFor(local().script.latency + 0.1);
        const bool signedIn = c.signIn == LocalGamesScript::SignIn::Succeeds;
        EXPECT_EQ(world->backend.audio.CountOf("button"), clicks + 1);
        EXPECT_EQ(local().stats().authentications, 1);
        EXPECT_EQ(manager().isAuth, signedIn);
        EXPECT_EQ(log.Count(kLoginSuccess), signedIn ? 1u : 0u);
        // A cancelled sign-in counts as a failed one: both write the same line and leave isAuth
        // false.
        EXPECT_EQ(log.Count(kLoginFail), signedIn ? 0u : 1u);
        EXPECT_EQ(local().ScreenOpen(), signedIn) << "the screen opens even when the report fails";
        if (signedIn) {
            ASSERT_EQ(local().stats().reports.size(), 1u);
            EXPECT_EQ(local().stats().reports[0].score, 4321) << "the best as stored at this moment";
            EXPECT_EQ(local().stats().reports[0].leaderboardId, GPGSIds::leaderboard_best_score);
            EXPECT_EQ(local().stats().screens, std::vector<std::string>{GPGSIds::leaderboard_best_score});
            EXPECT_EQ(log.Count(c.reportFails ? kReportFail : kReportSuccess), 1u);
            EXPECT_EQ(world->Text("LeaderboardTitle"), local().script.boardTitle);
            // The board has no rows to begin with, so the first row appears only if the report was
            // kept.
            EXPECT_EQ(world->Find("LeaderboardRow1") != nullptr, !c.reportFails);
        } else {
            EXPECT_TRUE(local().stats().reports.empty());
            // The next use tries again.
            PressBoard();
            EXPECT_EQ(local().stats().authentications, 2);
        }
    }
}

TEST_F(LeaderboardTest, SignedInUsesReportAndOpenAtOnceUntilFocusReturns) {
    StoreBest(100, 100);
    PressBoard();
    // Gives the report that follows the sign-in time to finish before the board is closed.
    world->backend.RunFor(0.5);
    ASSERT_TRUE(manager().isAuth);
    ASSERT_TRUE(local().CloseScreen());

    StoreBest(250, 9);
    world->Press("MenuLeaderboardButton");
    // Checked without running the backend for the latency first, which a sign-in would need.
    EXPECT_TRUE(local().ScreenOpen()) << "no sign-in on the way";
    world->backend.RunFor(0.5);
    EXPECT_EQ(local().stats().authentications, 1);
    // One report from each press, so the report at index 1 belongs to the second.
    ASSERT_EQ(local().stats().reports.size(), 2u);
    EXPECT_EQ(local().stats().reports[1].score, 250);
    world->Press("LeaderboardCloseButton");
    EXPECT_FALSE(local().ScreenOpen());

    // Each focus change is followed by a frame, so that the game has handled it before the flags
    // are read.
    world->backend.Focus(false);
    world->backend.Frame();
    EXPECT_TRUE(manager().isAuth) << "losing focus does nothing";
    world->backend.Focus(true);
    world->backend.Frame();
    EXPECT_FALSE(manager().isAuth);
    // Both the sign-in flag and the activated client are dropped, which is why the next press
    // raises activations and authentications from 1 to 2.
    EXPECT_FALSE(manager().PGP);
    PressBoard();
    world->backend.RunFor(0.5);
    EXPECT_EQ(local().stats().activations, 2) << "activated again after the return of focus";
    EXPECT_EQ(local().stats().authentications, 2);
    EXPECT_TRUE(local().ScreenOpen());
}

TEST_F(LeaderboardTest, AFailedActivationStopsAfterTheClick) {
    // The world from SetUp was launched with a working service, so it is replaced by one whose
    // activation fails.
    Fresh([](LocalGamesScript& s) { s.activationFails = true; });
    const auto clicks = world->backend.audio.CountOf("button");
    PressBoard();
    EXPECT_EQ(world->backend.audio.CountOf("button"), clicks + 1);
    EXPECT_EQ(local().stats().authentications, 0);
    EXPECT_FALSE(local().ScreenOpen());
}

TEST_F(LeaderboardTest, ConnectGoogleWaitsAtMostAHundredTenthsForActivation) {
    struct Case {
        const char* when;
        double activateAt;  // seconds after the start; negative: never
        bool signsIn;
    };
    const std::vector<Case> cases = {{"never activated", -1, false}, {"activated after 3 s", 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        Fresh();
        GPGSManager& gpgs = manager();
        Scheduler& routines = world->backend.engine().Routines();
        const double start = world->backend.engine().GameTime();
        RoutineHandle wait = gpgs.StartRoutine(gpgs.ConnectGoogle());
        // Stops at whichever comes first: the end of the routine or the moment to activate. In the
        // first case only the routine's giving up ends it, and the second RunUntil then has
        // nothing left to wait for. In the other it stops at 3 s with the routine still waiting.
        // The 20 is a limit that keeps a stuck routine from hanging the test.
        world->backend.RunUntil([&] { return !routines.IsRunning(wait) || (c.activateAt >= 0 && world->backend.engine().GameTime() - start >= c.activateAt); }, 20);
        if (c.activateAt >= 0) gpgs.PGPActivate();
        world->backend.RunUntil([&] { return !routines.IsRunning(wait); }, 20);
        const double waited = world->backend.engine().GameTime() - start;
        if (!c.signsIn) {
            // The small tolerance absorbs rounding in the summed steps, and the half second above
            // allows for waits that end on frame boundaries.
            EXPECT_GE(waited, 100 * GPGSManager::WAIT_STEP - 1e-6);
            EXPECT_LT(waited, 100 * GPGSManager::WAIT_STEP + 0.5);
        }
        // Leaves time for the sign-in's answer before isAuth is read.
        world->backend.RunFor(0.5);
        EXPECT_EQ(local().stats().authentications, c.signsIn ? 1 : 0);
        EXPECT_EQ(gpgs.isAuth, c.signsIn);
        EXPECT_FALSE(local().ScreenOpen()) << "it only signs in";
        EXPECT_TRUE(local().stats().reports.empty());
    }
}

TEST_F(LeaderboardTest, QuittingSignsOut) {
    world->backend.Quit();
    world->backend.Frame();
    // Nothing has signed in during this test, so the sign-out is sent on quitting whether or not
    // the player was signed in.
    EXPECT_EQ(local().stats().signOuts, 1);
}

}  // namespace

namespace {
TEST_F(LeaderboardTest, TheBackKeyClosesTheBoardInsteadOfQuittingTheMenu) {
    PressBoard();
    ASSERT_TRUE(local().ScreenOpen());
    world->Key(Key::Escape);
    EXPECT_FALSE(local().ScreenOpen());
    EXPECT_FALSE(world->backend.engine().QuitRequested());
    // The first press was used up by the board, so quitting takes a second one.
    world->Key(Key::Escape);
    EXPECT_TRUE(world->backend.engine().QuitRequested()) << "with the board closed the key is the Menu's again";
}
}  // namespace

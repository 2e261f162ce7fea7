// The leaderboard control of the real Menu on the shared board's client, against a fake
// service that checks every signature: sign-in registers the device, the stored best goes
// with a fresh nonce and a submit id, the screen shows the spans, the top, the player's rank
// and name; offline the device's own scores show and nothing reported is lost or counted twice.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "app/WatchedGame.h"
#include "engine/Random.h"
#include "persistence/SaveData.h"
#include "scenes/SceneNames.h"
#include "backends/native/SodiumKeys.h"
#include "engine/Random.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextLabel.h"
#include "services/FakeLeaderboard.h"
#include "persistence/SaveData.h"
#include "services/DailyDealControl.h"
#include "services/GPGSManager.h"
#include "services/ServicesWorld.h"
#include "services/online/LeaderboardApi.h"
#include "services/online/OnlineGames.h"
#include "support/LogCapture.h"

namespace {
// Compared against lines the running game logs, so the count of '=' signs matters: 49 here and 98
// for the two report lines below.
const std::string kLoginSuccess = "Login Success " + std::string(49, '=') + " !!";
const std::string kReportSuccess = "report_score Success " + std::string(98, '=') + " !!";
const std::string kReportFail = "report_score Fail " + std::string(98, '=') + " !!";

// Stands in for the platform's text prompt. It ignores the texts it is given and calls done before
// Ask returns, so a rename goes on within the same press with no frame in between.
class ScriptedPrompt : public TextPrompt {
public:
    // Stays set from one Ask to the next until a test changes it. An empty optional is what a
    // cancelled prompt gives.
    std::optional<std::string> answer;
    int asked = 0;
    void Ask(const std::string&, const std::string&, std::function<void(std::optional<std::string>)> done) override {
        ++asked;
        done(answer);
    }
};

// One fake service, one clock and one log serve a whole test, while the world and the client can
// be replaced in the middle of it. Tests call SetUp, TearDown and InstallClient by hand for that.
class OnlineBoardTest : public ::testing::Test {
public:
    // The client goes in before the Menu launches, because the Menu asks for deals as soon as it
    // runs and those requests have to reach the fake service.
    void SetUp() override {
        world = std::make_unique<ServicesWorld>();
        InstallClient();
        world->Launch(kMenuScene);
    }
    // The world goes first, so the scenes are torn down while the client they use is still
    // installed. Calling this by hand and then SetUp gives a fresh world and client, but log and
    // clock carry over.
    void TearDown() override {
        world.reset();
        games::Install(nullptr);
    }
    // A client as a new run of the game makes it, on the same store.
    void InstallClient() {
        // The transport shares the service, so what the service knows outlives a client. The keys
        // are real libsodium ones, so signatures are truly made and checked. The clock reads the
        // fixture's member, so a test moves the client's time by adding to clock; running frames
        // does not move it.
        OnlineSetup setup;
        setup.http = std::make_unique<FakeTransport>(service);
        setup.keys = std::make_unique<native::SodiumKeys>();
        setup.clock = [this] { return clock; };
        games::Install(std::make_shared<OnlineGames>(std::move(setup)));
    }
    // The cast is to a reference, so a backend of another type throws std::bad_cast here instead
    // of giving a null to trip over later.
    OnlineGames& online() { return dynamic_cast<OnlineGames&>(games::ActiveBackend()); }
    // Saves through the static HighScore and then zeroes it, so a best that later turns up in a
    // report or on the screen has come from the store and not from memory. A test that needs the
    // value in memory sets it again itself.
    void StoreBest(int best) {
        SaveData::HighScore = best;
        SaveData::SaveHighScore();
        SaveData::HighScore = 0;
    }
    // Long enough for the answers, and for the last button's block to lift.
    void Settle() { world->backend.RunFor(0.6); }
    // Closes an open screen first, so that each call is a fresh use of the control: it reports the
    // stored best again and builds the rows anew.
    void OpenBoard() {
        if (online().ScreenOpen()) online().CloseScreen();
        world->Press("MenuLeaderboardButton");
        Settle();
    }
    // Joins the three labels of a row, the rank label bringing its own dot: "1." "Ann" "900" reads
    // "1. Ann 900". The prefix picks the list, LeaderboardRow for the top or LeaderboardAround for
    // the neighbours.
    std::string Row(const std::string& row) {
        return world->Text(row + "Rank") + " " + world->Text(row + "Name") + " " + world->Text(row + "Score");
    }
    // Tells the player's own row from the others by its colour not being white; the exact shade is
    // not checked.
    bool Gold(const std::string& row) { return world->Object(row + "Name").Find<TextLabel>()->color != Colors::White; }
    std::string Me() { return online().PlayerId(); }

    LogCapture log;
    std::shared_ptr<FakeLeaderboard> service = std::make_shared<FakeLeaderboard>();
    // In seconds, as the client sees them: a Retry-After of 30 is waited out by adding 31.
    double clock = 1000;
    std::unique_ptr<ServicesWorld> world;
};

TEST_F(OnlineBoardTest, TheControlRegistersTheDeviceReportsTheStoredBestSignedAndShowsTheSharedBoard) {
    service->AddRival("ann", "Ann", 900);
    service->AddRival("bob", "Bob", 500);
    // The name carries a raw escape byte, which must come out on the screen as the four visible
    // characters \x1B.
    service->AddRival("eve", "\x1b[31mEve", 100);
    StoreBest(700);
    // The end of a game is played out before the control is used, to show that a stored best alone
    // sends nothing to /v1/scores.
    games::GameEnded();
    Settle();
    // The Menu fetches the deals ahead (so no game waits for one); no score goes before the
    // control is used.
    EXPECT_EQ(service->Paths(), (std::vector<std::string>{"POST /v1/players", "POST /v1/games", "POST /v1/games"}));

    OpenBoard();
    ASSERT_TRUE(online().ScreenOpen());
    EXPECT_TRUE(log.Contains(LogLevel::Info, kLoginSuccess));
    EXPECT_TRUE(log.Contains(LogLevel::Info, kReportSuccess));
    EXPECT_EQ(service->Count("POST /v1/players"), 1u);
    EXPECT_EQ(service->Best(Me()), 700) << "every signed request verified with the registered key";
    // The player's 700 falls between Ann's 900 and Bob's 500, which gives rank 2 of 4 with Eve's
    // 100 last.
    EXPECT_EQ(Row("LeaderboardRow1"), "1. Ann 900");
    EXPECT_EQ(Row("LeaderboardRow2"), "2. Player dev100 700");
    EXPECT_TRUE(Gold("LeaderboardRow2"));
    EXPECT_FALSE(Gold("LeaderboardRow1"));
    EXPECT_EQ(world->Text("LeaderboardRow4Name"), "\\x1B[31mEve") << "a name cannot reach the screen's text raw";
    EXPECT_EQ(world->Text("LeaderboardYourRank"), "Your rank: 2 of 4");
    EXPECT_EQ(world->Text("LeaderboardName"), "Name: Player dev100");
    EXPECT_TRUE(online().Queued().empty());

    // The secret is in the store, and nowhere in the log.
    const std::string secret = Preferences::Active().GetString(OnlineRecords::kSecretKey);
    // Has to hold before the search below: an empty string is found at position 0 of every line,
    // so the loop would report leaks that are not there.
    ASSERT_FALSE(secret.empty());
    for (const auto& [level, line] : log.lines) EXPECT_EQ(line.find(secret), std::string::npos) << line;

    // Signed in: the next use reports again without registering again.
    OpenBoard();
    EXPECT_EQ(service->Count("POST /v1/players"), 1u);
    EXPECT_EQ(service->Count("POST /v1/scores"), 2u);
    // Both reports count here, since this best has no nonce to tie them to one game. The dealt
    // game further down is reported twice too and counts once.
    EXPECT_EQ(service->acceptedSubmits, 2);
}

TEST_F(OnlineBoardTest, TheSpansSwitchTheBoardShown) {
    service->AddRival("wendy", "Wendy", 50, "week");
    service->AddRival("dora", "Dora", 20, "day");
    service->AddRival("ann", "Ann", 900, "all");
    // The player's 30 belongs to all three spans, so its rank tells which board is shown: second
    // to Wendy's 50 in the week, first over Dora's 20 today, second to Ann's 900 overall.
    StoreBest(30);
    OpenBoard();
    EXPECT_EQ(Row("LeaderboardRow1"), "1. Ann 900");
    struct Case {
        const char* tab;
        const char* query;
        std::vector<std::string> rows;
    };
    const std::vector<Case> cases = {
        {"LeaderboardSpanWeek", "span=week", {"1. Wendy 50", "2. Player dev100 30"}},
        {"LeaderboardSpanToday", "span=day", {"1. Player dev100 30", "2. Dora 20"}},
        {"LeaderboardSpanAll", "span=all", {"1. Ann 900", "2. Player dev100 30"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        // Marks where this tap's requests begin, so that those of earlier spans are not checked
        // against this span's query.
        const std::size_t before = service->requests.size();
        world->Press(c.tab);
        Settle();
        // Without a new request the loop below would run no times and the case would pass having
        // checked nothing.
        ASSERT_GT(service->requests.size(), before);
        for (std::size_t i = before; i < service->requests.size(); ++i)
            EXPECT_NE(service->requests[i].path.find(c.query), std::string::npos) << service->requests[i].path;
        for (std::size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(Row("LeaderboardRow" + std::to_string(i + 1)), c.rows[i]);
        EXPECT_EQ(world->Find("LeaderboardRow3"), nullptr);
    }
}

TEST_F(OnlineBoardTest, AnAnswerForASpanNoLongerShownIsDropped) {
    service->AddRival("wendy", "Wendy", 50, "week");
    service->AddRival("dora", "Dora", 20, "day");
    OpenBoard();
    // Set once the board is open, so that sign-in and the first board are answered as usual and
    // only the answers to the two taps are held back.
    service->holdAnswers = true;
    // Two taps in one frame: the week's answers are still out when today's are asked for.
    for (const char* tab : {"LeaderboardSpanWeek", "LeaderboardSpanToday"}) {
        // The pointer events are raised directly, with no frame run between the two taps, so both
        // spans are asked for before an answer can arrive.
        const Vec2 at = world->backend.ScreenPointOfUiObject(world->Object(tab));
        world->backend.PointerDown(at);
        world->backend.PointerUp(at);
    }
    world->backend.Frame();
    service->ReleaseNewestFirst();  // today's come first, the week's after
    Settle();
    // Had the week's late answer been taken, Wendy's 50 would stand here. The player reported no
    // best in this test and so is listed with 0.
    EXPECT_EQ(Row("LeaderboardRow1"), "1. Dora 20");
    EXPECT_EQ(Row("LeaderboardRow2"), "2. Player dev100 0");
    EXPECT_EQ(world->Find("LeaderboardRow3"), nullptr);
}

TEST_F(OnlineBoardTest, BelowTheTopRowsThePlayersNeighboursShow) {
    // Scores run 1000, 990 and so on down to 890, so rival i alone would hold rank i + 1.
    for (int i = 0; i < 12; ++i) service->AddRival("r" + std::to_string(i), "Rival " + std::to_string(i), 1000 - 10 * i);
    StoreBest(905);  // between rival 9 (910) and rival 10 (900): rank 11
    OpenBoard();
    EXPECT_EQ(world->Text("LeaderboardYourRank"), "Your rank: 11 of 13");
    // Two neighbours show on either side of the player: rank 11 stands in the middle as Around3,
    // with ranks 9 and 10 above it and 12 and 13 below.
    EXPECT_EQ(Row("LeaderboardAround1"), "9. Rival 8 920");
    EXPECT_EQ(Row("LeaderboardAround3"), "11. Player dev100 905");
    EXPECT_TRUE(Gold("LeaderboardAround3"));
    EXPECT_EQ(Row("LeaderboardAround5"), "13. Rival 11 890");
    // With the neighbours on show the top list stops at seven rows, though the board has 13
    // entries.
    EXPECT_NE(world->Find("LeaderboardRow7"), nullptr);
    EXPECT_EQ(world->Find("LeaderboardRow8"), nullptr);
}

TEST_F(OnlineBoardTest, OfflineTheDevicesOwnScoresShowAndTheScoreGoesOnceAfterTheNextGame) {
    service->unreachable = true;
    StoreBest(640);
    OpenBoard();
    ASSERT_TRUE(online().ScreenOpen()) << "the device signs in on its own key";
    EXPECT_TRUE(log.Contains(LogLevel::Info, kLoginSuccess));
    EXPECT_TRUE(log.Contains(LogLevel::Info, kReportFail));
    EXPECT_EQ(world->Text("LeaderboardNotice"), "offline: your scores on this device");
    EXPECT_EQ(Row("LeaderboardRow1"), "1. You 640");
    ASSERT_EQ(online().Queued().size(), 1u);
    // Kept to prove later that the queued score is sent under the id it was given here, and not
    // under a new one.
    const std::string submitId = online().Queued().front().submitId;

    // Opened again while still offline, the same score waits once, not twice.
    OpenBoard();
    EXPECT_EQ(online().Queued().size(), 1u);

    service->unreachable = false;
    // Cleared so that the counts below speak only of what is sent once the service can be reached
    // again.
    service->requests.clear();
    online().CloseScreen();
    games::GameEnded();
    Settle();
    EXPECT_EQ(service->Best(Me()), 640);
    EXPECT_TRUE(online().Queued().empty());
    ASSERT_EQ(service->Count("POST /v1/scores"), 1u);
    // Takes the last request to be the score's, so a request that came to follow it within the
    // same Settle would make this check look at the wrong body.
    EXPECT_NE(service->requests.back().body.find(submitId), std::string::npos) << "the queued score keeps its submit id";

    // The queue is empty by now, so a second end of game has nothing to send: it flushes what
    // waits and does not report the stored best itself.
    games::GameEnded();
    Settle();
    EXPECT_EQ(service->Count("POST /v1/scores"), 1u) << "the end of a game reports nothing of its own";
}

TEST_F(OnlineBoardTest, ALostAnswerIsResentWithTheSameSubmitIdAndCountsOnce) {
    StoreBest(300);
    // The service handles the request but its answer does not arrive. To the client this looks
    // like a failed report, so the score has to stay queued.
    service->loseAnswers = 1;
    OpenBoard();
    EXPECT_TRUE(log.Contains(LogLevel::Info, kReportFail));
    EXPECT_EQ(service->acceptedSubmits, 1) << "the service took it; only its answer was lost";
    ASSERT_EQ(online().Queued().size(), 1u);
    Settle();
    // Settle runs frames but leaves the client's clock where it was, so the wait before a retry
    // has not begun to pass.
    EXPECT_EQ(service->Count("POST /v1/scores"), 1u) << "not at once";

    // No moment to send at comes; after a while it is tried again all the same.
    clock += 6;
    Settle();
    EXPECT_TRUE(online().Queued().empty());
    // Two posts have reached the service and one is counted, because the second carries a submit
    // id it has already taken.
    EXPECT_EQ(service->acceptedSubmits, 1);
    std::vector<std::string> bodies;
    for (const auto& r : service->requests)
        if (r.path == "/v1/scores") bodies.push_back(nlohmann::json::parse(r.body).at("submit_id"));
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0], bodies[1]);
}

TEST_F(OnlineBoardTest, ScoresAnEarlierRunKeptGoAtTheNextStart) {
    service->unreachable = true;
    StoreBest(410);
    OpenBoard();
    ASSERT_EQ(online().Queued().size(), 1u);
    service->unreachable = false;

    // The game starts again on the same store.
    world->backend.engine().Scenes().Unload();
    InstallClient();
    world->Launch(kMenuScene);
    Settle();
    EXPECT_EQ(service->Best(Me()), 410);
    EXPECT_TRUE(online().Queued().empty());
    // A client that made itself a new key would have registered as a second player, and the 410
    // would have gone to that one.
    EXPECT_EQ(service->players.size(), 1u) << "the key the first run stored is the one registered";
}

TEST_F(OnlineBoardTest, TheServicesRefusalsAndFaultsAreSaidAndNothingIsLost) {
    struct Case {
        const char* what;
        std::function<void(FakeLeaderboard&)> fault;
        std::string notice;
        // Seconds to add to the client's clock before it may send again; 0 means that a call to
        // OnlineAgain is enough by itself.
        double waitBeforeRetry;
    };
    const std::vector<Case> cases = {
        {"429 with Retry-After", [](FakeLeaderboard& s) { s.busyFor = 30; }, "The leaderboard is busy: try again in 30 s.", 31},
        {"503", [](FakeLeaderboard& s) { s.unavailable = true; }, "offline: your scores on this device", 0},
        {"garbage", [](FakeLeaderboard& s) { s.garbage = true; },
         "The leaderboard's answer could not be read: your scores on this device", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own world and service. The service is replaced before SetUp, since
        // InstallClient hands the current one to the transport. The log is kept across the cases,
        // which the count at the end relies on.
        TearDown();
        service = std::make_shared<FakeLeaderboard>();
        SetUp();
        // The fault starts after the Menu is up, so it meets the use of the control and not the
        // launch.
        c.fault(*service);
        StoreBest(120);
        OpenBoard();
        ASSERT_TRUE(online().ScreenOpen());
        EXPECT_EQ(world->Text("LeaderboardNotice"), c.notice);
        EXPECT_EQ(online().Queued().size(), 1u);

        // The same service, well again.
        service->busyFor.reset();
        service->unavailable = service->garbage = false;
        service->requests.clear();
        if (c.waitBeforeRetry > 0) {
            // A signal that the connection is back does not override the Retry-After: the client
            // stays silent until its clock has passed the 30 seconds.
            games::OnlineAgain();
            Settle();
            EXPECT_TRUE(service->requests.empty()) << "nothing is sent while the service asked us to wait";
            clock += c.waitBeforeRetry;
        }
        games::OnlineAgain();
        Settle();
        EXPECT_TRUE(online().Queued().empty());
        // One submit is counted even though the score was tried before and after the fault.
        EXPECT_EQ(service->acceptedSubmits, 1);
    }
    // Counted over the lines of all three cases, the comparison adding 1 for each line that
    // matches. Only the garbage case sends unreadable answers, and the message is due once however
    // many of them there are.
    std::size_t unreadable = 0;
    for (const auto& [level, line] : log.lines) unreadable += line.find("sent an answer the game cannot read") != std::string::npos;
    EXPECT_EQ(unreadable, 1u) << "said once";
}

TEST_F(OnlineBoardTest, AnImplausibleScoreIsRefusedForGoodAndSaid) {
    StoreBest(2'000'000);
    OpenBoard();
    EXPECT_TRUE(log.Contains(LogLevel::Info, kReportFail));
    // A refusal empties the queue, unlike the faults above: sending the same score again would be
    // refused again, so keeping it would block nothing but itself.
    EXPECT_TRUE(online().Queued().empty());
    bool said = false;
    for (const auto& [level, line] : log.lines) said = said || line.find("was refused (a score over the plausibility ceiling)") != std::string::npos;
    EXPECT_TRUE(said);
}

TEST_F(OnlineBoardTest, TheNameChangesThroughThePlatformsPrompt) {
    OpenBoard();
    EXPECT_EQ(world->Find("LeaderboardRenameButton"), nullptr) << "no way to ask for text, no button";

    ScriptedPrompt prompt;
    // The screen is opened again after this, because the rename button is put there or left out
    // when the board opens.
    world->backend.engine().prompt = &prompt;
    OpenBoard();
    // The spaces around the name are cut off before it is sent, so both the screen and the service
    // hold "Ann Lee".
    prompt.answer = "  Ann Lee ";
    world->Press("LeaderboardRenameButton");
    Settle();
    EXPECT_EQ(prompt.asked, 1);
    EXPECT_EQ(world->Text("LeaderboardName"), "Name: Ann Lee");
    EXPECT_EQ(service->players[Me()].name, "Ann Lee");

    prompt.answer = "<b>";
    world->Press("LeaderboardRenameButton");
    Settle();
    // A refused name leaves the old one standing, and the notice says which characters are
    // allowed.
    EXPECT_EQ(world->Text("LeaderboardName"), "Name: Ann Lee");
    EXPECT_EQ(world->Text("LeaderboardNotice"), "a name may hold letters, digits, space and _-.' only");

    prompt.answer.reset();  // cancelled
    const std::size_t sent = service->requests.size();
    world->Press("LeaderboardRenameButton");
    Settle();
    EXPECT_EQ(service->requests.size(), sent);
    // The prompt is a local that ends with this body, while the engine lives until TearDown, so
    // the engine must let go of the pointer here.
    world->backend.engine().prompt = nullptr;
}

TEST(LeaderboardAnswers, EachAnswerIsJudgedByWhatItSays) {
    using Kind = api::Outcome::Kind;
    struct Case {
        net::HttpResponse response;
        Kind kind;
        std::string message;
    };
    // A response is status, body, Retry-After in seconds and the transport's own error text;
    // status 0 means no answer came. The service's own message is preferred to the bare status. A
    // 404 whose body is not the service's JSON counts as unreachable, while a 409 that carries its
    // error is a real refusal.
    const std::vector<Case> cases = {
        {{200, "{}", std::nullopt, ""}, Kind::Done, ""},
        {{0, "", std::nullopt, "connection refused"}, Kind::Unreachable, "connection refused"},
        {{503, R"({"error":{"code":"unavailable","message":"store down"}})", std::nullopt, ""}, Kind::Unreachable, "store down"},
        {{429, "", 7.0, ""}, Kind::Busy, "HTTP status 429"},
        {{409, R"({"error":{"code":"nonce_used","message":"spent"}})", std::nullopt, ""}, Kind::Refused, "spent"},
        {{404, "<html>Not Found</html>", std::nullopt, ""}, Kind::Unreachable, "no leaderboard service answers there (HTTP status 404)"},
        {{500, R"({"error":{"code":"x","message":"boom"}})", std::nullopt, ""}, Kind::Unreadable, "unexpected boom"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.response.status);
        api::Outcome outcome = api::Judge(c.response);
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_EQ(outcome.message, c.message);
    }
    EXPECT_EQ(api::Judge({429, "", 7.0, ""}).retryAfter, 7.0);
}

TEST(LeaderboardAnswers, ABoardThatDoesNotReadSaysWhy) {
    // Each body breaks one rule: a second value after the object, a byte that is not UTF-8, a
    // missing list, a number sent as a string. The literal with \xff is split in two because the b
    // after it would otherwise be read as part of the hex escape.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"[]", "the answer is not a JSON object"},
        {R"({"period":"all","total":1,"entries":[]} {})", "the answer is not a JSON object"},
        {"{\"period\":\"a\xff" "b\",\"total\":1,\"entries\":[]}", "the answer is not a JSON object"},
        {R"({"period":"all","total":1})", "the answer has no list \"entries\""},
        {R"({"period":"all","total":1,"entries":[{"rank":1,"player_id":"a","name":"A","score":"12"}]})",
         "the answer has no whole number \"score\""},
        {R"({"period":"all","total":"1","entries":[]})", "the answer has no whole number \"total\""},
        {R"({"period":"all","total":1,"entries":[7]})", "an entry is not an object"},
    };
    for (const auto& [body, why] : cases) {
        SCOPED_TRACE(body);
        std::string problem;
        EXPECT_FALSE(api::ParseBoard(body, problem));
        EXPECT_EQ(problem, why);
    }
    std::string problem;
    // A single "entry" object is accepted in place of the "entries" list and comes back as a list
    // of one.
    auto read = api::ParseBoard(R"({"period":"2026-W52","total":3,"entry":{"rank":2,"player_id":"a","name":"A","score":12,"tie":4}})", problem);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->entries.size(), 1u);
    EXPECT_EQ(read->entries[0].rank, 2);
}

TEST(LeaderboardRequests, ANameThatIsNotValidUtf8GoesAsReplacementCharactersInValidJson) {
    // By default nlohmann's dump throws on a string that is not valid UTF-8. The stray \xff must
    // instead become U+FFFD, the bytes ef bf bd, while the quotes, the control character and the
    // valid two-byte letter survive. The space in the id is percent-encoded for the path.
    const net::HttpRequest request = api::Rename("p 1", std::string("bad\xff \"quoted\"\x01 ok\xc3\xa9"));
    EXPECT_EQ(request.path, "/v1/players/p%201/name");
    const nlohmann::json body = nlohmann::json::parse(request.body);
    EXPECT_EQ(body.at("name"), "bad\xef\xbf\xbd \"quoted\"\x01 ok\xc3\xa9");

    const nlohmann::json submit = nlohmann::json::parse(api::Submit("main", "", 42, "s1", "").body);
    // Compares the whole object, so a nonce or record sent as an empty string would fail here.
    EXPECT_EQ(submit, (nlohmann::json{{"board", "main"}, {"score", 42}, {"submit_id", "s1"}})) << "no nonce, no record: neither is sent";
}

TEST(LeaderboardQueue, TheStoredQueueReadsBackAndDropsWhatIsNotARow) {
    int dropped = 0;
    // Rows of games dealt by the service carry their board and nonce; the short rows of
    // earlier builds still read.
    auto queue = OnlineRecords::ParseQueue("a1:10;bad;b-2:20;c:x;d:-5;" + std::string(65, 'e') +
                                               ":1;f_3:30;g1:40:daily:n1;h:50:main:abc;i:5:weekly:n;j:5:main;k:6:main:a b",
                                           dropped);
    EXPECT_EQ(queue, (std::vector<QueuedScore>{{"a1", 10, "main", ""},
                                               {"b-2", 20, "main", ""},
                                               {"f_3", 30, "main", ""},
                                               {"g1", 40, "daily", "n1"},
                                               {"h", 50, "main", "abc"}}));
    // The seven are bad with no score, c with a score that is no number, d with a negative one,
    // the id of 65 characters, i with an unknown board, j with a board but no nonce, and k with a
    // space in its nonce.
    EXPECT_EQ(dropped, 7);
    // Writing gives the short form back where board is main and nonce is empty, and the four-field
    // form otherwise, so g1 and h keep their nonces.
    EXPECT_EQ(OnlineRecords::QueueText(queue), "a1:10;b-2:20;f_3:30;g1:40:daily:n1;h:50:main:abc");
}

}  // namespace

namespace {

using Json = nlohmann::json;

// Searches from the newest request back and gives null when no score was sent, so callers assert
// on the pointer before reading it.
const Json* LastSubmit(const FakeLeaderboard& service) {
    for (auto it = service.requests.rbegin(); it != service.requests.rend(); ++it)
        if (it->path == "/v1/scores") {
            // Static so that the returned pointer stays good after the return. The next call
            // overwrites it, so a body must be read before asking for another.
            static Json body;
            body = Json::parse(it->body);
            return &body;
        }
    return nullptr;
}

TEST_F(OnlineBoardTest, DealsAreHeldAheadAndAGameDealtFromOneGoesWithItsNonce) {
    Settle();
    ASSERT_TRUE(games::HoldsDeal(games::kMainBoard)) << "the Menu fetched a deal before any game asked";
    ASSERT_TRUE(games::HoldsDeal(games::kDailyBoard));
    EXPECT_TRUE(world->Object("DailyButton").Find<Button>()->interactable);
    EXPECT_FALSE(world->Shown("DailyNote"));

    // Seeding and drawing once puts the stream at a known place with one draw taken, so the deal's
    // seed and a count of 0 below can only come from DealNextGame starting it afresh.
    Random::Seed(5);
    (void)Random::Range(0, 10);
    games::ChooseBoard(games::kMainBoard);
    const games::Deal deal = games::DealNextGame();
    ASSERT_TRUE(deal.ServerDealt());
    EXPECT_FALSE(deal.Daily());
    EXPECT_EQ(Random::Where().seed, deal.seed) << "the stream starts again from the deal's seed";
    EXPECT_EQ(Random::Where().draws, 0u);
    Settle();
    EXPECT_TRUE(games::HoldsDeal(games::kMainBoard)) << "the next game's deal is fetched at once";

    // The game set a best: its record and nonce are kept, and the score goes at once.
    StoreBest(900);
    // The record and the nonce are stored with the score they belong to, 900, which must match the
    // best saved above for them to describe the same game.
    SaveData::SaveBestGameRecord(900, "the game");
    SaveData::SaveBestGameNonce(900, deal.nonce);
    games::ActiveBackend().ReportDealtGame(deal, 900);
    Settle();
    EXPECT_EQ(service->Best(Me()), 900);
    const Json* body = LastSubmit(*service);
    ASSERT_TRUE(body);
    EXPECT_EQ(body->value("nonce", ""), deal.nonce);
    EXPECT_EQ(body->value("board", ""), "main");
    // The record travels as Base64 of its raw bytes, here the eight characters of "the game".
    EXPECT_EQ(body->value("record", ""), TextCodec::Base64Encode({'t', 'h', 'e', ' ', 'g', 'a', 'm', 'e'}));

    // The control reports the same best again: it is the same game, counted once.
    OpenBoard();
    // The second post is the control's own report of the stored best. It carries the stored nonce,
    // by which it is known to be the game already counted.
    EXPECT_EQ(service->Count("POST /v1/scores"), 2u);
    EXPECT_EQ(service->acceptedSubmits, 1);
    EXPECT_TRUE(online().Queued().empty());

    // A deal too near its expiry is not handed out: the game is the device's own.
    clock += 600;
    // No frame runs after the clock jumps, so the Menu has no turn to fetch a fresh deal before
    // these checks.
    EXPECT_FALSE(games::HoldsDeal(games::kMainBoard));
    const Random::Position before = Random::Where();
    // With no deal to hand out, the stream is left exactly where it was, seed and draws alike, and
    // the game goes on from there.
    EXPECT_FALSE(games::DealNextGame().ServerDealt());
    EXPECT_EQ(Random::Where().seed, before.seed);
    EXPECT_EQ(Random::Where().draws, before.draws);
}

TEST_F(OnlineBoardTest, ABestDealtOnTheDeviceGoesWithoutANonceAndIsMarked) {
    Settle();
    StoreBest(450);
    // An empty nonce records that the 450 came from a game the service did not deal; the request
    // then has no nonce field at all.
    SaveData::SaveBestGameNonce(450, "");
    OpenBoard();
    const Json* body = LastSubmit(*service);
    ASSERT_TRUE(body);
    EXPECT_FALSE(body->contains("nonce"));
    EXPECT_EQ(service->Best(Me()), 450);
    EXPECT_EQ(Row("LeaderboardRow1"), "1. Player dev100 450");
    EXPECT_EQ(world->Text("LeaderboardRow1Dealt"), "dev");

    // The filter leaves the device's games out, and says so on its control.
    service->AddRival("ann", "Ann", 100);
    world->Press("LeaderboardDealtFilter");
    Settle();
    EXPECT_NE(service->requests.back().path.find("dealt=server"), std::string::npos);
    EXPECT_EQ(Row("LeaderboardRow1"), "1. Ann 100");
    EXPECT_EQ(world->Find("LeaderboardRow1Dealt"), nullptr);
    EXPECT_EQ(world->Text("LeaderboardDealtFilter"), "Server-dealt only");
}

TEST_F(OnlineBoardTest, TheDailyDealIsTheDaysSeedAndItsScoreGoesToItsOwnBoard) {
    Settle();
    games::ChooseBoard(games::kDailyBoard);
    const games::Deal deal = games::DealNextGame();
    ASSERT_TRUE(deal.Daily());
    EXPECT_EQ(deal.seed, service->dailySeed);
    EXPECT_EQ(deal.day, "2026-12-25");
    EXPECT_EQ(Random::Where().seed, service->dailySeed);

    // Its best is the day's, apart from the ordinary best.
    StoreBest(5000);
    SaveData::SaveDailyBest(deal.day, 700);
    SaveData::SaveDailyGameRecord(700, "daily game");
    games::ActiveBackend().ReportDealtGame(deal, 700);
    Settle();
    const Json* body = LastSubmit(*service);
    ASSERT_TRUE(body);
    EXPECT_EQ(body->value("board", ""), "daily");
    EXPECT_EQ(body->value("nonce", ""), deal.nonce);
    ASSERT_EQ(service->daily.size(), 1u);
    EXPECT_EQ(service->daily[0].score, 700);
    // Checked before the board is opened, because using the control reports the stored ordinary
    // best of 5000 to the main board.
    EXPECT_FALSE(service->Best(Me())) << "the ordinary board has nothing of it";
    EXPECT_EQ(SaveData::LoadDailyBest("2026-12-26"), 0) << "another day starts from nothing";

    OpenBoard();
    world->Press("LeaderboardSpanDaily");
    Settle();
    EXPECT_NE(service->requests.back().path.find("/v1/boards/daily/"), std::string::npos);
    EXPECT_EQ(world->Text("LeaderboardTitle"), "Daily deal");
    EXPECT_EQ(Row("LeaderboardRow1"), "1. Player dev100 700");
    EXPECT_EQ(world->Find("LeaderboardDealtFilter"), nullptr) << "every daily game is the service's deal";
}

TEST_F(OnlineBoardTest, OfflineTheDailyControlRestsAndSaysWhy) {
    // SetUp has already launched a Menu that could reach the service and fetch deals, so
    // everything is built again with the service out of reach from the start.
    TearDown();
    service = std::make_shared<FakeLeaderboard>();
    service->unreachable = true;
    SetUp();
    Settle();
    EXPECT_FALSE(world->Object("DailyButton").Find<Button>()->interactable);
    EXPECT_TRUE(world->Shown("DailyNote"));
    EXPECT_EQ(world->Text("DailyNote"), "Daily needs the connection");
    games::ChooseBoard(games::kDailyBoard);
    EXPECT_FALSE(games::DealNextGame().ServerDealt()) << "without the day's deal, an ordinary game";

    // Back online: the Menu's next look fetches the deals and the control wakes.
    service->unreachable = false;
    // One second beyond the refresh interval, so that a refresh is sure to fall due and its answer
    // has time to arrive.
    world->backend.RunFor(DailyDealControl::REFRESH_EVERY + 1);
    EXPECT_TRUE(world->Object("DailyButton").Find<Button>()->interactable);
    EXPECT_FALSE(world->Shown("DailyNote"));
}

}  // namespace

namespace {
// Returns the bytes of a recorded game and sets score to what that game ends on. The record is
// opened as binary so that no line-end translation alters it.
std::string CommittedRecord(int& score) {
    const std::filesystem::path folder = std::filesystem::path(MATCH3_TEST_DATA) / "records";
    std::ifstream(folder / "desktop-seed21.score") >> score;
    std::ifstream file(folder / "desktop-seed21.m3r", std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The store less what the Menu writes of the running game as it goes and comes back (the
// quit time, the heart timer) and the board's own queue; the hearts are compared apart.
std::string KeptByTheGame() {
    std::string kept;
    for (const auto& [key, value] : Preferences::Active().All()) {
        if (key == "AppQuitTime" || key == "RechargeRemainTime" || key == "LeaderboardQueue" || key == "HeartAmount") continue;
        // Gives one key=value line per entry, so two snapshots can be compared as text. Strings
        // count by their first 40 characters; a value that is not a string is read as a 32-bit
        // integer, and another type would throw.
        kept += key + "=" + (std::holds_alternative<std::string>(value) ? std::get<std::string>(value).substr(0, 40)
                                                                           : std::to_string(std::get<std::int32_t>(value))) + "\n";
    }
    return kept;
}
}  // namespace

// "Watch" on an entry whose game the board keeps plays that game in the running game to its
// score, then brings the board back; nothing of it is kept: no best, no heart, no record.
TEST_F(OnlineBoardTest, WatchPlaysAnEntrysGameToItsScoreAndKeepsNothing) {
    int score = 0;
    const std::string record = CommittedRecord(score);
    service->AddRival("ann", "Ann", score);
    service->AddRival("bob", "Bob", 500);
    service->records["ann"] = record;
    OfferWatching(world->backend.engine());
    StoreBest(700);
    // StoreBest leaves 0 in memory. It is set back to 700 so that the check after the watch can
    // tell whether the replay touched it.
    SaveData::HighScore = 700;
    const std::string bestRecord = "the record of the 700";
    SaveData::SaveBestGameRecord(700, bestRecord);

    // The first pass takes the game from the service's records, the second from the device's own
    // store. Both must play to the same score and leave the same things untouched.
    for (const bool offline : {false, true}) {
        SCOPED_TRACE(offline ? "offline: the device's own best" : "a top entry of the shared board");
        service->unreachable = offline;
        if (offline) SaveData::SaveBestGameRecord(700, record);  // as if the 700 had been this game
        OpenBoard();
        ASSERT_NE(world->Find("LeaderboardRow1Watch"), nullptr);
        EXPECT_EQ(world->Find("LeaderboardRow2Watch"), nullptr) << "no game kept, nothing to watch";
        // Taken after the board has opened, so that what opening it writes to the store is not
        // blamed on the watch.
        const std::string kept = KeptByTheGame();
        const std::int32_t hearts = SaveData::LoadHeartInfo();
        const Random::Position stream = Random::Where();

        world->Press("LeaderboardRow1Watch");
        // Holds the last state seen while the watch was still running, since the final score and
        // frame count have to be read before it ends. The wait stops once a watch has been seen
        // and is over, or after 400 seconds.
        WatchState last;
        world->backend.RunUntil(
            [&] {
                const WatchState now = CurrentWatch(world->backend.engine());
                if (now.watching) last = now;
                return last.watching && !now.watching;
            },
            400);
        EXPECT_TRUE(last.ended) << last.frames;
        EXPECT_EQ(last.score, score);
        Settle();
        EXPECT_EQ(world->backend.engine().Scenes().ActiveName(), kMenuScene);
        EXPECT_TRUE(online().ScreenOpen()) << "the board comes back";
        EXPECT_EQ(KeptByTheGame(), kept) << "nothing of the watched game is stored";
        EXPECT_EQ(SaveData::LoadHeartInfo(), hearts) << "no heart spent";
        EXPECT_EQ(SaveData::HighScore, 700);
        // The replay needs random numbers of its own, yet the running game's stream must stand
        // where it stood, or watching would change the next game.
        EXPECT_EQ(Random::Where().draws, stream.draws);
        online().CloseScreen();
    }
}

TEST_F(OnlineBoardTest, WatchOfAGameTheBoardNoLongerKeepsSaysSo) {
    service->AddRival("ann", "Ann", 900);
    // A record of any content is enough for the row to offer Watch; it is not read until the
    // button is pressed.
    service->records["ann"] = "x";
    OfferWatching(world->backend.engine());
    OpenBoard();
    // Cleared with the board still open, so the button stands but the game behind it is gone when
    // it is asked for.
    service->records.clear();
    world->Press("LeaderboardRow1Watch");
    Settle();
    EXPECT_EQ(world->Text("LeaderboardNotice"), "The leaderboard no longer keeps that game.");
    // Now a record does arrive but cannot be parsed. The notice differs from the one for a missing
    // game, and no watch starts.
    service->records["ann"] = "not a record";
    world->Press("LeaderboardRow1Watch");
    Settle();
    EXPECT_NE(world->Text("LeaderboardNotice").find("could not be read"), std::string::npos);
    EXPECT_FALSE(CurrentWatch(world->backend.engine()).watching);
}

// The back key ends a watch at once, and a game that closes mid-watch closes cleanly.
TEST_F(OnlineBoardTest, TheBackKeyEndsAWatchAndTheGameMayCloseDuringOne) {
    int score = 0;
    service->AddRival("ann", "Ann", 900);
    service->records["ann"] = CommittedRecord(score);
    OfferWatching(world->backend.engine());
    OpenBoard();
    world->Press("LeaderboardRow1Watch");
    world->backend.RunFor(2);
    const WatchState watching = CurrentWatch(world->backend.engine());
    ASSERT_TRUE(watching.watching);
    EXPECT_EQ(world->backend.engine().Scenes().ActiveName(), kGameScene);
    // Two seconds of running must have played more than 60 frames, which shows the replay moving
    // and not just the scene loaded.
    EXPECT_GT(watching.frames, 60u);
    EXPECT_FALSE(watching.ended);

    // The watch ends on the release of the key, and two frames are enough for it to be over.
    world->backend.KeyUp(Key::Escape);
    world->backend.Frames(2);
    EXPECT_FALSE(CurrentWatch(world->backend.engine()).watching);
    Settle();
    EXPECT_EQ(world->backend.engine().Scenes().ActiveName(), kMenuScene);
    EXPECT_TRUE(online().ScreenOpen());

    // Pressed without opening the board again, which also shows that the screen brought back after
    // a watch still works.
    world->Press("LeaderboardRow1Watch");
    world->backend.RunFor(1);
    ASSERT_TRUE(CurrentWatch(world->backend.engine()).watching);
    // TearDown takes the engine away mid-watch.
}

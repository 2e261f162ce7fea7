// The real match3 binary from the outside: a second game on a data folder in use, commands
// while a game runs, output that cannot be written, words that do not apply or come twice, and
// commands that only read.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/OtherGame.h"
#include "persistence/TestSupport.h"

namespace {
using testsupport::TempFolder;

// The status stays -1 when the fork or the wait fails or a signal ends the child, so a crash
// cannot pass for exit code 0.
struct Outcome {
    int status = -1;
    std::string out, err;
};

// A file that cannot be opened reads as an empty string.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs match3 with the words; its standard output goes to outPath (a file of the temporary
// folder unless given, e.g. /dev/full). As an ordinary user, a run from root drops to nobody.
Outcome Match3(const TempFolder& scratch, const std::vector<std::string>& words, std::string outPath = "", bool asOrdinaryUser = false) {
    // Both captures go to the scratch folder, apart from the data folder, so that a test can check
    // that the data folder stayed empty. Each run truncates them, and the Outcome keeps its own
    // copy of the text, so earlier results outlive later runs.
    const std::string errPath = (scratch.path() / "stderr").string();
    if (outPath.empty()) outPath = (scratch.path() / "stdout").string();
    const pid_t pid = fork();
    if (pid == 0) {
        // Opened before the change of user below: the descriptors stay usable afterwards, even
        // where the new user could not open the files.
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The child leaves through _exit, which skips the exit handlers and stream buffers it
        // inherited from the test process. Codes 126 and 127 stand apart from the 0, 1 and 2 the
        // tests expect of match3.
        if (out < 0 || err < 0) _exit(127);
        dup2(out, 1);
        dup2(err, 2);
        // The group changes first, because setgid would be refused once the process is no longer
        // root. If either call fails the child stops, rather than run the game as root.
        if (asOrdinaryUser && getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(126);
        // The pointers borrow from words, which outlives the execv call; execv takes non-const
        // pointers, hence the casts, and needs the closing null to find the end of the list.
        std::vector<char*> argv{const_cast<char*>(MATCH3_BINARY)};
        for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
        argv.push_back(nullptr);
        execv(MATCH3_BINARY, argv.data());
        // Reached only when execv fails, since on success it does not return.
        _exit(127);
    }
    Outcome outcome;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
    // A device is not read back and leaves out empty: reading /dev/full yields zero bytes without
    // end, so Slurp would not return.
    if (outPath.rfind("/dev/", 0) != 0) outcome.out = Slurp(outPath);
    outcome.err = Slurp(errPath);
    return outcome;
}
}  // namespace

TEST(CommandLine, ASecondGameOnAFolderInUseStopsAndTheCommandsOnlyRead) {
    TempFolder scratch, data;
    const std::string dir = data.path().string();
    // Stores the value 4 that the reads below compare with, before the folder is taken.
    ASSERT_EQ(Match3(scratch, {"prefs", "--data-dir", dir, "set", "k", "int", "4"}).status, 0);

    testsupport::OtherGame held(data.path());  // this process plays the running game

    Outcome second = Match3(scratch, {"--headless", "--autoplay", "--games", "1", "--data-dir", dir});
    EXPECT_NE(second.status, 0);
    EXPECT_NE(second.err.find("another game is running on the data folder"), std::string::npos) << second.err;
    EXPECT_EQ(second.out, "");

    EXPECT_EQ(Match3(scratch, {"prefs", "--data-dir", dir, "get", "k"}).out, "k\tint\t4\n");
    EXPECT_EQ(Match3(scratch, {"leaderboard", "--data-dir", dir}).status, 0);
    // Each command that would change the store is refused with 1 while the game is held; the get
    // after the loop shows that the value is still 4.
    for (const std::vector<std::string>& change : {std::vector<std::string>{"set", "k", "int", "5"}, {"delete", "k"}, {"wipe"}}) {
        std::vector<std::string> words{"prefs", "--data-dir", dir};
        words.insert(words.end(), change.begin(), change.end());
        Outcome refused = Match3(scratch, words);
        EXPECT_EQ(refused.status, 1) << change[0];
        EXPECT_NE(refused.err.find("a game is running"), std::string::npos) << refused.err;
    }
    EXPECT_EQ(Match3(scratch, {"prefs", "--data-dir", dir, "get", "k"}).out, "k\tint\t4\n") << "nothing was changed";

    // Once the folder is free, a game and a set on it succeed, which shows that the refusals came
    // from the running game and not from the words or the folder.
    held.Quit();
    EXPECT_EQ(Match3(scratch, {"--headless", "--autoplay", "--games", "1", "--quiet", "--data-dir", dir}).status, 0);
    EXPECT_EQ(Match3(scratch, {"prefs", "--data-dir", dir, "set", "k", "int", "5"}).status, 0);
}

TEST(CommandLine, OutputThatCannotBeWrittenIsAnErrorExit) {
    TempFolder scratch, data;
    const std::string dir = data.path().string();
    // Gives list and get something to print, so that they have output to fail on.
    ASSERT_EQ(Match3(scratch, {"prefs", "--data-dir", dir, "set", "k", "string", std::string(100, 'v')}).status, 0);
    const std::vector<std::vector<std::string>> commands = {
        {"prefs", "--data-dir", dir, "list"},
        {"prefs", "--data-dir", dir, "get", "k"},
        {"leaderboard", "--data-dir", dir},
        {"--headless", "--autoplay", "--games", "1", "--quiet", "--data-dir", dir},
        {"--help"},
    };
    for (const auto& words : commands) {
        SCOPED_TRACE(words[0] + " " + words.back());
        // Opening /dev/full succeeds but writing to it fails as on a full disk, so match3 starts
        // normally and meets the error only when its output is written. Standard error still goes
        // to a file, where the message can be read.
        Outcome full = Match3(scratch, words, "/dev/full");
        EXPECT_NE(full.status, 0);
        EXPECT_NE(full.err.find("could not write the output"), std::string::npos) << full.err;
    }
}

TEST(CommandLine, WordsOfAnotherModeAndWordsGivenTwiceAreRefused) {
    TempFolder scratch, data;
    const std::string dir = data.path().string();
    const struct {
        std::vector<std::string> words;
        const char* said;
    } cases[] = {
        {{"--headless", "--autoplay", "--window", "abc", "--frames", "5"}, "--window does not apply to --headless"},
        {{"--headless", "--autoplay", "--fullscreen"}, "--fullscreen does not apply to --headless"},
        {{"--games", "3", "--data-dir", dir}, "--games goes with --headless"},
        {{"--screenshot", "x.png", "--fps", "30"}, "--fps goes with --headless"},
        {{"--headless", "--autoplay", "--games", "2", "--games", "3"}, "--games given twice"},
        {{"--headless", "--autoplay", "--seed", "1", "--seed", "2"}, "--seed given twice"},
        {{"--window", "100x100", "--window", "200x200"}, "--window given twice"},
        {{"--headless", "--headless", "--autoplay"}, "--headless given twice"},
        {{"prefs", "--data-dir", dir, "--data-dir", dir, "list"}, "--data-dir given twice"},
        {{"prefs", "--data-dir", dir, "--force", "list"}, "--force goes with set"},
        {{"prefs", "--data-dir", dir, "--force", "--force", "set", "k", "int", "1"}, "--force given twice"},
        {{"prefs", "--data-dir", dir, "--frames", "5", "list"}, "unknown option \"--frames\""},
        {{"leaderboard", "--data-dir", dir, "--data-dir", dir}, "--data-dir given twice"},
        {{"leaderboard", "--games", "5"}, "unknown argument \"--games\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        Outcome refused = Match3(scratch, c.words);
        // Exit code 2 marks words that are refused, apart from the 1 that a running game or an
        // absent key gives in the other tests.
        EXPECT_EQ(refused.status, 2);
        EXPECT_NE(refused.err.find(c.said), std::string::npos) << refused.err;
        EXPECT_EQ(refused.out, "");
    }
    EXPECT_TRUE(std::filesystem::is_empty(data.path())) << "nothing ran";
}

TEST(CommandLine, CommandsThatOnlyReadCreateNothing) {
    TempFolder scratch, parent;
    // The parent exists but this folder does not, so a command that creates the folder on the way
    // to reading is caught below.
    const std::string dir = (parent.path() / "not-yet").string();
    EXPECT_EQ(Match3(scratch, {"prefs", "--data-dir", dir, "list"}).status, 0);
    // With no store, list succeeds while asking for one key fails with 1.
    EXPECT_EQ(Match3(scratch, {"prefs", "--data-dir", dir, "get", "k"}).status, 1);
    EXPECT_EQ(Match3(scratch, {"prefs", "--data-dir", dir, "decode", "k"}).status, 1);
    EXPECT_EQ(Match3(scratch, {"leaderboard", "--data-dir", dir}).out, "Best scores\n(no scores yet)\n");
    EXPECT_FALSE(std::filesystem::exists(dir));
    // The second round starts from an existing, empty folder: here a read that creates its
    // database on opening would leave a file behind.
    std::filesystem::create_directories(dir);
    EXPECT_EQ(Match3(scratch, {"prefs", "--data-dir", dir, "list"}).status, 0);
    EXPECT_EQ(Match3(scratch, {"leaderboard", "--data-dir", dir}).status, 0);
    EXPECT_TRUE(std::filesystem::is_empty(dir)) << "no prefs.db, no leaderboard.db";
}

// A read-only prefs.db: the game names the cause once and plays on, rather than failing every
// save without saying why. (Run as an ordinary user: a read-only mode does not hold for root.)
TEST(CommandLine, AReadOnlyStoreFileIsNamedOnce) {
    TempFolder scratch, data;
    const std::string dir = data.path().string();
    ASSERT_EQ(Match3(scratch, {"prefs", "--data-dir", dir, "set", "k", "int", "4"}).status, 0);
    // When the tests run as root the game runs as another user, who must be able to enter and
    // write to the folder; the mode of prefs.db is then what stands in the way.
    std::filesystem::permissions(data.path(), std::filesystem::perms::all);
    std::filesystem::permissions(scratch.path(), std::filesystem::perms::all);
    std::filesystem::permissions(data.path() / "prefs.db", std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                                               std::filesystem::perms::others_read);
    // If the set above left this file, it belongs to the user running the tests, and the game's
    // user might not be able to open it. Removing a file that is not there is no error.
    std::filesystem::remove(data.path() / "match3.lock");
    // Two games in one run, so that a notice repeated for each game would be counted more than
    // once.
    Outcome played = Match3(scratch, {"--headless", "--autoplay", "--games", "2", "--quiet", "--data-dir", dir}, "", true);
    EXPECT_EQ(played.status, 0) << played.err;
    std::size_t lines = 0;
    // Counts occurrences rather than lines: each search resumes one character past the last hit
    // until none is left.
    for (std::size_t at = played.err.find("Preference store"); at != std::string::npos; at = played.err.find("Preference store", at + 1)) ++lines;
    EXPECT_EQ(lines, 1u) << played.err;
    EXPECT_NE(played.err.find("read-only"), std::string::npos) << played.err;
    EXPECT_EQ(played.err.find("SaveData."), std::string::npos) << "no save failed: " << played.err;
}

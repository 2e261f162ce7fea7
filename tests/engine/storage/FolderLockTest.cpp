/*
 * Checks the lock that keeps two games from using one data folder. Hold returns a shared lock or
 * null, and reports the outcome through its result and problem arguments; HeldElsewhere only asks.
 * OtherGame plays the competing process, and folders are removed and made again to see whether a
 * lock notices that its file is gone. Each test that needs real file locks is skipped where they
 * do not work.
 */
#include "engine/storage/FolderLock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "persistence/TestSupport.h"
#include "support/OtherGame.h"

using testsupport::OtherGame;
using testsupport::TempFolder;

TEST(FolderLock, HoldersInThisProcessShareItAndAnotherProcessIsKeptOut) {
    SKIP_WITHOUT_FLOCK();
    TempFolder folder;
    FolderLock::Result result{};
    std::string problem;
    {
        auto game = FolderLock::Hold(folder.path(), result, problem);
        ASSERT_TRUE(game) << problem;
        auto store = FolderLock::Hold(folder.path() / "." / "", result, problem);
        EXPECT_EQ(store, game) << "the same folder, however it is named, has one lock in this process";
        // flock ties a lock to the open file and not to the process, so a fresh open of the same
        // file conflicts even with this process's own lock.
        EXPECT_TRUE(FolderLock::HeldElsewhere(folder.path())) << "seen from another open file, as another process sees it";
    }
    EXPECT_FALSE(FolderLock::HeldElsewhere(folder.path())) << "let go with its last holder";

    OtherGame other(folder.path());
    EXPECT_EQ(FolderLock::Hold(folder.path(), result, problem), nullptr);
    EXPECT_EQ(result, FolderLock::Result::HeldElsewhere);
    EXPECT_NE(problem.find("another game is running"), std::string::npos) << problem;
    // The lock must be free again once the other process has quit, with nothing left to clean up.
    other.Quit();
    EXPECT_TRUE(FolderLock::Hold(folder.path(), result, problem)) << problem;
}

// A lock file that is not a plain file is refused, never waited on, never followed.
TEST(FolderLock, ALockFileThatIsNotARegularFileIsRefusedAtOnce) {
    SKIP_WITHOUT_FLOCK();
    struct Case {
        const char* what;
        // A plain function pointer is enough, since the lambdas below capture nothing.
        void (*make)(const std::filesystem::path& lockFile);
        const char* said;
    };
    const Case cases[] = {
        {"a folder", [](const auto& f) { std::filesystem::create_directory(f); }, "cannot open"},
        {"a pipe", [](const auto& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); }, "not a regular file"},
        {"a dangling link", [](const auto& f) { std::filesystem::create_symlink(f.parent_path() / "target", f); }, "symbolic link"},
        {"a link to a file", [](const auto& f) {
             // The target exists before the link is made, so following it would reach a regular
             // file. The refusal must therefore rest on the link itself.
             std::ofstream(f.parent_path() / "target") << "";
             std::filesystem::create_symlink(f.parent_path() / "target", f);
         }, "symbolic link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const auto lockFile = folder.path() / FolderLock::kFileName;
        c.make(lockFile);
        FolderLock::Result result{};
        std::string problem;
        EXPECT_EQ(FolderLock::Hold(folder.path(), result, problem), nullptr);
        EXPECT_EQ(result, FolderLock::Result::Failed);
        EXPECT_NE(problem.find(c.said), std::string::npos) << problem;
        // Opening a dangling link with creation allowed would make its target, so the target's
        // absence shows the link was not followed.
        if (std::string(c.what) == "a dangling link") {
            EXPECT_FALSE(std::filesystem::exists(folder.path() / "target")) << "its target was made";
        }
        EXPECT_FALSE(FolderLock::HeldElsewhere(folder.path()));
    }
}

TEST(FolderLock, AFolderMadeAgainIsLockedAgain) {
    SKIP_WITHOUT_FLOCK();
    TempFolder scratch;
    const auto folder = scratch.path() / "data";
    std::filesystem::create_directory(folder);
    FolderLock::Result result{};
    std::string problem;
    auto lock = FolderLock::Hold(folder, result, problem);
    ASSERT_TRUE(lock) << problem;
    EXPECT_TRUE(lock->Current());

    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    // The lock still holds the deleted file. The folder made again has the same path but not that
    // file, so another game could take a lock there unnoticed.
    EXPECT_FALSE(lock->Current()) << "the lock guards a file no one else looks at";
    EXPECT_FALSE(FolderLock::HeldElsewhere(folder));
    // Renew locks the file in the new folder through the same object, so those sharing the lock
    // need not call Hold again.
    ASSERT_TRUE(lock->Renew(problem)) << problem;
    EXPECT_TRUE(lock->Current());
    EXPECT_TRUE(FolderLock::HeldElsewhere(folder));

    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    // The competitor takes the new file first, so Renew has to fail and say why instead of
    // waiting.
    OtherGame second(folder);  // a second game was quicker
    EXPECT_FALSE(lock->Renew(problem));
    EXPECT_NE(problem.find("another game is running"), std::string::npos) << problem;
}

// Asking about a missing folder is no error and simply gives false, while Hold fails with a
// message that names the path.
TEST(FolderLock, AMissingFolderIsNotHeldAndCannotBeTaken) {
    TempFolder folder;
    const auto missing = folder.path() / "gone";
    EXPECT_FALSE(FolderLock::HeldElsewhere(missing));
    FolderLock::Result result{};
    std::string problem;
    EXPECT_EQ(FolderLock::Hold(missing, result, problem), nullptr);
    EXPECT_EQ(result, FolderLock::Result::Failed);
    EXPECT_NE(problem.find(missing.string()), std::string::npos) << problem;
}

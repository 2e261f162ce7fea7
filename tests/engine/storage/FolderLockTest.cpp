#include "engine/storage/FolderLock.h"

#include <gtest/gtest.h>

#include "persistence/TestSupport.h"

using testsupport::TempFolder;

// flock belongs to an open file, so a second take in this process stands for a second game.
TEST(FolderLock, OneHolderAtATimeAndFreeOnceReleased) {
    TempFolder folder;
    EXPECT_FALSE(FolderLock::HeldByAGame(folder.path())) << "no lock file yet";
    FolderLock first;
    std::string problem;
    ASSERT_EQ(FolderLock::Take(folder.path(), first, problem), FolderLock::Result::Taken) << problem;
    EXPECT_TRUE(first.Held());
    EXPECT_TRUE(FolderLock::HeldByAGame(folder.path()));

    FolderLock second;
    EXPECT_EQ(FolderLock::Take(folder.path(), second, problem), FolderLock::Result::HeldElsewhere);
    EXPECT_FALSE(second.Held());
    EXPECT_NE(problem.find("another game is running"), std::string::npos) << problem;

    FolderLock moved = std::move(first);
    EXPECT_TRUE(moved.Held());
    EXPECT_TRUE(FolderLock::HeldByAGame(folder.path())) << "a moved lock is still held";
    moved.Release();
    EXPECT_FALSE(FolderLock::HeldByAGame(folder.path()));
    EXPECT_EQ(FolderLock::Take(folder.path(), second, problem), FolderLock::Result::Taken) << problem;
}

TEST(FolderLock, AMissingFolderIsNotHeldAndCannotBeTaken) {
    TempFolder folder;
    const auto missing = folder.path() / "gone";
    EXPECT_FALSE(FolderLock::HeldByAGame(missing));
    FolderLock lock;
    std::string problem;
    EXPECT_EQ(FolderLock::Take(missing, lock, problem), FolderLock::Result::Failed);
    EXPECT_FALSE(lock.Held());
    EXPECT_NE(problem.find(missing.string()), std::string::npos) << problem;
}

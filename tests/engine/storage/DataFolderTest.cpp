/*
 * Checks which folder is chosen for the game's data and how resolving it creates or refuses that
 * folder, with the environment variables set for each case.
 */
#include "engine/storage/DataFolder.h"

#include <gtest/gtest.h>

#include <fstream>

#include "persistence/TestSupport.h"

using testsupport::EnvVar;
using testsupport::TempFolder;

// An empty or relative XDG_DATA_HOME counts as unset: "relative/dir" with the home /home/p gives
// /home/p/.local/share/match3.
TEST(DataFolder, DefaultFollowsXdgThenHome) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/xdg", "/home/p", "/xdg/match3"},
        {nullptr, "/home/p", "/home/p/.local/share/match3"},
        {"", "/home/p", "/home/p/.local/share/match3"},
        {"relative/dir", "/home/p", "/home/p/.local/share/match3"},
    };
    for (const Case& c : cases) {
        EnvVar xdg("XDG_DATA_HOME", c.xdg);
        EnvVar home("HOME", c.home);
        EXPECT_EQ(DataFolder::Default(), std::filesystem::path(c.expected)) << (c.xdg ? c.xdg : "(unset)");
    }
}

TEST(DataFolder, ResolveCreatesTheFolderAndRejectsAFile) {
    TempFolder folder;
    // Points the default into the temporary folder, so Resolve does not create anything in the
    // real home.
    EnvVar xdg("XDG_DATA_HOME", folder.path().c_str());
    EXPECT_EQ(DataFolder::Resolve(std::nullopt), folder.path() / "match3");
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "match3"));
    // A path given explicitly is used as it is, without match3 added.
    EXPECT_EQ(DataFolder::Resolve(std::string((folder.path() / "x/y").string())), folder.path() / "x/y");
    std::ofstream(folder.path() / "file") << "";
    EXPECT_THROW(DataFolder::Resolve(std::string((folder.path() / "file").string())), std::runtime_error);
}

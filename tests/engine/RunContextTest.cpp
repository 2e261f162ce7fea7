// What one run sets up (back-key takers, the wall clock and zone, the log's level, the
// preference store, the ad network and games backend) goes with it: a run made after it starts from none of it, and
// the process's own run is as it was.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "backends/headless/HeadlessBackend.h"
#include "engine/BackKey.h"
#include "engine/Log.h"
#include "engine/RunContext.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/time/WallClock.h"
#include "persistence/TestSupport.h"
#include "services/AdService.h"
#include "services/FakeAdNetwork.h"
#include "services/GamesService.h"
#include "services/standin/LocalGames.h"
#include "support/LogCapture.h"

namespace {
struct Slot {
    const char* name;
    std::function<void()> leave;  // sets the slot in the current run and never puts it back
    std::function<bool()> seen;   // whether the current run shows it
};

const std::filesystem::path kMarkedFolder = "/nonexistent/marked-by-an-earlier-run";

const Slot kSlots[] = {
    {"back-key taker", [] { BackKey::AddTaker([] { return true; }); }, [] { return BackKey::OfferToTakers(); }},
    {"wall clock", [] { WallClock::SetSource([] { return std::int64_t{42}; }); },
     [] { return WallClock::UnixMicrosNow() == 42; }},
    {"time zone", [] { WallClock::SetZone(std::make_shared<FakeTimeZone>("Test/Marked", 3 * 3600)); },
     [] { return WallClock::Zone().Name() == "Test/Marked"; }},
    {"quiet log", [] { Log::SetMinimumLevel(LogLevel::Warning); },
     [] {
         LogCapture log;
         Log::Info("said");
         return log.lines.empty();
     }},
    {"preference store", [] { Preferences::Active().SetInt("left.by.a.run", 5); },
     [] { return Preferences::Active().HasKey("left.by.a.run"); }},
    {"ad network", [] { ads::Install(std::make_unique<FakeAdNetwork>(std::make_shared<FakeAdNetwork::State>())); },
     [] { return dynamic_cast<FakeAdNetwork*>(&ads::ActiveNetwork()) != nullptr; }},
    {"games backend",
     [] {
         auto games = std::make_shared<LocalGames>();
         games->script.dataFolder = kMarkedFolder;
         games::Install(games);
     },
     [] {
         auto* games = dynamic_cast<LocalGames*>(&games::ActiveBackend());
         return games && games->script.dataFolder == kMarkedFolder;
     }},
};
}  // namespace

TEST(RunContext, WhatOneRunSetsUpDoesNotReachTheNextOrTheProcess) {
    for (const Slot& slot : kSlots) {
        SCOPED_TRACE(slot.name);
        ASSERT_FALSE(slot.seen()) << "the process's own run starts without it";
        {
            RunContext first;
            slot.leave();
            ASSERT_TRUE(slot.seen());
        }
        {
            RunContext second;
            EXPECT_FALSE(slot.seen()) << "a later run must not see it";
        }
        EXPECT_FALSE(slot.seen()) << "the process's own run must not see it";
    }
}

TEST(RunContext, AnEngineOffersTheBackKeyToTheTakersOfItsOwnRunOnly) {
    {
        RunContext first;
        HeadlessBackend backend;
        BackKey::AddTaker([] { return true; });
        backend.KeyUp(Key::Escape);
        backend.Frame();
        EXPECT_FALSE(backend.engine().KeyReleased(Key::Escape)) << "the taker had it";
    }
    RunContext second;
    HeadlessBackend backend;
    EXPECT_EQ(&backend.engine().Run(), &second);
    backend.KeyUp(Key::Escape);
    backend.Frame();
    EXPECT_TRUE(backend.engine().KeyReleased(Key::Escape)) << "the scene has the key: no taker of the first run kept it";
}

TEST(RunContext, RemovingATakerAfterItsRunHasGoneLeavesTheNextRunsTakers) {
    BackKey::Registration stale;
    {
        RunContext first;
        stale = BackKey::AddTaker([] { return false; });
    }
    RunContext second;
    const BackKey::Registration live = BackKey::AddTaker([] { return true; });
    ASSERT_EQ(live.id, stale.id) << "each run counts its takers from the same start";
    BackKey::RemoveTaker(stale);
    EXPECT_TRUE(BackKey::OfferToTakers()) << "the second run's taker is still there";
    BackKey::RemoveTaker(live);
    EXPECT_FALSE(BackKey::OfferToTakers());
}

// Writes still waiting when a run ends (a flush that failed, a value set without one) are
// flushed as the run goes, and a flush that fails then is said.
TEST(RunContext, DroppingARunFlushesItsStore) {
    testsupport::TempFolder folder;
    {
        RunContext run;
        Preferences::Install(PreferenceStore::OpenFolder(folder.path()));
        Preferences::Active().SetInt("waiting", 7);
    }
    EXPECT_EQ(PreferenceStore::OpenAsItIs(folder.path(), true)->GetInt("waiting"), 7);

    LogCapture log;
    {
        RunContext run;
        Preferences::Install(PreferenceStore::OpenFolder(folder.path()));
        Preferences::Active().SetInt("lost", 1);
        Preferences::Active().SetFault(std::string("the disk is gone"));
    }
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].second.find("the disk is gone"), std::string::npos) << log.lines[0].second;
}

// Killing the game at any moment must never cost more than the flush that was under way, and
// must never leave part of one: 200 times a writer process is killed with SIGKILL at a random
// moment, and the store it leaves must open cleanly, hold exactly the values of one flush (the
// last one it finished, or the one it was in the middle of if that reached the file) and let
// SaveData load every record from it without a single log line.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "app/HeadlessGame.h"
#include "engine/ClassWide.h"
#include "hearts_items/HeartRechargeManager.h"
#include "persistence/SaveData.h"
#include "persistence/TestSupport.h"
#include "reliability/FlushPlan.h"

using testsupport::ActiveStore;
using testsupport::LogCapture;
using testsupport::TempFolder;

namespace {

// What the writer said before it died.
struct Reports {
    int lastBegun = 0;  // 0: it began no flush
    int lastDone = 0;   // 0: it finished no flush
};

class Writer {
public:
    explicit Writer(const std::filesystem::path& folder) {
        int ends[2];
        if (pipe(ends) != 0) throw std::runtime_error("pipe failed");
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            dup2(ends[1], STDOUT_FILENO);
            close(ends[0]);
            close(ends[1]);
            execl(MATCH3_STORE_WRITER, MATCH3_STORE_WRITER, folder.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ends[1]);
        pipe_ = fdopen(ends[0], "r");
    }
    ~Writer() {
        if (pid_ > 0) KillAndReap();
        if (pipe_ != nullptr) fclose(pipe_);
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Reads reports until `flushes` flushes are done; false if the writer ended first.
    bool WaitForDone(int flushes) {
        for (int seen = 0; seen < flushes;) {
            if (!ReadLine()) return false;
            if (line_.rfind("done ", 0) == 0) ++seen;
        }
        return true;
    }
    // Kills the writer, then reads what it had already reported; returns its exit status.
    int KillAndReap() {
        kill(pid_, SIGKILL);
        while (ReadLine()) {
        }
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }
    const Reports& reports() const { return reports_; }

private:
    bool ReadLine() {
        char buffer[64];
        if (fgets(buffer, sizeof buffer, pipe_) == nullptr) return false;
        line_ = buffer;
        int n = 0;
        if (std::sscanf(buffer, "begin %d", &n) == 1) reports_.lastBegun = n;
        else if (std::sscanf(buffer, "done %d", &n) == 1) reports_.lastDone = n;
        return true;
    }

    pid_t pid_ = -1;
    FILE* pipe_ = nullptr;
    std::string line_;
    Reports reports_;
};

// The store in the folder holds flush n exactly and SaveData starts on it without a word.
void ExpectStartsOnFlush(const std::filesystem::path& folder, int n) {
    LogCapture log;
    ActiveStore store(PreferenceStore::OpenFolder(folder));
    ASSERT_TRUE(store->OnDisk());
    ASSERT_EQ(store->All(), flushplan::Expected(n));

    ClassWide::ResetAll();
    EXPECT_TRUE(SaveData::LoadOption());
    EXPECT_TRUE(SaveData::LoadHighScore());
    const LocalDateTime quit = SaveData::LoadAppQuitTime();
    if (n > 0) {
        EXPECT_EQ(SaveData::MusicOnOff, flushplan::Music(n));
        EXPECT_EQ(SaveData::SFXOnOff, flushplan::Sfx(n));
        EXPECT_EQ(SaveData::SaveDate, "flush " + std::to_string(n));
        EXPECT_EQ(SaveData::HighScore, flushplan::BestScore(n));
        EXPECT_EQ(SaveData::LoadHeartInfo(), flushplan::Hearts(n));
        EXPECT_EQ(SaveData::LoadItemInfo(flushplan::kItemKey, 5), n);
        EXPECT_EQ(quit.UtcTicks(), flushplan::QuitTicks(n));
        EXPECT_EQ(HeartRechargeManager::m_RechargeRemainTime, flushplan::Recharge(n));
    }
    EXPECT_TRUE(log.lines.empty()) << "first line: " << log.lines.front();
}

}  // namespace

TEST(StoreCrash, FlushPlanFillsTheStoreAsExpected) {
    TempFolder folder;
    {
        auto store = PreferenceStore::OpenFolder(folder.path());
        for (int n = 1; n <= 3; ++n) flushplan::Write(*store, n);
        store->Flush();
    }
    ExpectStartsOnFlush(folder.path(), 3);
}

TEST(StoreCrash, KilledWriterLeavesExactlyOneWholeFlush) {
    constexpr int kRuns = 200;
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    std::cout << "kill timing seed " << seed << '\n';

    TempFolder folder;
    int inStore = 0;  // the flush the store holds, carried from run to run
    int beforeFirstFlush = 0, betweenFlushes = 0, midFlushKept = 0, midFlushLost = 0;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run) + ", seed " + std::to_string(seed));
        Writer writer(folder.path());
        // Some kills land while the store opens, most a few flushes in, at any point of one.
        ASSERT_TRUE(writer.WaitForDone(std::uniform_int_distribution<int>(0, 15)(random)));
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(random)));
        const int status = writer.KillAndReap();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer ended by itself, status " << status;

        const Reports said = writer.reports();
        const int finished = said.lastDone > 0 ? said.lastDone : inStore;
        const bool underWay = said.lastBegun > said.lastDone;

        auto store = PreferenceStore::OpenFolder(folder.path());
        const int found = store->GetInt(flushplan::kSequenceKey, 0);
        store.reset();
        if (underWay) {
            ASSERT_TRUE(found == finished || found == said.lastBegun) << "store holds flush " << found;
            (found == said.lastBegun ? midFlushKept : midFlushLost) += 1;
        } else {
            ASSERT_EQ(found, finished);
            (said.lastBegun == 0 ? beforeFirstFlush : betweenFlushes) += 1;
        }
        ExpectStartsOnFlush(folder.path(), found);
        if (HasFatalFailure()) return;
        inStore = found;
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        EXPECT_EQ(entry.path().filename().string().find("damaged"), std::string::npos) << entry.path();
    std::cout << kRuns << " kills, " << inStore << " flushes kept: " << beforeFirstFlush << " before the first flush, "
              << betweenFlushes << " between flushes, " << midFlushKept << " during a flush that reached the file, "
              << midFlushLost << " during a flush that did not\n";
    // Both sides of a flush were hit, or the timing above no longer reaches into flushes.
    EXPECT_GT(midFlushKept + midFlushLost, 0);

    // And the whole game starts on what the last kill left: a game played to its end, its
    // best score kept on top of the records found there.
    GameOptions options;
    options.headless = options.autoplay = options.quiet = true;
    options.seed = seed;
    options.dataDir = folder.path().string();
    std::ostringstream out, err;
    ASSERT_EQ(RunHeadlessGame(options, out, err), 0) << err.str();
    EXPECT_NE(out.str().find("1 games: mean score"), std::string::npos) << out.str();
}

// A kill while the very first start makes the store leaves no file or a whole one: never an
// empty file, a file without its table, or one the commands cannot read.
TEST(StoreCrash, AKillDuringTheFirstStartLeavesNoStoreOrAWholeOne) {
    constexpr int kRuns = 60;
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    int none = 0, whole = 0;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run) + ", seed " + std::to_string(seed));
        TempFolder folder;
        {
            Writer writer(folder.path());
            std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 8000)(random)));
            writer.KillAndReap();
        }
        (std::filesystem::exists(folder.path() / "prefs.db") ? whole : none) += 1;
        EXPECT_NO_THROW(PreferenceStore::OpenAsItIs(folder.path(), true)) << "the commands read it";
        LogCapture log;
        auto store = PreferenceStore::OpenFolder(folder.path());
        EXPECT_TRUE(store->OnDisk());
        EXPECT_TRUE(log.lines.empty()) << "first line: " << log.lines.front().text;
        if (HasFailure()) return;
    }
    std::cout << kRuns << " kills during the first start: " << none << " left no store, " << whole << " a whole one\n";
}

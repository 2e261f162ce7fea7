#pragma once
// Replays submitted game records before their scores count, on worker processes of the
// game's own replayer (match3-replayer) apart from the threads that answer requests. A flood
// of submits queues here and costs the board's reads nothing. A record that hangs or crashes
// its replay costs one worker, which is made again.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace server {

struct ReplayVerdict {
    enum class Kind { Accepted, Refused, Busy };
    Kind kind = Kind::Refused;
    std::string reason;  // for Refused and Busy
    std::int64_t score = 0, moves = 0, clears = 0, frames = 0;
    std::uint64_t seed = 0, draws = 0;
    bool serverDealt = false;
};

// One line of the replayer's answer, read into a verdict.
ReplayVerdict ParseReplayerAnswer(const std::string& line);

class ReplayPool {
public:
    struct Settings {
        std::string replayer;      // the match3-replayer program
        unsigned workers = 2;
        double timeoutSeconds = 10;  // one replay's longest, then its worker is made again
        std::size_t maxQueued = 256;  // more waiting than this: Busy
    };

    explicit ReplayPool(Settings settings);
    ~ReplayPool();
    ReplayPool(const ReplayPool&) = delete;
    ReplayPool& operator=(const ReplayPool&) = delete;

    // Blocks until a worker has replayed the record (or the queue is full: Busy).
    ReplayVerdict Verify(std::int64_t claimedScore, std::string record);

    const Settings& settings() const { return settings_; }

private:
    struct Job {
        std::int64_t claimed = 0;
        std::string record;
        std::promise<ReplayVerdict> verdict;
    };
    class Worker;

    void Serve(Worker& worker);

    Settings settings_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::unique_ptr<Job>> queue_;
    bool stopping_ = false;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::vector<std::thread> threads_;
};

}  // namespace server

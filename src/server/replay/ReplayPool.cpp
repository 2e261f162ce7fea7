/*
 * Checks submitted games by handing them to separate replayer processes. Verify queues a job and
 * blocks its caller on a future; each thread in Serve takes jobs and passes them to its own
 * Worker, which talks to its process through two pipes and reads back one line. The mutex guards
 * the queue and the stopping flag, while a Worker is used by one thread at a time. A process is
 * kept from game to game and replaced after a failure.
 */
#include "server/replay/ReplayPool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <sstream>

#include "server/Log.h"

extern char** environ;

namespace server {
namespace {

// How far behind the server's own threads a replayer runs (nice(1)'s scale).
constexpr int kReplayerNiceness = 5;

}  // namespace

// Reads a line such as "accepted score=1200 moves=30 dealt=server", which gives score 1200, moves
// 30 and serverDealt true. kind becomes Accepted only at the very end, so an early return leaves
// it at its default with a reason beside it.
ReplayVerdict ParseReplayerAnswer(const std::string& line) {
    ReplayVerdict verdict;
    if (line.rfind("refused ", 0) == 0) {
        verdict.reason = line.substr(8);
        return verdict;
    }
    if (line.rfind("accepted ", 0) != 0) {
        verdict.reason = "the replay gave no verdict";
        return verdict;
    }
    std::istringstream fields(line.substr(9));
    std::string field;
    while (fields >> field) {
        const auto eq = field.find('=');
        // Words without "=" are skipped. An unknown name is ignored as well, but its value must
        // still be a number.
        if (eq == std::string::npos) continue;
        const std::string name = field.substr(0, eq), value = field.substr(eq + 1);
        if (name == "dealt") {
            verdict.serverDealt = value == "server";
            continue;
        }
        std::uint64_t number = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
        // The whole value has to be an unsigned number that fits 64 bits: "12x", "-5" and an empty
        // value all spoil the verdict.
        if (error != std::errc() || end != value.data() + value.size()) {
            verdict.reason = "the replay's verdict is malformed";
            return verdict;
        }
        if (name == "score") verdict.score = static_cast<std::int64_t>(number);
        if (name == "moves") verdict.moves = static_cast<std::int64_t>(number);
        if (name == "clears") verdict.clears = static_cast<std::int64_t>(number);
        if (name == "frames") verdict.frames = static_cast<std::int64_t>(number);
        if (name == "seed") verdict.seed = number;
        if (name == "draws") verdict.draws = number;
    }
    verdict.kind = ReplayVerdict::Kind::Accepted;
    return verdict;
}

// One replayer process and the pipes to it; made again after a hang or a crash.
class ReplayPool::Worker {
public:
    explicit Worker(const std::string& program) : program_(program) {}
    ~Worker() { Stop(); }

    // One request, one answer line. The process is started on first use, and again after a Stop,
    // which leaves pid_ at -1.
    ReplayVerdict Replay(std::int64_t claimed, const std::string& record, double timeoutSeconds) {
        if (pid_ <= 0 && !Start()) return Refused("the replay could not be started");
        // The header is 12 bytes, lowest byte first: 8 for the claimed score, 4 for the record's
        // length. A score of 1200 begins B0 04, a length of 300 begins 2C 01. The record follows,
        // and the length tells where it ends.
        std::string request(12, '\0');
        for (int i = 0; i < 8; ++i) request[i] = static_cast<char>((static_cast<std::uint64_t>(claimed) >> (8 * i)) & 0xFF);
        const auto length = static_cast<std::uint32_t>(record.size());
        for (int i = 0; i < 4; ++i) request[8 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
        request += record;
        if (!WriteAll(request)) {
            Stop();
            return Refused("the replay stopped before it read the record");
        }
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(timeoutSeconds));
        if (!ReadLine(line, deadline)) {
            // Hung or crashed on this record: this worker goes, a new one serves the next.
            Stop();
            return Refused("the replay did not finish in " + std::to_string(static_cast<int>(timeoutSeconds)) + " s");
        }
        return ParseReplayerAnswer(line);
    }

private:
    static ReplayVerdict Refused(std::string why) {
        ReplayVerdict verdict;
        verdict.reason = std::move(why);
        return verdict;
    }

    // Sets the fields only once the process runs, so a failed start leaves the worker empty and
    // the next Replay tries again.
    bool Start() {
        int toChild[2], fromChild[2];
        // Other workers may spawn at the same moment; close-on-exec keeps these ends out of their
        // replayers.
        if (pipe2(toChild, O_CLOEXEC) != 0) return false;
        if (pipe2(fromChild, O_CLOEXEC) != 0) {
            close(toChild[0]);
            close(toChild[1]);
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The copies made as 0 and 1 do not carry close-on-exec, so they survive as the replayer's
        // standard input and output.
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        // Nothing else of the server's: a replayer holding a copy of a client's connection
        // would keep it open after the server closed it (the client would wait on it for an
        // answer that never comes), and a copy of the listening socket would keep the port.
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        char* argv[] = {const_cast<char*>(program_.c_str()), nullptr};
        pid_t pid = 0;
        // posix_spawn returns the error number itself, which is why strerror gets failed and not
        // errno.
        const int failed = posix_spawn(&pid, program_.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        // The child's ends must be closed here. While the server held the writing end of
        // fromChild, a dead replayer would never show up as end of file in ReadLine.
        close(toChild[0]);
        close(fromChild[1]);
        if (failed != 0) {
            close(toChild[1]);
            close(fromChild[0]);
            LogLine("replay: cannot start " + program_ + ": " + std::strerror(failed));
            return false;
        }
        // Replays yield to the threads that answer requests: a flood of submits waits longer
        // rather than slowing the board's reads.
        setpriority(PRIO_PROCESS, static_cast<id_t>(pid), kReplayerNiceness);
        pid_ = pid;
        in_ = toChild[1];
        out_ = fromChild[0];
        // Bytes left from an earlier process must not be taken for this one's answer.
        pending_.clear();
        return true;
    }

    // Can be called at any time, also twice or with no process. Waiting after the kill collects
    // the exit status, so no zombie stays behind.
    void Stop() {
        if (in_ >= 0) close(in_);
        if (out_ >= 0) close(out_);
        in_ = out_ = -1;
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            int status = 0;
            while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
        }
        pid_ = -1;
    }

    // A pipe may take only part of the bytes, so it goes on from where the last write ended. With
    // SIGPIPE ignored, a dead replayer shows up here as a failed write.
    bool WriteAll(const std::string& bytes) {
        std::size_t written = 0;
        while (written < bytes.size()) {
            const ssize_t n = write(in_, bytes.data() + written, bytes.size() - written);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            written += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Takes one line out of pending_ and leaves what follows it for the next call. False means the
    // deadline passed, the pipe ended or failed, or the line grew too long, and Replay then drops
    // the process.
    bool ReadLine(std::string& line, std::chrono::steady_clock::time_point deadline) {
        for (;;) {
            const auto end = pending_.find('\n');
            if (end != std::string::npos) {
                line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                return true;
            }
            if (pending_.size() > 64 * 1024) return false;
            // Worked out anew on each round, so a replayer that sends a byte now and then cannot
            // stretch the deadline. Less than a millisecond left rounds down to 0 and counts as
            // over.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd readable{out_, POLLIN, 0};
            const int ready = poll(&readable, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return false;
            char buffer[4096];
            const ssize_t n = read(out_, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;  // the replayer is gone
            pending_.append(buffer, static_cast<std::size_t>(n));
        }
    }

    std::string program_;
    pid_t pid_ = -1;
    // The server's ends: in_ writes to the replayer's input, out_ reads its output; -1 means
    // closed.
    int in_ = -1, out_ = -1;
    std::string pending_;
};

ReplayPool::ReplayPool(Settings settings) : settings_(std::move(settings)) {
    // A replayer that dies while we write to it must not take the server with it.
    signal(SIGPIPE, SIG_IGN);
    if (settings_.workers == 0) settings_.workers = 1;
    for (unsigned i = 0; i < settings_.workers; ++i) workers_.push_back(std::make_unique<Worker>(settings_.replayer));
    // Threads start after all the workers exist. Each keeps a plain pointer to its worker, which
    // stays valid because workers_ owns it through a unique_ptr.
    for (auto& worker : workers_) threads_.emplace_back([this, w = worker.get()] { Serve(*w); });
}

// The flag is set under the lock, so a thread about to wait cannot miss it. The join lets replays
// under way finish; after it no thread touches the queue, and the jobs left in it are answered
// Busy so that their callers in Verify wake up.
ReplayPool::~ReplayPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    ready_.notify_all();
    for (std::thread& thread : threads_) thread.join();
    for (auto& job : queue_) {
        ReplayVerdict busy;
        busy.kind = ReplayVerdict::Kind::Busy;
        busy.reason = "the server is stopping";
        job->verdict.set_value(busy);
    }
}

ReplayVerdict ReplayPool::Verify(std::int64_t claimedScore, std::string record) {
    auto job = std::make_unique<Job>();
    job->claimed = claimedScore;
    job->record = std::move(record);
    // The future has to be taken before the job is moved into the queue, where a worker may finish
    // and free it at once.
    std::future<ReplayVerdict> verdict = job->verdict.get_future();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A full queue refuses at once, which bounds both the records held in memory and the
        // callers blocked here.
        if (stopping_ || queue_.size() >= settings_.maxQueued) {
            ReplayVerdict busy;
            busy.kind = ReplayVerdict::Kind::Busy;
            busy.reason = "too many games are waiting for their replay";
            return busy;
        }
        queue_.push_back(std::move(job));
    }
    ready_.notify_one();
    return verdict.get();
}

void ReplayPool::Serve(Worker& worker) {
    for (;;) {
        std::unique_ptr<Job> job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // Checked before the queue, so jobs still waiting are left to the destructor.
            if (stopping_) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        // The lock is already released, so replays run side by side and Verify can go on queueing.
        // set_value wakes the caller waiting in Verify.
        job->verdict.set_value(worker.Replay(job->claimed, job->record, settings_.timeoutSeconds));
    }
}

}  // namespace server

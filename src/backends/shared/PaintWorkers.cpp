#include "backends/shared/PaintWorkers.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "backends/shared/Threads.h"

namespace paint_workers {
namespace {
// Below this many pixels a picture is painted where it is asked for.
constexpr long long kSharedFrom = 16 * 1024;
// Enough bands that a thread finishing early finds more to do.
constexpr int kBandsPerThread = 3;
constexpr int kMaxThreads = 8;

class Pool {
public:
    Pool() {
        unsigned cores = kWorkerThreads ? std::thread::hardware_concurrency() : 1;
        int workers = std::clamp(static_cast<int>(cores) - 1, 0, kMaxThreads - 1);
        for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { Work(); });
    }
    ~Pool() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
    }
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    int Threads() const { return static_cast<int>(threads_.size()) + 1; }

    void Run(int rows, const std::function<void(int, int)>& work) {
        std::lock_guard<std::mutex> onePicture(running_);
        std::unique_lock<std::mutex> hold(lock_);
        job_ = &work;
        rows_ = rows;
        bands_ = std::min(rows, Threads() * kBandsPerThread);
        next_ = 0;
        wake_.notify_all();
        ++busy_;
        while (TakeBand(hold)) {
        }
        --busy_;
        // The workers still painting hold a reference to `work`, which lives in our caller.
        idle_.wait(hold, [this] { return busy_ == 0; });
        job_ = nullptr;
        // A band that failed loses the picture: its first failure reaches the caller, after
        // every other band has finished with `work`.
        if (std::exception_ptr failed = std::exchange(error_, nullptr)) std::rethrow_exception(failed);
    }

private:
    // Paints the next band, unlocked while it paints; false when none is left.
    bool TakeBand(std::unique_lock<std::mutex>& hold) {
        if (!job_ || next_ >= bands_) return false;
        int band = next_++;
        const auto& work = *job_;
        int first = static_cast<int>(static_cast<long long>(rows_) * band / bands_);
        int end = static_cast<int>(static_cast<long long>(rows_) * (band + 1) / bands_);
        hold.unlock();
        std::exception_ptr failed;
        try {
            work(first, end);
        } catch (...) {
            failed = std::current_exception();
        }
        hold.lock();
        if (failed) {
            if (!error_) error_ = failed;
            next_ = bands_;  // hand out no more of a picture that is lost
        }
        return true;
    }

    void Work() {
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            wake_.wait(hold, [this] { return stopping_ || (job_ && next_ < bands_); });
            if (stopping_) return;
            ++busy_;
            while (TakeBand(hold)) {
            }
            if (--busy_ == 0) idle_.notify_all();
        }
    }

    std::mutex running_;
    std::mutex lock_;
    std::condition_variable wake_, idle_;
    const std::function<void(int, int)>* job_ = nullptr;
    std::exception_ptr error_;  // the first band of this picture that threw
    int rows_ = 0, bands_ = 0, next_ = 0, busy_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

Pool& Shared() {
    static Pool pool;
    return pool;
}
}  // namespace

int Threads() { return Shared().Threads(); }

void ForRows(int rows, int rowPixels, const std::function<void(int, int)>& work) {
    if (rows <= 0) return;
    if (static_cast<long long>(rows) * std::max(rowPixels, 1) < kSharedFrom || rows < 2) {
        work(0, rows);
        return;
    }
    Pool& pool = Shared();
    if (pool.Threads() == 1) {
        work(0, rows);
        return;
    }
    pool.Run(rows, work);
}
}  // namespace paint_workers

/*
 * Callers on many threads queue their work and sleep while one writer thread commits whatever has
 * gathered as one transaction. Run queues a pointer to a job on its own stack; Loop takes the
 * whole queue, lets Commit run it and record errors, then marks the jobs done. The lock guards the
 * queue and the flags but isn't held during a commit, so the next batch gathers meanwhile.
 */
#include "server/store/embedded/GroupCommit.h"

#include "server/store/ScoreStore.h"

namespace server {

GroupCommit::GroupCommit(sqlite::Connection connection, BeforeCommit beforeCommit)
    : connection_(std::move(connection)), beforeCommit_(std::move(beforeCommit)), writer_([this] { Loop(); }) {}

// Joining waits for work already queued to be dealt with, since Loop returns only on an empty
// queue.
GroupCommit::~GroupCommit() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    writer_.join();
}

void GroupCommit::Run(Work work) {
    Job job;
    job.work = std::move(work);
    std::unique_lock<std::mutex> guard(lock_);
    if (stopping_) throw StoreUnavailable("the store is closing");
    queued_.push_back(&job);
    wake_.notify_one();
    job.finished.wait(guard, [&] { return job.done; });
    if (job.error) std::rethrow_exception(job.error);
}

void GroupCommit::Loop() {
    std::vector<Job*> batch;
    for (;;) {
        {
            std::unique_lock<std::mutex> guard(lock_);
            wake_.wait(guard, [&] { return stopping_ || !queued_.empty(); });
            if (queued_.empty()) return;  // stopping, and nothing left to write
            batch.swap(queued_);
        }
        Commit(batch);
        {
            // Marked and notified under the lock: a caller that wakes can't return, and destroy
            // its job with the condition variable, until this block ends.
            std::lock_guard<std::mutex> guard(lock_);
            for (Job* job : batch) {
                job->done = true;
                job->finished.notify_one();
            }
        }
        batch.clear();
    }
}

void GroupCommit::Commit(std::vector<Job*>& batch) {
    try {
        connection_.Exec("BEGIN IMMEDIATE");
    } catch (const std::exception& e) {
        for (Job* job : batch) job->error = std::make_exception_ptr(StoreUnavailable(e.what()));
        return;
    }
    for (Job* job : batch) {
        try {
            connection_.Exec("SAVEPOINT job");
            job->after = job->work(connection_);
            connection_.Exec("RELEASE job");
        } catch (...) {
            job->error = std::current_exception();
            job->after = nullptr;
            try {
                // Rolling back to a savepoint leaves it open, so it still has to be released.
                connection_.Exec("ROLLBACK TO job");
                connection_.Exec("RELEASE job");
            } catch (...) {
                // The transaction itself is gone; the commit below fails and says so to all.
            }
        }
    }
    try {
        beforeCommit_(connection_);
        connection_.Exec("COMMIT");
    } catch (const std::exception& e) {
        try {
            connection_.Exec("ROLLBACK");
        } catch (...) {
            // Nothing more to undo: SQLite rolled back already.
        }
        for (Job* job : batch) {
            if (!job->error) job->error = std::make_exception_ptr(StoreUnavailable(e.what()));
            job->after = nullptr;
        }
        return;
    }
    // These run before Loop marks the jobs done, so a caller returning from Run finds its
    // after-commit step finished.
    for (Job* job : batch) {
        if (job->after) job->after();
    }
}

}  // namespace server

#pragma once
// The embedded store's one writer: work from many threads is gathered into one transaction and
// one synchronous commit, so a thousand submits cost one flush to disk instead of a thousand,
// and no caller hears back before its work is on disk.
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/sqlite/Database.h"

namespace server {

class GroupCommit {
public:
    // Runs inside the batch's transaction (under a savepoint of its own: if it throws, its
    // writes alone are undone and the caller gets the exception). What it returns runs after
    // the commit, on the writer, in commit order: the place to update what is kept in memory.
    using Work = std::function<std::function<void()>(sqlite::Connection&)>;
    // Called on the writer inside each batch, before the commit (keeps the counters' row).
    using BeforeCommit = std::function<void(sqlite::Connection&)>;

    GroupCommit(sqlite::Connection connection, BeforeCommit beforeCommit);
    ~GroupCommit();
    GroupCommit(const GroupCommit&) = delete;
    GroupCommit& operator=(const GroupCommit&) = delete;

    // Blocks until the work is committed and its after-commit step has run. Throws what the
    // work threw, or StoreUnavailable when the commit failed (nothing of the batch was kept).
    void Run(Work work);

private:
    struct Job {
        Work work;
        std::function<void()> after;
        std::exception_ptr error;
        bool done = false;
        std::condition_variable finished;  // each caller wakes for its own job alone
    };
    void Loop();
    void Commit(std::vector<Job*>& batch);

    sqlite::Connection connection_;
    BeforeCommit beforeCommit_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::vector<Job*> queued_;
    bool stopping_ = false;
    std::thread writer_;
};

}  // namespace server

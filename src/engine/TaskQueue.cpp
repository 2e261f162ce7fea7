#include "engine/TaskQueue.h"

#include <iterator>

void TaskQueue::Post(std::function<void()> task) {
    std::lock_guard hold(lock_);
    if (!closed_) posted_.push_back(std::move(task));
}

void TaskQueue::RunPosted() {
    {
        std::lock_guard hold(lock_);
        running_.swap(posted_);
    }
    std::size_t next = 0;
    try {
        while (next < running_.size()) running_[next++]();
    } catch (...) {
        // The task that threw has run; those after it go first in the next call, and none of
        // those already run is ever run again.
        std::lock_guard hold(lock_);
        if (!closed_) posted_.insert(posted_.begin(), std::make_move_iterator(running_.begin() + static_cast<std::ptrdiff_t>(next)),
                                     std::make_move_iterator(running_.end()));
        running_.clear();
        throw;
    }
    running_.clear();
}

void TaskQueue::Close() {
    std::vector<std::function<void()>> dropped;
    {
        std::lock_guard hold(lock_);
        closed_ = true;
        dropped.swap(posted_);
    }
    // Destroyed unlocked: a task's captures may post again, and are refused.
}

#include "engine/TaskQueue.h"

void TaskQueue::Post(std::function<void()> task) {
    std::lock_guard hold(lock_);
    if (!closed_) posted_.push_back(std::move(task));
}

void TaskQueue::RunPosted() {
    {
        std::lock_guard hold(lock_);
        running_.swap(posted_);
    }
    for (auto& task : running_) task();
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

#pragma once
// Tasks handed to the main thread from any thread, run at the start of a frame. The engine
// owns its queue through a shared pointer and gives out weak handles. A poster on another
// thread (a service SDK's) locks its handle for the length of one post, so the queue it
// posts to cannot go while it posts. Once the engine has gone, the post is dropped.
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TaskQueue {
public:
    void Post(std::function<void()> task);
    // Main thread: runs what was posted before the call; tasks posted meanwhile wait for the
    // next call.
    void RunPosted();
    // The engine is going: what is queued is dropped and later posts are refused.
    void Close();

private:
    std::mutex lock_;
    std::vector<std::function<void()>> posted_;
    std::vector<std::function<void()>> running_;  // this frame's tasks, kept to reuse its storage
    bool closed_ = false;
};

// A handle to a queue that may outlive it: posting after the queue has gone does nothing.
class MainThreadHandle {
public:
    MainThreadHandle() = default;
    explicit MainThreadHandle(std::weak_ptr<TaskQueue> queue) : queue_(std::move(queue)) {}
    // Callable from any thread. False when nobody is left to run the task.
    bool Post(std::function<void()> task) const {
        std::shared_ptr<TaskQueue> queue = queue_.lock();
        if (!queue) return false;
        queue->Post(std::move(task));
        return true;
    }

private:
    std::weak_ptr<TaskQueue> queue_;
};

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/TaskQueue.h"

// A posted task that throws (a service's callback that fails) leaves the frame with its
// failure; the tasks run before it are never run again, and those after it run next time.
TEST(TaskQueue, ATaskThatThrowsRunsNoTaskTwiceAndLosesNone) {
    TaskQueue queue;
    std::vector<std::string> ran;
    queue.Post([&] { ran.push_back("first"); });
    queue.Post([&] {
        ran.push_back("throws");
        throw std::runtime_error("the callback failed");
    });
    queue.Post([&] { ran.push_back("after it"); });
    EXPECT_THROW(queue.RunPosted(), std::runtime_error);
    queue.Post([&] { ran.push_back("posted later"); });
    EXPECT_NO_THROW(queue.RunPosted());
    EXPECT_NO_THROW(queue.RunPosted());
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "throws", "after it", "posted later"}));
}

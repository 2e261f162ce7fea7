/*
 * Follows a line from the log call to the sink: level and text arrive in call order, and a line
 * below the minimum level does not arrive.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/Log.h"

TEST(Log, SinkReceivesLevelAndTextAndQuietDropsInfo) {
    std::vector<std::pair<LogLevel, std::string>> lines;
    auto previous = Log::SetSink([&](LogLevel level, std::string_view text) { lines.emplace_back(level, std::string(text)); });
    Log::Info("a");
    Log::SetMinimumLevel(LogLevel::Warning);
    Log::Info("dropped");
    Log::Warning("b");
    Log::Error("c");
    // The sink refers to the local `lines`, so it must not stay installed after the test.
    Log::SetMinimumLevel(LogLevel::Info);
    Log::SetSink(previous);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], std::make_pair(LogLevel::Info, std::string("a")));
    EXPECT_EQ(lines[1], std::make_pair(LogLevel::Warning, std::string("b")));
    EXPECT_EQ(lines[2], std::make_pair(LogLevel::Error, std::string("c")));
}

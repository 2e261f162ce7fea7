// The replayer's stream: a line for each request in turn, whatever each record holds, and a
// stream that cannot be kept in step (a length past the bound, a request cut short) ends it
// with a failure, so the server makes a new one.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/Replayer.h"

namespace {
// The score comes back through the reference and the record's bytes as the result. Binary mode
// keeps those bytes exactly as committed. A record file that cannot be opened gives an empty
// string, which is why the first test asserts on it before building any request.
std::string CommittedRecord(std::int64_t& score) {
    const std::string path = std::string(MATCH3_TEST_DATA) + "/records/desktop-seed21";
    std::ifstream(path + ".score") >> score;
    std::ifstream in(path + ".m3r", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// getline drops each newline and adds no empty entry after the last one, so the number of entries
// is the number of answers the tests count.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}
}  // namespace

TEST(Replayer, AnswersEachRequestOfAStreamInTurn) {
    std::int64_t score = 0;
    const std::string record = CommittedRecord(score);
    ASSERT_FALSE(record.empty());
    // All four requests go into one run as a single stream. The good request is repeated at the
    // end because only a run that consumed exactly the bytes of both refused requests can read it
    // correctly.
    ReplayerRun run = RunTheReplayer(ReplayerRequest(record, score) + ReplayerRequest(record, score + 1) +
                                     ReplayerRequest("not a record", 10) + ReplayerRequest(record, score));
    EXPECT_EQ(run.status, 0);
    std::vector<std::string> lines = Lines(run.answer);
    ASSERT_EQ(lines.size(), 4u) << run.answer;
    EXPECT_EQ(lines[0].rfind(Accepted(score), 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "refused the record's game scores " + std::to_string(score) + ", not the " +
                            std::to_string(score + 1) + " claimed");
    EXPECT_EQ(lines[2].rfind("refused ", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3], lines[0]) << "a refusal leaves the stream in step";
}

TEST(Replayer, AStreamOutOfStepEndsWithAFailure) {
    std::int64_t score = 0;
    const std::string record = CommittedRecord(score);
    const std::string first = ReplayerRequest(record, score);
    struct Case {
        const char* what;
        std::string stream;
        // Empty when the run should end without a line for the faulty request.
        std::string lastLine;
    } cases[] = {
        {"a length past the bound", first + ReplayerRequest("", 1, (1u << 20) + 1) + first,
         "refused the record is longer than 1048576 bytes"},
        {"a request cut short", first + ReplayerRequest("abc", 1, 100), ""},
    };
    // The first case carries a good request after the oversized one: exactly two lines and no
    // third show that reading stopped there. The second announces 100 bytes but brings three, so
    // only the request before it gets a line.
    for (const Case& c : cases) {
        ReplayerRun run = RunTheReplayer(c.stream);
        EXPECT_EQ(run.status, 1) << c.what;
        std::vector<std::string> lines = Lines(run.answer);
        ASSERT_EQ(lines.size(), c.lastLine.empty() ? 1u : 2u) << c.what << ": " << run.answer;
        EXPECT_EQ(lines[0].rfind(Accepted(score), 0), 0u) << c.what << ": the request before is answered";
        if (!c.lastLine.empty()) {
            EXPECT_EQ(lines[1], c.lastLine) << c.what << ": nothing after it is read";
        }
    }
}

#pragma once
// The leaderboard's own replayer (match3-replayer, the binary the server runs) asked about
// records: its answer lines ("accepted score=... " or "refused REASON"). Native builds only.
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "persistence/TestSupport.h"

// One request as the replayer reads it: the claim (8 bytes) and the record's length (4),
// little-endian, then the record.
inline std::string ReplayerRequest(const std::string& record, std::int64_t claim, std::uint32_t length) {
    std::string bytes;
    for (int i = 0; i < 8; ++i) bytes += static_cast<char>((static_cast<std::uint64_t>(claim) >> (8 * i)) & 0xff);
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((length >> (8 * i)) & 0xff);
    return bytes + record;
}
inline std::string ReplayerRequest(const std::string& record, std::int64_t claim) {
    return ReplayerRequest(record, claim, static_cast<std::uint32_t>(record.size()));
}

struct ReplayerRun {
    std::string answer;  // every line it wrote, the last without its line end
    int status = -1;     // its exit status
};

// The replayer run on this stream of requests, to its end.
inline ReplayerRun RunTheReplayer(const std::string& stream) {
    testsupport::TempFolder folder;
    const std::filesystem::path request = folder.path() / "request";
    std::ofstream(request, std::ios::binary) << stream;
    const std::string command = std::string(MATCH3_REPLAYER) + " < '" + request.string() + "'";
    ReplayerRun run;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe)) run.answer += buffer;
        int status = pclose(pipe);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    while (!run.answer.empty() && run.answer.back() == '\n') run.answer.pop_back();
    return run;
}

inline std::string AskTheReplayer(const std::string& record, std::int64_t claim) {
    return RunTheReplayer(ReplayerRequest(record, claim)).answer;
}

// What the replayer says of a true claim: "accepted score=S ...".
inline std::string Accepted(std::int64_t score) { return "accepted score=" + std::to_string(score) + " "; }

#pragma once
// The leaderboard's own replayer (match3-replayer, the binary the server runs) asked about one
// record: its answer line ("accepted score=... " or "refused REASON"). Native builds only.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "persistence/TestSupport.h"

inline std::string AskTheReplayer(const std::string& record, std::int64_t claim) {
    testsupport::TempFolder folder;
    const std::filesystem::path request = folder.path() / "request";
    {
        std::ofstream out(request, std::ios::binary);
        // The claim (8 bytes) and the record's length (4), little-endian, then the record.
        for (int i = 0; i < 8; ++i) out.put(static_cast<char>((static_cast<std::uint64_t>(claim) >> (8 * i)) & 0xff));
        for (int i = 0; i < 4; ++i) out.put(static_cast<char>((record.size() >> (8 * i)) & 0xff));
        out << record;
    }
    const std::string command = std::string(MATCH3_REPLAYER) + " < '" + request.string() + "'";
    std::string answer;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe)) answer += buffer;
        pclose(pipe);
    }
    while (!answer.empty() && answer.back() == '\n') answer.pop_back();
    return answer;
}

// What the replayer says of a true claim: "accepted score=S ...".
inline std::string Accepted(std::int64_t score) { return "accepted score=" + std::to_string(score) + " "; }

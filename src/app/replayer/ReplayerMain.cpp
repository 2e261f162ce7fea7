// match3-replayer: replays game records for the leaderboard service, one after another, in a
// process of its own, so a record that misbehaves costs a process, not the server.
//
// On standard input, each request: the claimed score (8 bytes) and the record's length
// (4 bytes), little-endian, then the record. On standard output, one line per request:
//   accepted score=S moves=M clears=C frames=F seed=X draws=D dealt=server|device
//   refused REASON
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>

#include "app/GameReplay.h"
#include "engine/Log.h"
#include "replay/GameRecord.h"

namespace {

constexpr std::uint32_t kLongestRecord = 1 << 20;

bool ReadExactly(std::istream& in, char* out, std::size_t size) {
    return static_cast<bool>(in.read(out, static_cast<std::streamsize>(size)));
}

template <class T>
T LittleEndian(const char* bytes) {
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        value |= static_cast<T>(static_cast<T>(static_cast<unsigned char>(bytes[i])) << (8 * i));
    return value;
}

std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

std::string Verdict(std::int64_t claimed, const std::string& bytes) {
    replay::GameRecord record;
    try {
        record = replay::Decode(bytes);
    } catch (const replay::RecordError& e) {
        return "refused " + OneLine(e.what());
    }
    const ReplayResult result = ReplayGame(record);
    if (!result.accepted) return "refused " + OneLine(result.refusal);
    if (!result.ended) return "refused the record stops before its game ends";
    if (result.score != claimed)
        return "refused the record's game scores " + std::to_string(result.score) + ", not the " +
               std::to_string(claimed) + " claimed";
    return "accepted score=" + std::to_string(result.score) + " moves=" + std::to_string(result.moves) +
           " clears=" + std::to_string(result.clears) + " frames=" + std::to_string(result.frames) +
           " seed=" + std::to_string(record.seed) + " draws=" + std::to_string(record.draws) +
           " dealt=" + (record.serverDealt ? "server" : "device");
}

}  // namespace

int main() {
    Log::SetMinimumLevel(LogLevel::Error);
    std::ios::sync_with_stdio(false);
    char head[12];
    while (ReadExactly(std::cin, head, sizeof head)) {
        const auto claimed = LittleEndian<std::int64_t>(head);
        const auto length = LittleEndian<std::uint32_t>(head + 8);
        if (length > kLongestRecord) {
            std::cout << "refused the record is longer than " << kLongestRecord << " bytes" << std::endl;
            return 1;  // the stream can no longer be trusted to be in step
        }
        std::string bytes(length, '\0');
        if (!ReadExactly(std::cin, bytes.data(), length)) return 1;
        std::cout << Verdict(claimed, bytes) << std::endl;
    }
    return 0;
}

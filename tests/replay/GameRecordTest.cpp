#include "replay/GameRecord.h"

#include <gtest/gtest.h>

#include <string>

#include "replay/Deflate.h"
#include "replay/Varint.h"

namespace {

using replay::GameRecord;
using replay::RecordedFrame;
using replay::RecordedInput;
using Kind = RecordedInput::Kind;

RecordedInput Pointer(Kind kind, int x, int y) { return {kind, x, y, 0}; }

// A minute at 60 frames a second with a swipe every two seconds, a focus loss and the
// shuffle, and a frame that took longer: what a played game looks like to the rules.
GameRecord TypicalGame() {
    GameRecord record;
    record.seed = 0xDEADBEEF12345ULL;
    record.width = 7;
    record.height = 9;
    record.kinds = 5;
    record.serverDealt = true;
    for (int frame = 0; frame < 3600; ++frame) {
        RecordedFrame f{frame == 1800 ? 0.25 : 1.0 / 60.0, {}};
        if (frame % 120 == 10) {
            const int x = (frame / 120 % 7) * 1024 + 512, y = (frame / 120 % 9) * 1024 + 300;
            f.inputs = {Pointer(Kind::PointerDown, x, y), Pointer(Kind::PointerMove, x + 400, y - 7)};
        }
        if (frame % 120 == 14) f.inputs = {Pointer(Kind::PointerUp, 100, -20)};
        if (frame == 900) f.inputs = {{Kind::FocusLost}, {Kind::FocusGained}};
        if (frame == 2000) f.inputs = {{Kind::Control, 0, 0, 3}, {Kind::BackKey}};
        record.frames.push_back(f);
    }
    return record;
}

TEST(GameRecord, ReadsBackWhatItWroteBitForBit) {
    const GameRecord record = TypicalGame();
    const std::string bytes = replay::Encode(record);
    EXPECT_EQ(replay::Decode(bytes), record);
    // A minute's play stays small enough to send with every score.
    EXPECT_LT(bytes.size(), 4096u);
}

TEST(GameRecord, KeepsTimeStepsExactlyAsStepped) {
    GameRecord record = TypicalGame();
    record.frames.resize(3);
    record.frames[0].dt = 0.1 + 0.2;  // not 0.3: the bits themselves must come back
    record.frames[1].dt = 1.0 / 240.0;
    record.frames[2].dt = 0.3;
    const GameRecord back = replay::Decode(replay::Encode(record));
    ASSERT_EQ(back.frames.size(), 3u);
    EXPECT_EQ(back.frames[0].dt, 0.1 + 0.2);
    EXPECT_NE(back.frames[0].dt, back.frames[2].dt);
    EXPECT_EQ(back.frames[1].dt, 1.0 / 240.0);
}

// These bytes were written by the desktop build's zlib; the web build reads them with its own
// decoder, and what each build writes the other reads.
TEST(GameRecord, ReadsARecordWrittenByAnotherBuild) {
    const std::string fromZlib(
        "\x4d\x33\x52\x43\x01\x78\xda\x63\xd4\xe2\xe0\x60\x63\x60\x66\x14\x04\x83\x89\xf6\x2c\x6c\x0c"
        "\x0d\x12\x0d\x1a\x50\xfe\x42\x7b\x16\x00\x36\x45\x04\x11",
        37);
    GameRecord record;
    record.seed = 42;
    record.width = record.height = 8;
    record.kinds = 6;
    record.frames = {{1.0 / 60, {}}, {1.0 / 60, {Pointer(Kind::PointerDown, 1536, 2560)}}, {1.0 / 30, {}}};
    EXPECT_EQ(replay::Decode(fromZlib), record);
    EXPECT_EQ(replay::Decode(replay::Encode(record)), record);
}

std::string WithBody(const std::string& body) { return std::string("M3RC\x01", 5) + replay::Deflate(body); }

// 1/60 s as the record stores it.
const std::string kStep("\x11\x11\x11\x11\x11\x11\x91\x3f", 8);

std::string Header(std::uint64_t frames) {
    std::string body;
    for (std::uint64_t v : {std::uint64_t{1}, std::uint64_t{7}, std::uint64_t{8}, std::uint64_t{8}, std::uint64_t{6}, std::uint64_t{0}, frames}) {
        replay::PutVarint(body, v);
    }
    return body;
}

TEST(GameRecord, RefusesWhatIsNotAWholeRecordWithItsReason) {
    const std::string good = replay::Encode(TypicalGame());
    std::string flipped = good;
    flipped[good.size() / 2] = static_cast<char>(flipped[good.size() / 2] ^ 0x10);
    std::string tooManyFrames = Header(600'000);
    std::string frameBeforeStep = Header(1);
    replay::PutVarint(frameBeforeStep, (1 << 2) | 0);
    std::string fewerFrames = Header(5);
    replay::PutVarint(fewerFrames, 1);
    fewerFrames += kStep;
    replay::PutVarint(fewerFrames, (4 << 2) | 0);
    std::string badKind = Header(1);
    replay::PutVarint(badKind, 1);
    badKind += kStep;
    replay::PutVarint(badKind, (1 << 2) | 2);
    replay::PutVarint(badKind, 9);
    std::string notANumber = Header(1);
    replay::PutVarint(notANumber, 1);
    notANumber += std::string("\0\0\0\0\0\0\xf8\x7f", 8);
    std::string smallBoard = Header(0);
    smallBoard[2] = 2;

    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"empty", "", "not a game record"},
        {"another file", "GIF89a....", "not a game record"},
        {"a newer format", std::string("M3RC\x07", 5) + good.substr(5), "format 7"},
        {"cut short", good.substr(0, good.size() - 9), "damaged"},
        {"a flipped bit", flipped, "damaged"},
        {"random bytes after the magic", std::string("M3RC\x01", 5) + "\x78\x9c\x01\x02\x03garbage", "damaged"},
        {"more frames than allowed", WithBody(tooManyFrames), "more than 500000"},
        {"a frame before any time step", WithBody(frameBeforeStep), "before its first time step"},
        {"fewer frames than it says", WithBody(fewerFrames), "fewer frames"},
        {"an unknown input", WithBody(badKind), "input kind"},
        {"a time step that is no number", WithBody(notANumber), "not a positive number"},
        {"a board too small", WithBody(smallBoard), "board width"},
        {"too large", std::string(300 * 1024, 'x'), "more than 262144"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            replay::Decode(c.bytes);
            ADD_FAILURE() << "accepted";
        } catch (const replay::RecordError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

TEST(GameRecord, InflateStopsAtItsBound) {
    const std::string big(100'000, 'a');
    const std::string packed = replay::Deflate(big);
    EXPECT_EQ(replay::Inflate(packed, 100'000), big);
    EXPECT_FALSE(replay::Inflate(packed, 99'999));
}

}  // namespace

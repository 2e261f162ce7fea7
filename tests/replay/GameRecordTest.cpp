/*
 * Round-trips recorded games through Encode and Decode, and checks that bytes which are not a
 * whole record are refused with the right reason. Header supplies the fields before the frames,
 * and TypicalGame and SmallGame add frames to it, so the tests share one starting point. Equality
 * is checked on decoded records, not on bytes. The refusal cases start from good records or bytes
 * and spoil one thing, either before encoding, in the packed bytes, or in the unpacked body, which
 * is then packed again.
 */
#include "replay/GameRecord.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "replay/Deflate.h"
#include "replay/Varint.h"

namespace {

using replay::GameRecord;
using replay::RecordedFrame;
using replay::RecordedInput;
using Kind = RecordedInput::Kind;

RecordedInput Pointer(Kind kind, float x, float y) { return {kind, false, x, y}; }

GameRecord Header() {
    GameRecord record;
    // Needs 52 bits, so a seed cut to 32 bits on the way would not compare equal.
    record.seed = 0xDEADBEEF12345ULL;
    record.draws = 4711;
    record.serverDealt = true;
    record.startGameTime = 12.345678;
    record.startMilliseconds = 12345;
    record.startFrame = 741;
    record.boardWidth = 7;
    record.boardHeight = 9;
    record.kinds = 5;
    record.items = 5;
    record.view = {1280, 1920, 0.8125f, 0, 0};
    return record;
}

// A minute on a desktop: steps measured to the microsecond, a swipe every two seconds with a
// few moves, a focus loss, a turn of the phone, the back key and one long frame.
GameRecord TypicalGame() {
    GameRecord record = Header();
    std::int64_t clock = record.startMilliseconds;
    for (int frame = 0; frame < 3600; ++frame) {
        // Ordinary steps run from 16000 to 17499 microseconds; frame 1 gives 7919 % 1500 = 419, so
        // 0.016419 s.
        const double dt = frame == 1800 ? 0.25 : (16000 + (frame * 7919) % 1500) / 1e6;
        // The cast drops the fraction, so 16.419 ms moves the clock by 16. It still never goes
        // back, which Decode would refuse.
        clock += static_cast<std::int64_t>(dt * 1000);
        RecordedFrame f{dt, clock, std::nullopt, {}};
        if (frame % 120 == 10) {
            const float x = 200.5f + static_cast<float>(frame % 700), y = 640.25f + static_cast<float>(frame % 900);
            f.inputs = {Pointer(Kind::PointerDown, x, y), Pointer(Kind::PointerMove, x + 40.75f, y - 3.5f)};
        }
        if (frame % 120 == 12) f.inputs = {Pointer(Kind::PointerMove, 300.125f, 800.5f)};
        if (frame % 120 == 14) f.inputs = {Pointer(Kind::PointerUp, 310.f, 801.f)};
        // These one-off events replace the frame's inputs instead of adding to them, so their
        // frames must miss the swipe's remainders 10, 12 and 14. Frames 900, 2000 and 3000 leave
        // 60, 80 and 0.
        if (frame == 900) f.inputs = {{Kind::FocusLost, true}, {Kind::FocusGained}};
        if (frame == 2000) {
            RecordedInput resize{Kind::Resize};
            resize.width = 1920;
            resize.height = 1280;
            f.inputs = {resize};
        }
        if (frame == 2001) f.view = replay::RecordedView{1920, 1280, 0.5f, 0, 0, 132, 132, 0, 63};
        if (frame == 3000) f.inputs = {{Kind::KeyUp, false, 0, 0, 1}};
        record.frames.push_back(f);
    }
    return record;
}

TEST(GameRecord, ReadsBackWhatItWroteBitForBit) {
    const GameRecord record = TypicalGame();
    const std::string bytes = replay::Encode(record);
    // With 3600 frames, this limit leaves under 2.3 bytes a frame.
    EXPECT_EQ(replay::Decode(bytes), record);
    // A minute's play stays small enough to send with every score.
    EXPECT_LT(bytes.size(), 8192u);
}

TEST(GameRecord, KeepsTimeStepsExactlyAsStepped) {
    GameRecord record = Header();
    // Mixes steps that are whole microseconds (0.016667, 0.3) with ones that are not, and repeats
    // 1/60 to cover a step equal to the one before.
    for (double dt : {0.1 + 0.2, 0.016667, 1.0 / 60.0, 1.0 / 60.0, 0.3}) {
        // The size is read before the frame is added, so the clocks are 12345, 12365, 12385 and so
        // on, whatever dt is.
        record.frames.push_back({dt, record.startMilliseconds + 20 * static_cast<std::int64_t>(record.frames.size()), {}, {}});
    }
    const GameRecord back = replay::Decode(replay::Encode(record));
    ASSERT_EQ(back.frames.size(), 5u);
    EXPECT_EQ(back.frames[0].dt, 0.1 + 0.2);  // not 0.3: the bits themselves come back
    EXPECT_EQ(back.frames[1].dt, 0.016667);
    EXPECT_EQ(back.frames[2].dt, 1.0 / 60.0);
    EXPECT_EQ(back.frames[3].dt, 1.0 / 60.0);
    EXPECT_EQ(back.frames[4].dt, 0.3);
}

GameRecord SmallGame() {
    GameRecord record = Header();
    record.rulesVersion = 1;  // as the bytes below were written; the format reads any version
    record.frames = {{1.0 / 60, 12361, {}, {}},
                     {1.0 / 60, 12378, {}, {Pointer(Kind::PointerDown, 517.5f, 902.25f)}},
                     {1.0 / 30, 12411, {}, {{Kind::FocusLost, true}}}};
    return record;
}

// These bytes were written by the desktop build's zlib in the first format (no screen insets);
// the web build reads them with its own decoder, and what each build writes the other reads.
TEST(GameRecord, ReadsARecordWrittenByAnotherBuild) {
    // The length is passed because the data contains zero bytes, where a plain C string would end.
    const std::string fromZlib(
        "\x4d\x33\x52\x43\x01\x78\xda\x63\x3c\x7a\xec\xc8\xf7\x7d\xb7\x7f\xb1\x3d\x57\x61\xdc\xf2\xe4\xe3\x96"
        "\x3f\x1b\x34\x1c\x3e\x1d\x60\x7c\xca\xca\xce\xc9\xca\xda\xc0\xd5\xc0\xcf\xc0\x10\x60\xcf\x00\x05\xcc"
        "\x4d\x2c\x82\x60\x30\xd1\x7e\x09\x0b\x23\x03\x43\x02\xa3\x0b\xc3\x84\x44\x97\x65\x1c\x10\xd1\x85\xf6"
        "\x8c\x3c\x00\xbf\x51\x16\xe0",
        82);
    EXPECT_EQ(replay::Decode(fromZlib), SmallGame());
    EXPECT_EQ(replay::Decode(replay::Encode(SmallGame())), SmallGame());
}

// Packing the altered body afresh keeps the compressed stream intact, so Decode gets past
// unpacking and must find the fault in the content.
std::string WithBody(const std::string& body) { return std::string("M3RC\x02", 5) + replay::Deflate(body); }

// The body of SmallGame with one byte changed or cut, to reach the body's own checks.
std::string BodyOfSmallGame() { return *replay::Inflate(replay::Encode(SmallGame()).substr(5), 1 << 20); }

TEST(GameRecord, RefusesWhatIsNotAWholeRecordWithItsReason) {
    const std::string good = replay::Encode(TypicalGame());
    std::string flipped = good;
    // Flipping a bit with XOR guarantees a changed byte, whatever value was there.
    flipped[good.size() / 2] = static_cast<char>(flipped[good.size() / 2] ^ 0x10);
    const std::string body = BodyOfSmallGame();

    GameRecord nan = SmallGame();
    nan.frames[1].inputs[0].x = std::numeric_limits<float>::quiet_NaN();
    GameRecord backwards = SmallGame();
    // Earlier than the 12378 of the frame before it.
    backwards.frames[2].milliseconds = 12000;
    GameRecord tooMany = SmallGame();
    // The first added copy takes the clock from 12411 back to 12361, so the expected reason
    // appears only if the frame count is checked before the clocks.
    tooMany.frames.resize(600'000, tooMany.frames[0]);

    // Encode runs while this table is built, outside the try below, so it must accept the bad
    // records and leave the refusal to Decode. The last case has no magic either, so its reason
    // also requires the size check to come first.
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
        {"a body cut short", WithBody(body.substr(0, body.size() - 3)), "ends inside"},
        {"bytes after the frames", WithBody(body + "\x01"), "more than its frames"},
        {"a position that is no number", replay::Encode(nan), "not a number"},
        {"a clock that runs backwards", replay::Encode(backwards), "runs backwards"},
        {"more frames than allowed", replay::Encode(tooMany), "more than 500000"},
        {"too large", std::string(300 * 1024, 'x'), "more than 262144"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            replay::Decode(c.bytes);
            ADD_FAILURE() << "accepted";
        } catch (const replay::RecordError& e) {
            // The reason need only be part of the message, so the wording around it may change.
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

TEST(GameRecord, InflateStopsAtItsBound) {
    const std::string big(100'000, 'a');
    const std::string packed = replay::Deflate(big);
    EXPECT_EQ(replay::Inflate(packed, 100'000), big);
    // The bound is inclusive: 100,000 bytes fit a bound of 100,000, while one less gives no result
    // at all instead of a shortened one.
    EXPECT_FALSE(replay::Inflate(packed, 99'999));
}

}  // namespace

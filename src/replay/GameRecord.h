#pragma once
// A game as the rules saw it: the deal's seed, the board's shape, each frame's time step and
// each input that reached the rules. Replaying it through the same rules gives the same game,
// whatever window, renderer or device first played it: presentation takes no part in it.
//
// Pointer positions are in board units (kBoardUnitsPerTile to a tile, from the board's lower
// left corner), so a record does not depend on the size the board was drawn at.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace replay {

// The rules' version: a record replays only on the rules it was made with. Raise it with any
// change that can alter a game's outcome for the same inputs.
inline constexpr std::uint32_t kRulesVersion = 1;
inline constexpr std::int32_t kBoardUnitsPerTile = 1024;

struct RecordedInput {
    enum class Kind : std::uint8_t {
        PointerDown = 0,
        PointerMove = 1,
        PointerUp = 2,
        Control = 3,  // a scene control the rules answer (the shuffle, the popup's buttons)
        FocusLost = 4,
        FocusGained = 5,
        BackKey = 6,
    };
    static constexpr std::uint8_t kKindCount = 7;

    Kind kind = Kind::PointerDown;
    std::int32_t x = 0, y = 0;  // board units, for pointer inputs
    std::uint32_t control = 0;  // for Control

    bool IsPointer() const { return kind <= Kind::PointerUp; }
    bool operator==(const RecordedInput&) const = default;
};

struct RecordedFrame {
    double dt = 0;  // seconds of game time, exactly as the engine stepped them
    std::vector<RecordedInput> inputs;
    bool operator==(const RecordedFrame&) const = default;
};

struct GameRecord {
    std::uint32_t rulesVersion = kRulesVersion;
    std::uint64_t seed = 0;
    std::int32_t width = 0, height = 0, kinds = 0;
    bool serverDealt = false;  // the seed came with a nonce from the leaderboard service
    std::vector<RecordedFrame> frames;
    bool operator==(const GameRecord&) const = default;
};

// What a decoder accepts at most; a record past any of them is refused, not truncated.
struct RecordLimits {
    std::size_t maxEncodedBytes = 256 * 1024;
    std::size_t maxDecodedBytes = 4 * 1024 * 1024;
    std::size_t maxFrames = 500'000;
    std::size_t maxInputsPerFrame = 64;
    std::size_t maxInputs = 100'000;
    std::int32_t maxBoardSide = 32;
    std::int32_t maxKinds = 16;
};

// Why a record was refused, in words fit for a log or an answer to a client.
class RecordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The compact form: "M3RC", a format byte, then the body deflated.
std::string Encode(const GameRecord& record);
// Throws RecordError naming what is wrong.
GameRecord Decode(std::string_view bytes, const RecordLimits& limits = {});

}  // namespace replay

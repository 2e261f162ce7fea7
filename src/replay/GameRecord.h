#pragma once
// A game as it reached the rules from outside: where the random stream stood and what the
// clocks read when its scene was made, the items in hand, then each frame's time step, the
// clock's reading, the screen's layout when it changed and each event the frame handled.
// Replaying it through the same rules on any build gives the same game, whatever drew it:
// presentation (motion, hint, feedback) takes no part in it.
//
// Pointer positions stay in the screen's pixels, with the layout they were taken in: the
// swipe compares a distance in pixels with the tile size, so a position in any other unit
// would replay a drag at the edge of that threshold differently.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace replay {

// The rules' version: a record replays only on the rules it was made with. Raise it with any
// change that can alter a game's outcome for the same inputs.
inline constexpr std::uint32_t kRulesVersion = 2;

// The screen the game was laid out on: its size, the camera's scale and place, and the edges the
// platform keeps for itself (a notch, a home indicator), which the layout leaves free.
struct RecordedView {
    std::int32_t width = 0, height = 0;
    float pixelsPerUnit = 1;
    float cameraX = 0, cameraY = 0;
    float insetLeft = 0, insetRight = 0, insetTop = 0, insetBottom = 0;
    bool operator==(const RecordedView&) const = default;
};

struct RecordedInput {
    enum class Kind : std::uint8_t {
        PointerDown = 0,
        PointerMove = 1,
        PointerUp = 2,
        KeyUp = 3,
        FocusLost = 4,
        FocusGained = 5,
        Resize = 6,
    };
    static constexpr std::uint8_t kKindCount = 7;

    Kind kind = Kind::PointerDown;
    // Handled at once between frames (a page going to the background), not in a frame.
    bool immediate = false;
    float x = 0, y = 0;  // screen pixels, for pointer inputs
    std::uint8_t key = 0;  // for KeyUp: the engine's Key
    std::int32_t width = 0, height = 0;  // for Resize

    bool IsPointer() const { return kind <= Kind::PointerUp; }
    bool operator==(const RecordedInput&) const = default;
};

struct RecordedFrame {
    double dt = 0;  // seconds of game time, exactly as the engine stepped them
    std::int64_t milliseconds = 0;  // the platform clock's reading for the frame
    std::optional<RecordedView> view;  // set when the layout changed before this frame
    std::vector<RecordedInput> inputs;
    bool operator==(const RecordedFrame&) const = default;
};

struct GameRecord {
    std::uint32_t rulesVersion = kRulesVersion;
    // The random stream: seeded with seed, draws draws made before the scene was made.
    std::uint64_t seed = 0;
    std::uint64_t draws = 0;
    bool serverDealt = false;  // the seed came with a nonce from the leaderboard service
    // The clocks as they read when the scene was made.
    double startGameTime = 0;
    std::int64_t startMilliseconds = 0;
    std::uint64_t startFrame = 0;
    std::int32_t boardWidth = 0, boardHeight = 0, kinds = 0;
    std::int32_t items = 0;  // shuffle items in hand when the game began
    RecordedView view;
    std::vector<RecordedFrame> frames;
    bool operator==(const GameRecord&) const = default;
};

// What a decoder accepts at most; a record past any of them is refused, not truncated.
struct RecordLimits {
    std::size_t maxEncodedBytes = 256 * 1024;
    std::size_t maxDecodedBytes = 4 * 1024 * 1024;
    std::size_t maxFrames = 500'000;
    std::size_t maxInputsPerFrame = 64;
    std::size_t maxInputs = 200'000;
    std::int32_t maxBoardSide = 32;
    std::int32_t maxKinds = 16;
    std::int32_t maxScreenSide = 1 << 16;
};

// Why a record was refused, in words fit for a log or an answer to a client.
class RecordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The compact form: "M3RC", a format byte (2; 1 had no insets and still reads), then the body
// deflated.
std::string Encode(const GameRecord& record);
// Throws RecordError naming what is wrong.
GameRecord Decode(std::string_view bytes, const RecordLimits& limits = {});

}  // namespace replay

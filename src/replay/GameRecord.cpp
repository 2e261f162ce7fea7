/*
 * Turns a recorded game into compact bytes and back. Encode writes a plain header and a deflated
 * body, and Decode checks size, header and format before it inflates the body and reads it field
 * by field. EncodeBody and DecodeBody must keep the same field order and carry the same running
 * state, the last time step and the last clock reading, because frames are stored as differences
 * from them. Whatever does not fit the form or the limits ends in a RecordError, so a caller gets
 * a whole record or none.
 */
#include "replay/GameRecord.h"

#include <cmath>
#include <cstring>

#include "replay/Deflate.h"
#include "replay/Varint.h"

namespace replay {
namespace {

// With the format byte after it this makes a five-byte header that is not compressed.
constexpr std::string_view kMagic = "M3RC";
constexpr char kFormat = 2;
// Still read, but no longer written: its views have no screen insets.
constexpr char kFormatWithoutInsets = 1;

// Each frame opens with one varint: the clock's advance (zigzag) above four flags. Most frames
// of a game have no input and the same time step, so they cost a byte or two before deflate.
constexpr std::uint64_t kStepSame = 0;
constexpr std::uint64_t kStepMicros = 1;  // a whole number of microseconds, as the desktop and the web step
constexpr std::uint64_t kStepBits = 2;    // any other step, bit for bit
// The two low bits hold the step's form. The fourth value, 3, has no meaning and is refused on
// reading.
constexpr std::uint64_t kStepMask = 3;
constexpr std::uint64_t kHasInputs = 4;
constexpr std::uint64_t kViewChanged = 8;
// The clock's advance starts above these bits. An advance of 16 ms is 32 in zigzag and 512 once
// shifted, which is the whole head of a frame with the same step, no input and no new view.
constexpr int kFlagBits = 4;

template <class T>
void PutRaw(std::string& out, T value) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    // Little-endian on every build we make; the record is written as the bytes stand.
    out.append(reinterpret_cast<const char*>(bytes), sizeof(T));
}

// NeedView reads these fields in the same order. The insets are written every time, which is what
// sets format 2 apart.
void PutView(std::string& out, const RecordedView& view) {
    PutVarint(out, static_cast<std::uint64_t>(view.width));
    PutVarint(out, static_cast<std::uint64_t>(view.height));
    PutRaw(out, view.pixelsPerUnit);
    PutRaw(out, view.cameraX);
    PutRaw(out, view.cameraY);
    for (float inset : {view.insetLeft, view.insetRight, view.insetTop, view.insetBottom}) PutRaw(out, inset);
}

// Gives a count only when dividing it back yields the very same double, as the decoder does that
// same division. 0.016 gives 16000 and passes; 1.0 / 60 rounds to 16667, which divides back to
// 0.016667, so it is kept bit for bit instead. The test is written as a negation so that NaN fails
// it too.
std::optional<std::uint64_t> WholeMicros(double dt) {
    if (!(dt > 0) || dt > 3600) return std::nullopt;
    const double micros = std::round(dt * 1e6);
    if (micros / 1e6 != dt) return std::nullopt;
    return static_cast<std::uint64_t>(micros);
}

std::string EncodeBody(const GameRecord& record) {
    std::string body;
    PutVarint(body, record.rulesVersion);
    PutVarint(body, record.seed);
    PutVarint(body, record.draws);
    PutVarint(body, record.serverDealt ? 1 : 0);
    PutRaw(body, record.startGameTime);
    PutSigned(body, record.startMilliseconds);
    PutVarint(body, record.startFrame);
    PutVarint(body, static_cast<std::uint64_t>(record.boardWidth));
    PutVarint(body, static_cast<std::uint64_t>(record.boardHeight));
    PutVarint(body, static_cast<std::uint64_t>(record.kinds));
    PutVarint(body, static_cast<std::uint64_t>(record.items));
    PutView(body, record.view);
    PutVarint(body, record.frames.size());

    // Empty until the first frame is written, so that frame has to spell out its step. The clock
    // starts at the record's own start, which the first advance is measured from.
    std::optional<double> step;
    std::int64_t clock = record.startMilliseconds;
    for (const RecordedFrame& frame : record.frames) {
        std::uint64_t mode = kStepBits;
        std::optional<std::uint64_t> micros = WholeMicros(frame.dt);
        // Compared bit for bit: a step is replayed exactly as it was stepped.
        if (step && std::memcmp(&*step, &frame.dt, sizeof frame.dt) == 0)
            mode = kStepSame;
        else if (micros)
            mode = kStepMicros;
        const std::int64_t advance = frame.milliseconds - clock;
        // Folds the sign into the lowest bit so that small differences stay small numbers: 0, -1,
        // 1, -2 become 0, 1, 2, 3.
        const std::uint64_t zigzag = (static_cast<std::uint64_t>(advance) << 1) ^ static_cast<std::uint64_t>(advance >> 63);
        PutVarint(body, (zigzag << kFlagBits) | (frame.view ? kViewChanged : std::uint64_t{0}) |
                            (frame.inputs.empty() ? std::uint64_t{0} : kHasInputs) | mode);
        // What follows the head comes in a fixed order: step, view, inputs. The decoder relies on
        // it, as nothing in between marks the parts.
        if (mode == kStepMicros) PutVarint(body, *micros);
        if (mode == kStepBits) PutRaw(body, frame.dt);
        if (frame.view) PutView(body, *frame.view);
        if (!frame.inputs.empty()) {
            PutVarint(body, frame.inputs.size());
            for (const RecordedInput& input : frame.inputs) {
                // The kind takes the low three bits and the immediate flag the fourth, so kind 2
                // sent immediately is 10. A kind numbered 8 or above would run into the flag.
                PutVarint(body, static_cast<std::uint64_t>(input.kind) | (input.immediate ? 8u : 0u));
                if (input.IsPointer()) {
                    PutRaw(body, input.x);
                    PutRaw(body, input.y);
                } else if (input.kind == RecordedInput::Kind::KeyUp) {
                    PutVarint(body, input.key);
                } else if (input.kind == RecordedInput::Kind::Resize) {
                    PutVarint(body, static_cast<std::uint64_t>(input.width));
                    PutVarint(body, static_cast<std::uint64_t>(input.height));
                }
            }
        }
        // Carried into the next frame; the decoder does the same at the end of its loop.
        step = frame.dt;
        clock = frame.milliseconds;
    }
    return body;
}

[[noreturn]] void Refuse(const std::string& why) { throw RecordError(why); }

// Reads the body one value at a time and throws when a value is cut short or out of range, so
// DecodeBody can use each result without a check. It keeps a reference to the limits, which must
// outlive it.
class BodyReader {
public:
    BodyReader(std::string_view body, const RecordLimits& limits, bool insets)
        : reader_(body), limits_(limits), insets_(insets) {}

    std::uint64_t Need(const char* what) {
        std::uint64_t value = 0;
        if (!reader_.Varint(value)) Refuse(std::string("the record ends inside its ") + what);
        return value;
    }
    std::int64_t NeedSigned(const char* what) {
        std::int64_t value = 0;
        if (!reader_.Signed(value)) Refuse(std::string("the record ends inside its ") + what);
        return value;
    }
    // Compared as 64 bits before it is narrowed, so 2^32 + 5 is refused rather than read as 5.
    // Callers must give a low that is not negative and a high that fits in 32 bits.
    std::int32_t NeedWithin(const char* what, std::int64_t low, std::int64_t high) {
        const std::uint64_t value = Need(what);
        if (value < static_cast<std::uint64_t>(low) || value > static_cast<std::uint64_t>(high)) {
            Refuse(std::string("the record's ") + what + " " + std::to_string(value) + " is outside " +
                   std::to_string(low) + "-" + std::to_string(high));
        }
        return static_cast<std::int32_t>(value);
    }
    // Copied out byte by byte because a value can start at any offset in the body, where reading
    // it through a typed pointer could be misaligned.
    template <class T>
    T NeedRaw(const char* what) {
        std::string_view bytes;
        if (!reader_.Bytes(sizeof(T), bytes)) Refuse(std::string("the record ends inside its ") + what);
        T value;
        std::memcpy(&value, bytes.data(), sizeof(T));
        return value;
    }
    // Infinity is refused along with NaN, so later range checks deal with ordinary numbers.
    float NeedFinite(const char* what) {
        const float value = NeedRaw<float>(what);
        if (!std::isfinite(value)) Refuse(std::string("the record's ") + what + " is not a number");
        return value;
    }
    double NeedStep() {
        const double step = NeedRaw<double>("time step");
        // Whether a step is one a real device could take is the replay's question; a step that
        // is no length of time at all is a broken record.
        if (!std::isfinite(step) || step <= 0) Refuse("the record holds a time step that is not a positive number");
        return step;
    }
    RecordedView NeedView() {
        RecordedView view;
        view.width = NeedWithin("screen width", 1, limits_.maxScreenSide);
        view.height = NeedWithin("screen height", 1, limits_.maxScreenSide);
        view.pixelsPerUnit = NeedFinite("camera scale");
        if (view.pixelsPerUnit <= 0) Refuse("the record's camera scale is not positive");
        view.cameraX = NeedFinite("camera place");
        view.cameraY = NeedFinite("camera place");
        // A body of the older format has no bytes here, and reading them would eat into the next
        // field. The insets then stay as RecordedView starts them.
        if (insets_) {
            for (float* inset : {&view.insetLeft, &view.insetRight, &view.insetTop, &view.insetBottom}) {
                *inset = NeedFinite("screen inset");
                if (*inset < 0 || *inset > static_cast<float>(limits_.maxScreenSide))
                    Refuse("the record's screen inset is out of range");
            }
        }
        return view;
    }
    bool AtEnd() const { return reader_.AtEnd(); }

private:
    VarintReader reader_;
    const RecordLimits& limits_;
    bool insets_;
};

// Mirrors EncodeBody line by line; a field added, dropped or moved in one needs the same change in
// the other and a new format number.
GameRecord DecodeBody(std::string_view body, const RecordLimits& limits, bool insets) {
    BodyReader in(body, limits, insets);
    GameRecord record;
    record.rulesVersion = static_cast<std::uint32_t>(in.NeedWithin("rules version", 1, 1'000'000));
    // Any 64-bit value is accepted for the seed and the draw count, so they have no range to
    // check.
    record.seed = in.Need("seed");
    record.draws = in.Need("draw count");
    record.serverDealt = in.NeedWithin("dealer flag", 0, 1) == 1;
    record.startGameTime = in.NeedRaw<double>("start time");
    if (!std::isfinite(record.startGameTime) || record.startGameTime < 0) Refuse("the record's start time is not a time");
    record.startMilliseconds = in.NeedSigned("start clock");
    record.startFrame = in.Need("start frame");
    record.boardWidth = in.NeedWithin("board width", 3, limits.maxBoardSide);
    record.boardHeight = in.NeedWithin("board height", 3, limits.maxBoardSide);
    record.kinds = in.NeedWithin("kind count", 2, limits.maxKinds);
    record.items = in.NeedWithin("item count", 0, 1 << 30);
    record.view = in.NeedView();
    const std::uint64_t frameCount = in.Need("frame count");
    // Checked before the loop, so an absurd count is refused before any frame is read.
    if (frameCount > limits.maxFrames) {
        Refuse("the record has " + std::to_string(frameCount) + " frames, more than " + std::to_string(limits.maxFrames));
    }

    std::optional<double> step;
    std::int64_t clock = record.startMilliseconds;
    std::size_t inputs = 0;
    for (std::uint64_t f = 0; f < frameCount; ++f) {
        RecordedFrame frame;
        const std::uint64_t head = in.Need("frame");
        switch (head & kStepMask) {
        case kStepSame:
            // Only the first frame can get here without a step, as every later one has its
            // predecessor's.
            if (!step) Refuse("the record's first frame has no time step");
            frame.dt = *step;
            break;
        case kStepMicros: {
            const std::uint64_t micros = in.Need("time step");
            // One hour in microseconds, the same limit WholeMicros keeps. The encoder never writes
            // 0 here, since a step that rounds to 0 fails its test and is stored as bits.
            if (micros == 0 || micros > 3'600'000'000ULL) Refuse("the record holds a time step that is not a positive number");
            frame.dt = static_cast<double>(micros) / 1e6;
            break;
        }
        case kStepBits: frame.dt = in.NeedStep(); break;
        default: Refuse("the record holds a frame of an unknown form");
        }
        const std::uint64_t zigzag = head >> kFlagBits;
        // Undoes the zigzag: 32 gives 16, and 1 gives -1, which the next check refuses.
        const std::int64_t advance = static_cast<std::int64_t>(zigzag >> 1) ^ -static_cast<std::int64_t>(zigzag & 1);
        // The platform's clock never runs backwards, nor by more than an hour in a frame.
        if (advance < 0 || advance > 3'600'000) Refuse("the record's clock runs backwards or leaps");
        frame.milliseconds = clock + advance;
        if (head & kViewChanged) frame.view = in.NeedView();
        if (head & kHasInputs) {
            const std::uint64_t count = in.Need("input count");
            // A count of 0 is refused as well, because the encoder leaves the flag clear for a
            // frame without inputs.
            if (count == 0 || count > limits.maxInputsPerFrame) Refuse("the record has a frame with too many inputs");
            // Runs over the whole record, so many frames that each keep to their own limit still
            // cannot exceed the total.
            inputs += static_cast<std::size_t>(count);
            if (inputs > limits.maxInputs) Refuse("the record has too many inputs");
            for (std::uint64_t i = 0; i < count; ++i) {
                const std::uint64_t tag = in.Need("input");
                // The tag has four bits in use, so anything above 15 is refused, not cut down. A
                // tag of 10 is kind 2 with the immediate flag.
                if ((tag & 7) >= RecordedInput::kKindCount || tag > 15) Refuse("the record holds an input of an unknown kind");
                RecordedInput input;
                input.kind = static_cast<RecordedInput::Kind>(tag & 7);
                input.immediate = (tag & 8) != 0;
                if (input.IsPointer()) {
                    input.x = in.NeedFinite("pointer position");
                    input.y = in.NeedFinite("pointer position");
                } else if (input.kind == RecordedInput::Kind::KeyUp) {
                    // A key is 0 or 1 in the record; the check comes before the cast to 8 bits,
                    // which would turn 256 into 0.
                    input.key = static_cast<std::uint8_t>(in.NeedWithin("key", 0, 1));
                } else if (input.kind == RecordedInput::Kind::Resize) {
                    input.width = in.NeedWithin("screen width", 1, limits.maxScreenSide);
                    input.height = in.NeedWithin("screen height", 1, limits.maxScreenSide);
                }
                frame.inputs.push_back(input);
            }
        }
        step = frame.dt;
        clock = frame.milliseconds;
        record.frames.push_back(std::move(frame));
    }
    // Bytes left after the last frame mean the count and the contents disagree, so the record is
    // refused although everything before them could be read.
    if (!in.AtEnd()) Refuse("the record holds more than its frames");
    return record;
}

}  // namespace

std::string Encode(const GameRecord& record) {
    // The header stays outside the compressed part, so a reader can tell the kind and format of a
    // record without inflating it.
    std::string out(kMagic);
    out.push_back(kFormat);
    out += Deflate(EncodeBody(record));
    return out;
}

GameRecord Decode(std::string_view bytes, const RecordLimits& limits) {
    // The cheap checks come first: nothing is inflated until the size, the opening bytes and the
    // format have passed.
    if (bytes.size() > limits.maxEncodedBytes) {
        Refuse("the record is " + std::to_string(bytes.size()) + " bytes, more than " +
               std::to_string(limits.maxEncodedBytes));
    }
    // The length test covers the format byte too, so the read below cannot go past the end.
    if (bytes.size() < kMagic.size() + 1 || bytes.substr(0, kMagic.size()) != kMagic) Refuse("not a game record");
    const char format = bytes[kMagic.size()];
    if (format != kFormat && format != kFormatWithoutInsets) {
        Refuse("a game record of format " + std::to_string(static_cast<unsigned char>(bytes[kMagic.size()])) +
               ", which this build does not read");
    }
    // The limit on the inflated size matters apart from the one above, since a small input can
    // inflate to a very large body.
    const std::optional<std::string> body = Inflate(bytes.substr(kMagic.size() + 1), limits.maxDecodedBytes);
    if (!body) Refuse("the record's body is damaged or too large");
    // The format only decides whether views carry insets; everything else is read alike for both.
    return DecodeBody(*body, limits, format == kFormat);
}

}  // namespace replay

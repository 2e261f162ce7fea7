#include "replay/GameRecord.h"

#include <cmath>
#include <cstring>

#include "replay/Deflate.h"
#include "replay/Varint.h"

namespace replay {
namespace {

constexpr std::string_view kMagic = "M3RC";
constexpr char kFormat = 1;

// The body is a list of chunks, each opening with a tag whose low two bits say what it is:
// a run of frames with no input at the current time step (most of a game), a new time step,
// or one frame with its inputs. A 60-second game at a steady rate is a few hundred bytes.
enum ChunkType : std::uint64_t { kQuietRun = 0, kTimeStep = 1, kFrameWithInputs = 2 };

void PutDouble(std::string& out, double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

double ReadDouble(std::string_view eight) {
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(eight[i])) << (8 * i);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string EncodeBody(const GameRecord& record) {
    std::string body;
    PutVarint(body, record.rulesVersion);
    PutVarint(body, record.seed);
    PutVarint(body, static_cast<std::uint64_t>(record.width));
    PutVarint(body, static_cast<std::uint64_t>(record.height));
    PutVarint(body, static_cast<std::uint64_t>(record.kinds));
    PutVarint(body, record.serverDealt ? 1 : 0);
    PutVarint(body, record.frames.size());

    double step = 0;
    bool stepSet = false;
    std::uint64_t quiet = 0;
    std::int32_t lastX = 0, lastY = 0;
    auto flushQuiet = [&] {
        if (quiet > 0) PutVarint(body, (quiet << 2) | kQuietRun);
        quiet = 0;
    };
    for (const RecordedFrame& frame : record.frames) {
        // Compared bit for bit: a time step is replayed exactly as it was stepped.
        if (!stepSet || std::memcmp(&step, &frame.dt, sizeof step) != 0) {
            flushQuiet();
            PutVarint(body, kTimeStep);
            PutDouble(body, frame.dt);
            step = frame.dt;
            stepSet = true;
        }
        if (frame.inputs.empty()) {
            ++quiet;
            continue;
        }
        flushQuiet();
        PutVarint(body, (static_cast<std::uint64_t>(frame.inputs.size()) << 2) | kFrameWithInputs);
        for (const RecordedInput& input : frame.inputs) {
            PutVarint(body, static_cast<std::uint64_t>(input.kind));
            if (input.IsPointer()) {
                PutSigned(body, static_cast<std::int64_t>(input.x) - lastX);
                PutSigned(body, static_cast<std::int64_t>(input.y) - lastY);
                lastX = input.x;
                lastY = input.y;
            } else if (input.kind == RecordedInput::Kind::Control) {
                PutVarint(body, input.control);
            }
        }
    }
    flushQuiet();
    return body;
}

[[noreturn]] void Refuse(const std::string& why) { throw RecordError(why); }

std::uint64_t Need(VarintReader& reader, const char* what) {
    std::uint64_t value = 0;
    if (!reader.Varint(value)) Refuse(std::string("the record ends inside its ") + what);
    return value;
}

std::int32_t NeedWithin(VarintReader& reader, const char* what, std::int64_t low, std::int64_t high) {
    const std::uint64_t value = Need(reader, what);
    if (value < static_cast<std::uint64_t>(low) || value > static_cast<std::uint64_t>(high)) {
        Refuse(std::string("the record's ") + what + " " + std::to_string(value) + " is outside " +
               std::to_string(low) + "-" + std::to_string(high));
    }
    return static_cast<std::int32_t>(value);
}

std::int32_t NeedPosition(VarintReader& reader, std::int32_t last) {
    std::int64_t delta = 0;
    if (!reader.Signed(delta)) Refuse("the record ends inside a pointer position");
    // Far outside any board: a position no pointer could have had.
    constexpr std::int64_t kFar = 1 << 20;
    const std::int64_t position = delta < -2 * kFar || delta > 2 * kFar ? kFar + 1 : last + delta;
    if (position < -kFar || position > kFar) Refuse("the record holds a pointer position out of range");
    return static_cast<std::int32_t>(position);
}

GameRecord DecodeBody(std::string_view body, const RecordLimits& limits) {
    VarintReader reader(body);
    GameRecord record;
    record.rulesVersion = static_cast<std::uint32_t>(NeedWithin(reader, "rules version", 1, 1'000'000));
    record.seed = Need(reader, "seed");
    record.width = NeedWithin(reader, "board width", 3, limits.maxBoardSide);
    record.height = NeedWithin(reader, "board height", 3, limits.maxBoardSide);
    record.kinds = NeedWithin(reader, "kind count", 2, limits.maxKinds);
    record.serverDealt = NeedWithin(reader, "dealer flag", 0, 1) == 1;
    const std::uint64_t frameCount = Need(reader, "frame count");
    if (frameCount > limits.maxFrames) {
        Refuse("the record has " + std::to_string(frameCount) + " frames, more than " +
               std::to_string(limits.maxFrames));
    }

    double step = 0;
    bool stepSet = false;
    std::size_t inputs = 0;
    std::int32_t lastX = 0, lastY = 0;
    while (!reader.AtEnd()) {
        const std::uint64_t tag = Need(reader, "chunk");
        const std::uint64_t count = tag >> 2;
        switch (tag & 3) {
        case kTimeStep: {
            std::string_view eight;
            if (count != 0 || !reader.Bytes(8, eight)) Refuse("the record holds a broken time step");
            step = ReadDouble(eight);
            // Whether a step is one a real device could take is the replay's question; a step
            // that is no length of time at all is a broken record.
            if (!std::isfinite(step) || step <= 0) Refuse("the record holds a time step that is not a positive number");
            stepSet = true;
            break;
        }
        case kQuietRun:
        case kFrameWithInputs: {
            if (!stepSet) Refuse("the record has a frame before its first time step");
            const bool quiet = (tag & 3) == kQuietRun;
            if (count == 0) Refuse("the record holds an empty chunk");
            const std::uint64_t frames = quiet ? count : 1;
            if (frames > frameCount - record.frames.size()) Refuse("the record holds more frames than it says");
            if (quiet) {
                record.frames.insert(record.frames.end(), static_cast<std::size_t>(frames), RecordedFrame{step, {}});
                break;
            }
            if (count > limits.maxInputsPerFrame) Refuse("the record has a frame with too many inputs");
            inputs += static_cast<std::size_t>(count);
            if (inputs > limits.maxInputs) Refuse("the record has too many inputs");
            RecordedFrame frame{step, {}};
            for (std::uint64_t i = 0; i < count; ++i) {
                RecordedInput input;
                input.kind = static_cast<RecordedInput::Kind>(
                    NeedWithin(reader, "input kind", 0, RecordedInput::kKindCount - 1));
                if (input.IsPointer()) {
                    input.x = lastX = NeedPosition(reader, lastX);
                    input.y = lastY = NeedPosition(reader, lastY);
                } else if (input.kind == RecordedInput::Kind::Control) {
                    input.control = static_cast<std::uint32_t>(NeedWithin(reader, "control", 0, 255));
                }
                frame.inputs.push_back(input);
            }
            record.frames.push_back(std::move(frame));
            break;
        }
        default:
            Refuse("the record holds a chunk of an unknown type");
        }
    }
    if (record.frames.size() != frameCount) Refuse("the record holds fewer frames than it says");
    return record;
}

}  // namespace

std::string Encode(const GameRecord& record) {
    std::string out(kMagic);
    out.push_back(kFormat);
    out += Deflate(EncodeBody(record));
    return out;
}

GameRecord Decode(std::string_view bytes, const RecordLimits& limits) {
    if (bytes.size() > limits.maxEncodedBytes) {
        Refuse("the record is " + std::to_string(bytes.size()) + " bytes, more than " +
               std::to_string(limits.maxEncodedBytes));
    }
    if (bytes.size() < kMagic.size() + 1 || bytes.substr(0, kMagic.size()) != kMagic) Refuse("not a game record");
    if (bytes[kMagic.size()] != kFormat) {
        Refuse("a game record of format " + std::to_string(static_cast<unsigned char>(bytes[kMagic.size()])) +
               ", which this build does not read");
    }
    const std::optional<std::string> body = Inflate(bytes.substr(kMagic.size() + 1), limits.maxDecodedBytes);
    if (!body) Refuse("the record's body is damaged or too large");
    return DecodeBody(*body, limits);
}

}  // namespace replay

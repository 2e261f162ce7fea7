/*
 * Turns leaderboard calls into HTTP requests and the service's answers into game types, without
 * sending anything itself. A caller builds a request, signs the text from SigningText where a
 * signature is wanted and attaches it with AddSignature; Judge then sorts the response by what it
 * means, and a successful body goes to the parser for that call. The parsers check each field they
 * require and return nothing, with a reason in problem, when one is missing or of the wrong kind.
 * No state is kept between calls.
 */
#include "services/online/LeaderboardApi.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "engine/Utf8.h"
#include "persistence/TextCodec.h"

// The phone downloads this parser with the game: a small one (the service's own JSON library
// is many times its size in the WebAssembly build).
using Json = rapidjson::Value;

namespace api {
namespace {
// Everything outside the unreserved characters, so an id can never add to a query.
std::string QueryValue(const std::string& value) {
    std::string out;
    // Unsigned, because std::isalnum must not be given a negative value and a sign-extended byte
    // would print as more than two digits. For example, "a b&c" becomes "a%20b%26c".
    for (unsigned char c : value) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            // Room for the percent sign, two digits and the closing zero.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

// A name typed in is not always valid UTF-8: what cannot be sent as it is goes as U+FFFD.
std::string SendableText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Character c = DecodeUtf8(text, at);
        if (c.length == 0) {
            out += "\xEF\xBF\xBD";
            // Skips one byte only, so decoding picks up again at the next good character: "a", a
            // stray 0xFF, "b" keeps both letters with one U+FFFD between them.
            ++at;
        } else {
            out.append(text, at, c.length);
            at += c.length;
        }
    }
    return out;
}

// A request's body: one object of texts and whole numbers, in the order given.
using Field = std::pair<const char*, std::variant<std::string, std::int64_t>>;
// The writer does the quoting and escaping, so a value cannot break out of its text. Keys are
// written as given and are not checked for duplicates.
std::string Body(const std::vector<Field>& fields) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    for (const auto& [key, value] : fields) {
        writer.Key(key);
        if (const auto* number = std::get_if<std::int64_t>(&value)) {
            writer.Int64(*number);
        } else {
            const std::string text = SendableText(std::get<std::string>(value));
            // The length is passed along, so a zero byte inside the text does not end it early.
            writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
        }
    }
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

net::HttpRequest Request(std::string method, std::string path, std::string body = {}) {
    net::HttpRequest request;
    request.method = std::move(method);
    request.path = std::move(path);
    request.body = std::move(body);
    return request;
}

// A parsed answer: strict JSON in valid UTF-8, one value and nothing after it.
bool Parse(const std::string& body, rapidjson::Document& json) {
    json.Parse<rapidjson::kParseValidateEncodingFlag>(body.data(), body.size());
    return !json.HasParseError();
}

// The value must already be known to be an object, since FindMember may not be used on another
// kind; the callers check that first. The pointer is into the document and is good only as long as
// the document lives.
const Json* Member(const Json& object, const char* key) {
    auto it = object.FindMember(key);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

std::string BoardPath(const std::string& board, const char* call, games::Span span) {
    // The path already holds its "?", so further parameters must be added with "&", as in
    // "/v1/boards/b/top?span=week&limit=7".
    return "/v1/boards/" + QueryValue(board) + "/" + call + "?span=" + SpanKey(span);
}

std::string DealtFilter(bool serverDealtOnly) { return serverDealtOnly ? "&dealt=server" : ""; }

// Parses a body as an object; nothing, with problem set, otherwise.
std::unique_ptr<rapidjson::Document> Object(const std::string& body, std::string& problem) {
    auto json = std::make_unique<rapidjson::Document>();
    if (!Parse(body, *json) || !json->IsObject()) {
        problem = "the answer is not a JSON object";
        return nullptr;
    }
    return json;
}

// On failure out is left as it was and only problem is set. Judge relies on that: a message still
// empty afterwards gets its default words.
bool Text(const Json& object, const char* key, std::string& out, std::string& problem) {
    const Json* it = Member(object, key);
    if (!it || !it->IsString()) {
        problem = std::string("the answer has no text \"") + key + "\"";
        return false;
    }
    out.assign(it->GetString(), it->GetStringLength());
    return true;
}

bool Whole(const Json& object, const char* key, std::int64_t& out, std::string& problem) {
    const Json* it = Member(object, key);
    // Takes integers within the signed 64-bit range only; 1.5, 1.0 and the text "1" are all turned
    // down.
    if (!it || !it->IsInt64()) {
        problem = std::string("the answer has no whole number \"") + key + "\"";
        return false;
    }
    out = it->GetInt64();
    return true;
}

bool Entry(const Json& json, games::BoardEntry& entry, std::string& problem) {
    if (!json.IsObject()) {
        problem = "an entry is not an object";
        return false;
    }
    // Stops at the first field that fails, so problem names that field and not a later one.
    if (!(Whole(json, "rank", entry.rank, problem) && Text(json, "player_id", entry.playerId, problem) &&
          Text(json, "name", entry.name, problem) && Whole(json, "score", entry.score, problem)))
        return false;
    // A service from before kept records has no "has_record": none to watch.
    if (const Json* kept = Member(json, "has_record")) {
        if (!kept->IsBool()) {
            problem = "an entry's \"has_record\" is not true or false";
            return false;
        }
        entry.hasRecord = kept->GetBool();
    }
    // A service that does not say where the deal came from marks nothing.
    const Json* dealt = Member(json, "dealt");
    // Unlike "has_record", a value of the wrong kind here is no error: anything but the text
    // "device" leaves the entry unmarked.
    entry.deviceDealt = dealt && dealt->IsString() && std::string(dealt->GetString(), dealt->GetStringLength()) == "device";
    return true;
}
}  // namespace

const char* SpanKey(games::Span span) {
    switch (span) {
        case games::Span::Week: return "week";
        case games::Span::Today: return "day";
        case games::Span::AllTime: break;
    }
    // AllTime arrives here from the switch, and so would a value outside the enum.
    return "all";
}

net::HttpRequest Register(const std::string& publicKey) {
    return Request("POST", "/v1/players", Body({{"public_key", publicKey}}));
}

net::HttpRequest Rename(const std::string& playerId, const std::string& name) {
    return Request("PUT", "/v1/players/" + QueryValue(playerId) + "/name", Body({{"name", name}}));
}

net::HttpRequest NewGame(const std::string& board) { return Request("POST", "/v1/games", Body({{"board", board}})); }

net::HttpRequest Submit(const std::string& board, const std::string& nonce, std::int64_t score, const std::string& submitId,
                        const std::string& record) {
    std::vector<Field> fields{{"board", board}, {"score", score}, {"submit_id", submitId}};
    // An empty nonce or record leaves its field out altogether, so the service sees it as absent
    // and not as an empty text.
    if (!nonce.empty()) fields.emplace_back("nonce", nonce);
    // The record may hold any bytes, while JSON carries text: sent plainly, SendableText would
    // replace each invalid byte and spoil the record. ParseRecord undoes this encoding.
    if (!record.empty()) fields.emplace_back("record", TextCodec::Base64Encode(std::vector<std::uint8_t>(record.begin(), record.end())));
    return Request("POST", "/v1/scores", Body(fields));
}

net::HttpRequest Top(const std::string& board, games::Span span, int limit, bool serverDealtOnly) {
    return Request("GET", BoardPath(board, "top", span) + "&limit=" + std::to_string(limit) + DealtFilter(serverDealtOnly));
}

net::HttpRequest Rank(const std::string& board, games::Span span, const std::string& playerId, bool serverDealtOnly) {
    return Request("GET", BoardPath(board, "rank", span) + "&player=" + QueryValue(playerId) + DealtFilter(serverDealtOnly));
}

net::HttpRequest Around(const std::string& board, games::Span span, const std::string& playerId, int radius, bool serverDealtOnly) {
    return Request("GET", BoardPath(board, "around", span) + "&player=" + QueryValue(playerId) + "&radius=" + std::to_string(radius) +
                              DealtFilter(serverDealtOnly));
}

net::HttpRequest Record(const std::string& board, games::Span span, const std::string& playerId) {
    return Request("GET", BoardPath(board, "record", span) + "&player=" + QueryValue(playerId));
}

std::optional<std::string> ParseRecord(const std::string& body, std::string& problem) {
    auto json = Object(body, problem);
    if (!json) return std::nullopt;
    std::string text;
    if (!Text(*json, "record", text, problem)) return std::nullopt;
    try {
        const std::vector<std::uint8_t> bytes = TextCodec::Base64Decode(text);
        // The string is used as a run of bytes here: it may hold zeros and need not be UTF-8.
        return std::string(bytes.begin(), bytes.end());
    } catch (const std::exception&) {
        problem = "the answer's \"record\" is not Base64";
        return std::nullopt;
    }
}

// Covers the exact method, path with query, and body, so the request must be complete before it is
// signed and none of the three may change afterwards. An empty body still leaves the second line
// break at the end. Headers are not covered, which is why AddSignature can add its own later.
std::string SigningText(const net::HttpRequest& request) { return request.method + "\n" + request.path + "\n" + request.body; }

void AddSignature(net::HttpRequest& request, const std::string& playerId, const std::string& signature) {
    request.headers.emplace_back("X-Player", playerId);
    request.headers.emplace_back("X-Signature", signature);
}

// The order of the tests decides. A 404 with the service's error object is Refused, the same 404
// with a web page as its body is Unreachable, a 503 is Unreachable either way, and a 500 with the
// error object is Unreadable.
Outcome Judge(const net::HttpResponse& response) {
    Outcome outcome;
    outcome.status = response.status;
    if (!response.Reached()) {
        outcome.kind = Outcome::Kind::Unreachable;
        outcome.message = response.failure.empty() ? "no answer" : response.failure;
        return outcome;
    }
    if (response.status >= 200 && response.status < 300) {
        outcome.kind = Outcome::Kind::Done;
        return outcome;
    }
    // A refusal's words, when it has them; its status alone decides what it means.
    rapidjson::Document json;
    const Json* error = Parse(response.body, json) && json.IsObject() ? Member(json, "error") : nullptr;
    const bool ours = error && error->IsObject();
    if (ours) {
        // Missing words are no failure here, so the helper's problem text is thrown away.
        std::string ignored;
        Text(*error, "code", outcome.code, ignored);
        Text(*error, "message", outcome.message, ignored);
    }
    if (outcome.message.empty()) outcome.message = "HTTP status " + std::to_string(response.status);
    // A refusal without the service's words comes from something else at that address (a
    // plain web host serving the game's page): there is no leaderboard to reach there.
    if (!ours && response.status != 429) {
        outcome.kind = Outcome::Kind::Unreachable;
        outcome.message = "no leaderboard service answers there (" + outcome.message + ")";
        return outcome;
    }
    if (response.status == 503 || response.status == 502 || response.status == 504) {
        outcome.kind = Outcome::Kind::Unreachable;
    } else if (response.status == 429) {
        outcome.kind = Outcome::Kind::Busy;
        // Without a readable Retry-After, a pause long enough not to press a busy service.
        outcome.retryAfter = response.retryAfter.value_or(5.0);
    } else if (response.status >= 400 && response.status < 500) {
        outcome.kind = Outcome::Kind::Refused;
    } else {
        outcome.kind = Outcome::Kind::Unreadable;
        outcome.message = "unexpected " + outcome.message;
    }
    return outcome;
}

std::optional<Player> ParsePlayer(const std::string& body, std::string& problem) {
    auto json = Object(body, problem);
    Player player;
    // The null test comes first, so *json is not touched when the body was no object; problem then
    // already says why.
    if (!json || !Text(*json, "player_id", player.id, problem) || !Text(*json, "name", player.name, problem)) return std::nullopt;
    // The id becomes part of later paths, such as Rename's, so an empty one is refused. An empty
    // name is let through.
    if (player.id.empty()) {
        problem = "the answer's player id is empty";
        return std::nullopt;
    }
    return player;
}

std::optional<std::string> ParseName(const std::string& body, std::string& problem) {
    auto json = Object(body, problem);
    std::string name;
    if (!json || !Text(*json, "name", name, problem)) return std::nullopt;
    return name;
}

std::optional<DealAnswer> ParseDeal(const std::string& body, const std::string& board, std::string& problem) {
    auto json = Object(body, problem);
    DealAnswer answer;
    games::Deal& deal = answer.deal;
    // The board is the one asked for, not read from the answer.
    deal.board = board;
    std::int64_t seed = 0, expiresIn = 0;
    if (!json || !Text(*json, "nonce", deal.nonce, problem) || !Whole(*json, "seed", seed, problem) ||
        !Whole(*json, "expires_in", expiresIn, problem))
        return std::nullopt;
    if (deal.nonce.empty() || deal.nonce.size() > 64) {
        problem = "the answer's nonce is empty or too long";
        return std::nullopt;
    }
    // Checked before the cast, which would otherwise wrap: 4294967296 would quietly become seed 0.
    if (seed < 0 || seed > 0xFFFFFFFFll) {
        problem = "the answer's seed is outside 0-4294967295";
        return std::nullopt;
    }
    deal.seed = static_cast<std::uint32_t>(seed);
    // A negative time counts as already run out.
    answer.lifetime = static_cast<double>(std::max<std::int64_t>(0, expiresIn));
    if (board == games::kDailyBoard) {
        if (!Text(*json, "day", deal.day, problem)) return std::nullopt;
        std::int64_t closesIn = 0;
        std::string ignored;
        // The daily deal lives no longer than its board: with expires_in 3600 and closes_in 600
        // the lifetime is 600. The field is optional, and without it expires_in stands alone.
        if (Whole(*json, "closes_in", closesIn, ignored))
            answer.lifetime = std::min(answer.lifetime, static_cast<double>(std::max<std::int64_t>(0, closesIn)));
    }
    return answer;
}

// False covers both an unreadable answer and a clear refusal; problem tells which. On true,
// problem is left untouched.
bool ParseAccepted(const std::string& body, std::string& problem) {
    auto json = Object(body, problem);
    if (!json) return false;
    const Json* accepted = Member(*json, "accepted");
    if (!accepted || !accepted->IsBool()) {
        problem = "the answer does not say whether the score was accepted";
        return false;
    }
    if (!accepted->GetBool()) problem = "the service did not accept the score";
    return accepted->GetBool();
}

std::optional<games::BoardRead> ParseBoard(const std::string& body, std::string& problem) {
    auto json = Object(body, problem);
    if (!json) return std::nullopt;
    games::BoardRead read;
    read.ok = true;
    if (!Text(*json, "period", read.period, problem) || !Whole(*json, "total", read.total, problem)) return std::nullopt;
    // One entry and a list of entries are both accepted, and "entry" wins if both are there.
    // Either way the caller finds the result in read.entries.
    if (const Json* entry = Member(*json, "entry")) {
        games::BoardEntry one;
        if (!Entry(*entry, one, problem)) return std::nullopt;
        read.entries.push_back(std::move(one));
        return read;
    }
    const Json* entries = Member(*json, "entries");
    if (!entries || !entries->IsArray()) {
        problem = "the answer has no list \"entries\"";
        return std::nullopt;
    }
    // One bad entry rejects the whole answer, so a board is not shown with rows silently left out.
    // An empty list is a good answer with no scores.
    for (const Json& item : entries->GetArray()) {
        games::BoardEntry entry;
        if (!Entry(item, entry, problem)) return std::nullopt;
        read.entries.push_back(std::move(entry));
    }
    return read;
}

}  // namespace api

/*
 * Turns the command line into ServerOptions or into a message to print. The parser walks the
 * arguments in pairs of flag and value, checks values with small helpers or range tests, and stops
 * at the first bad one. Rules that tie several flags together are checked after the loop, so flags
 * may come in any order. The result takes one of three forms: the options, the usage text without
 * an error, or a message with the error flag set.
 */
#include "server/ServerOptions.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace server {
namespace {

// Succeeds only when the whole text is one number that fits the type: "12" passes, "12ms" leaves
// text over and fails, and 70000 is out of range for a 16-bit port. With "12ms" out has already
// been written when the call fails, so callers must go by the result.
template <typename Number>
bool ParseNumber(std::string_view text, Number& out) {
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc{} && end == text.data() + text.size();
}

// Rates are read as whole numbers and then widened, so "5" gives 5.0 while "2.5" and "-1" are
// refused.
bool ParseRate(std::string_view text, double& out) {
    unsigned whole = 0;
    if (!ParseNumber(text, whole)) return false;
    out = whole;
    return true;
}

// Splits at the last colon, so an address with colons of its own keeps them: "::1:8080" gives
// "::1" and 8080. An empty address is refused, and options changes only once both parts are good.
bool ParseListen(std::string_view text, ServerOptions& options) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    std::uint16_t port = 0;
    if (!ParseNumber(text.substr(colon + 1), port)) return false;
    options.listenAddress = std::string(text.substr(0, colon));
    options.listenPort = port;
    return true;
}

// Gives the pieces between commas in order, so "main,daily" becomes two. A comma at the end adds
// no piece, and empty text gives an empty list, which --boards refuses.
std::vector<std::string> SplitCommas(std::string_view text) {
    std::vector<std::string> parts;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        parts.emplace_back(text.substr(0, comma));
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return parts;
}

// A password on the command line shows in every process list: libpq reads it from PGPASSFILE.
bool HoldsPassword(std::string_view conninfo) {
    // The word anywhere in the text is enough, which covers key=value pairs as well as the query
    // of a URL.
    if (conninfo.find("password") != std::string_view::npos) return true;
    const std::size_t scheme = conninfo.find("://");
    if (scheme == std::string_view::npos) return false;
    const std::string_view rest = conninfo.substr(scheme + 3);
    const std::size_t at = rest.find('@');
    return at != std::string_view::npos && rest.substr(0, at).find(':') != std::string_view::npos;
}

}  // namespace

// The defaults in this text are written out by hand, so a changed default has to be changed here
// too.
std::string ServerUsage() {
    return "usage: match3-server [--listen ADDR:PORT] [--store embedded|postgres] [--data DIR]\n"
           "                     [--pg CONNINFO (--redis HOST:PORT | --redis-cluster HOST:PORT,...)]\n"
           "                     [--static DIR] [--boards main,daily,...] [--daily-secret FILE] [--threads N]\n"
           "                     [--timeout-ms N] [--replay on|off] [--replayer PATH] [--replayers N]\n"
           "                     [--address-rate N] [--player-rate N] [--max-score N]\n"
           "       match3-server --load-players N [--bench-requests FILE --bench-count N] [--data DIR]\n"
           "  --listen ADDR:PORT   where to answer (default 127.0.0.1:8080; port 0 picks a free one)\n"
           "  --store KIND         embedded (an SQLite file in --data) or postgres\n"
           "  --data DIR           the embedded store's folder (default .)\n"
           "  --pg CONNINFO        postgres store: the record, as libpq takes it (\"host=... dbname=...\";\n"
           "                       a password comes from PGPASSFILE, not from here)\n"
           "  --redis HOST:PORT    postgres store: the rank index on one Redis\n"
           "  --redis-cluster LIST postgres store: the rank index on a Redis Cluster (some of its nodes)\n"
           "  --static DIR         also serve the web build's files from DIR\n"
           "  --daily-secret FILE  the secret the daily deal's seeds come from (default DATA/daily-secret,\n"
           "                       made with random bytes when missing; every server of a store shares it)\n"
           "  --clock-file FILE    tests only: the server's time, in ms since 1970, read from FILE\n"
           "                       at each use (the real time while FILE holds no such number)\n"
           "  --timeout-ms N       cut off a client whose request or read of an answer takes longer (10000)\n"
           "  --address-rate N     requests a second from one address (0: no limit; default 50)\n"
           "  --player-rate N      signed requests a second from one player (0: no limit; default 5)\n"
           "  --max-score N        the highest score one game may submit\n"
           "  --replay on|off      replay each submitted game's record before its score counts (on;\n"
           "                       off only to measure the store alone)\n"
           "  --replayer PATH      the game's replayer (default: match3-replayer beside this program)\n"
           "  --replayers N        replayer processes (default: one for every core)\n"
           "  --load-players N     write N players with one score each in one go, then exit\n"
           "  --bench-requests F   with --load-players: write signed submits for the benchmark to F\n"
           "  --bench-records DIR  with --bench-requests: the submits carry the game records DIR/NAME.m3r\n"
           "                       in turn, each claiming the score in DIR/NAME.score\n";
}

ParsedOptions ParseServerOptions(int argc, char** argv) {
    ServerOptions options;
    // Puts the usage under the complaint, so the caller has a single text to print.
    auto fail = [](std::string message) {
        ParsedOptions parsed;
        parsed.message = "match3-server: " + message + "\n" + ServerUsage();
        parsed.error = true;
        return parsed;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view flag = argv[i];
        // Help is the one flag without a value, so it comes before the check for one. It returns
        // at once, whatever follows it.
        if (flag == "--help" || flag == "-h") return ParsedOptions{std::nullopt, ServerUsage(), false};
        if (i + 1 >= argc) return fail("missing value after " + std::string(flag));
        // Takes the next argument as it stands, even one that begins with dashes, and moves i past
        // it.
        const std::string_view value = argv[++i];
        bool ok = true;
        if (flag == "--listen") {
            ok = ParseListen(value, options);
        } else if (flag == "--store") {
            options.store = std::string(value);
            // The checks after the loop rely on store holding one of these two names when it was
            // given.
            ok = options.store == "embedded" || options.store == "postgres";
        } else if (flag == "--data") {
            options.dataDir = std::string(value);
        } else if (flag == "--pg") {
            // Not echoed back: the message would show the password it refuses.
            if (HoldsPassword(value)) return fail("--pg must not carry a password: libpq reads it from PGPASSFILE");
            options.postgres = std::string(value);
        } else if (flag == "--redis") {
            options.redis = std::string(value);
        } else if (flag == "--redis-cluster") {
            options.redisCluster = std::string(value);
        } else if (flag == "--static") {
            options.staticDir = std::string(value);
        } else if (flag == "--boards") {
            options.boards = SplitCommas(value);
            ok = !options.boards.empty();
        } else if (flag == "--daily-secret") {
            options.dailySecretFile = std::string(value);
            ok = !options.dailySecretFile.empty();
        } else if (flag == "--clock-file") {
            options.clockFile = std::string(value);
            ok = !options.clockFile.empty();
        } else if (flag == "--threads") {
            // Zero passes here, unlike for --timeout-ms and --replayers.
            ok = ParseNumber(value, options.threads) && options.threads <= 1024;
        } else if (flag == "--timeout-ms") {
            ok = ParseNumber(value, options.timeoutMs) && options.timeoutMs > 0;
        } else if (flag == "--address-rate") {
            // Zero passes as well and stands for no limit.
            ok = ParseRate(value, options.addressRate);
        } else if (flag == "--player-rate") {
            ok = ParseRate(value, options.playerRate);
        } else if (flag == "--max-score") {
            ok = ParseNumber(value, options.maxScore) && options.maxScore > 0;
        } else if (flag == "--replay") {
            ok = value == "on" || value == "off";
            options.replay = value == "on";
        } else if (flag == "--replayer") {
            options.replayer = std::string(value);
        } else if (flag == "--replayers") {
            ok = ParseNumber(value, options.replayers) && options.replayers > 0 && options.replayers <= 256;
        } else if (flag == "--load-players") {
            std::size_t count = 0;
            ok = ParseNumber(value, count) && count > 0;
            // Set even when the count is bad, which has no effect: ok is then false and the
            // refusal below drops these options.
            options.loadPlayers = count;
        } else if (flag == "--bench-requests") {
            options.benchRequestsFile = std::string(value);
        } else if (flag == "--bench-records") {
            options.benchRecordsDir = std::string(value);
        } else if (flag == "--bench-count") {
            ok = ParseNumber(value, options.benchRequests);
        } else {
            return fail("unknown option " + std::string(flag));
        }
        // The branches above set ok, and the refusal is worded here once with the flag and its
        // value. A value that must not be repeated has to return before this line, as --pg does.
        if (!ok) return fail("bad value for " + std::string(flag) + ": " + std::string(value));
    }
    // The submits are signed with keys made for the loaded players, so there is nothing to write
    // without them.
    if (options.benchRequestsFile && !options.loadPlayers) return fail("--bench-requests needs --load-players");
    if (options.store == "postgres") {
        if (options.postgres.empty()) return fail("--store postgres needs --pg");
        // Equal means that both are empty or both are given; exactly one of the two must be set.
        if (options.redis.empty() == options.redisCluster.empty())
            return fail("--store postgres needs one of --redis and --redis-cluster");
    } else if (!options.postgres.empty() || !options.redis.empty() || !options.redisCluster.empty()) {
        // Refused, not ignored, so that a server meant for postgres does not start on the embedded
        // store because --store was left out.
        return fail("--pg, --redis and --redis-cluster go with --store postgres");
    }
    return ParsedOptions{options, {}, false};
}

}  // namespace server

/*
 * Turns the command line into GameOptions, or into an error message or a request for help. One
 * pass over the words checks each by itself and stores its value; desktop words are only
 * collected, with their values, for another parser. When all words are read, the combinations are
 * checked, since a word may come before or after the one it depends on. The first problem found
 * ends the parse.
 */
#include "app/Options.h"

#include <charconv>
#include <cmath>
#include <set>
#include <string>

namespace {
// Reads the whole text as a number of T's type. from_chars takes no leading space or plus sign,
// and reports a value out of T's range; the end test refuses a tail, so "12x" stops at x and
// fails. out may have been written even then, so callers use it only after true.
template <class T>
bool ParseNumber(const std::string& text, T& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && !text.empty();
}

// stod throws when there is no number or it is out of range, hence the catch. used tells how far
// it read: "60fps" gives 2 of 5 characters and is refused. It also accepts "inf" and "nan", which
// isfinite turns away.
bool ParseDouble(const std::string& text, double& out) {
    try {
        std::size_t used = 0;
        out = std::stod(text, &used);
        return used == text.size() && std::isfinite(out);
    } catch (...) {
        return false;
    }
}

// A word added here takes a value unless DesktopWordTakesValue names it as an exception too.
bool IsDesktopWord(const std::string& word) {
    return word == "--window" || word == "--fullscreen" || word == "--font" || word == "--screenshot" ||
           word == "--scene" || word == "--frames" || word == "--renderer" || word == "--record" || word == "--press" ||
           word == "--swap" || word == "--after";
}
bool DesktopWordTakesValue(const std::string& word) { return word != "--fullscreen" && word != "--swap"; }
}  // namespace

const char* GameUsage() {
    return "usage: match3 [--data-dir DIR] [--seed S] [--quiet] [--leaderboard URL] [desktop options]\n"
           "       match3 --headless --autoplay [--games N] [--seed S] [--data-dir DIR] [--fps F] [--quiet] [--chaos]\n"
           "                                    [--leaderboard URL] [--save-records DIR]\n"
           "       match3 --replay FILE.m3r [--headless | --record FILE.gif] [--window WxH]\n"
           "       match3 --screenshot FILE.png [--scene Menu|Game] [--seed S] [--frames N] [--window WxH]\n"
           "                                    [--press NAME]... [--swap [--after N]]\n"
           "       match3 --record FILE.gif [--frames N] [--seed S] [--window WxH]\n"
           "       match3 prefs [--data-dir DIR] list|get KEY|set KEY int|string VALUE|delete KEY|wipe|decode KEY\n"
           "       match3 leaderboard [--data-dir DIR]\n"
           "desktop options: --window WxH, --fullscreen, --font FILE, --renderer auto|software|accelerated\n";
}

ParseResult ParseGameOptions(const std::vector<std::string>& args) {
    GameOptions options;
    auto fail = [](std::string message) { return ParseResult{std::nullopt, std::move(message), false}; };
    // Holds the long words seen, except --press, so that a repeat is noticed and, after the loop,
    // a typed --games 1 can be told from the default of 1.
    std::set<std::string> given;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        // A word given twice would leave one of its values unused without a word; presses are
        // a list, one control each.
        if (word.rfind("--", 0) == 0 && word != "--press" && !given.insert(word).second) return fail(word + " given twice");
        // Moves i on to the following word, so the loop does not read the value as an option. It
        // takes that word whatever it looks like; false means the line ended.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (word == "--help" || word == "-h") {
            return ParseResult{std::nullopt, "", true};
        } else if (word == "--headless") {
            options.headless = true;
        } else if (word == "--autoplay") {
            options.autoplay = true;
        } else if (word == "--quiet") {
            options.quiet = true;
        } else if (word == "--chaos") {
            options.chaos = true;
        } else if (word == "--games") {
            if (!value(v)) return fail("--games needs a number");
            if (!ParseNumber(v, options.games) || options.games < 1)
                return fail("--games takes a whole number of at least 1, not \"" + v + "\"");
        } else if (word == "--seed") {
            if (!value(v)) return fail("--seed needs a number");
            // The type is unsigned, so "-1" does not parse. The optional is set only after
            // success, which keeps an absent seed apart from a seed of 0.
            std::uint64_t seed = 0;
            if (!ParseNumber(v, seed)) return fail("--seed takes a whole number from 0 up, not \"" + v + "\"");
            options.seed = seed;
        } else if (word == "--data-dir") {
            if (!value(v) || v.empty()) return fail("--data-dir needs a folder");
            options.dataDir = v;
        } else if (word == "--leaderboard") {
            if (!value(v) || v.empty()) return fail("--leaderboard needs the service's address, like http://127.0.0.1:8080");
            options.leaderboard = v;
        } else if (word == "--fps") {
            if (!value(v)) return fail("--fps needs a number");
            if (!ParseDouble(v, options.fps) || options.fps < 1 || options.fps > 1000)
                return fail("--fps takes a number from 1 to 1000, not \"" + v + "\"");
        } else if (word == "--save-records") {
            if (!value(v) || v.empty()) return fail("--save-records needs a folder");
            options.saveRecords = v;
        } else if (word == "--replay") {
            if (!value(v) || v.empty()) return fail("--replay needs a record's file");
            options.replay = v;
        } else if (IsDesktopWord(word)) {
            options.desktopArgs.push_back(word);
            if (DesktopWordTakesValue(word)) {
                if (!value(v)) return fail(word + " needs a value");
                options.desktopArgs.push_back(v);
            }
        } else {
            return fail("unknown argument \"" + word + "\"");
        }
    }
    // A replay is settled here and returns before the rules below, which would refuse --headless
    // without --autoplay.
    if (options.replay) {
        if (options.autoplay || options.chaos || options.saveRecords || given.count("--games") || given.count("--fps") ||
            options.seed || options.dataDir || options.leaderboard)
            return fail("--replay plays the record as it is and keeps nothing: it takes no --autoplay, --chaos, --games, "
                        "--fps, --save-records, --seed, --data-dir or --leaderboard");
        // In a window, the desktop words are the window's (ParseDesktopCommand checks them).
        if (options.headless && !options.desktopArgs.empty())
            return fail(options.desktopArgs.front() + " does not apply to --headless --replay (it prints the game)");
        return ParseResult{options, "", false};
    }
    // Once these four checks have passed, headless and autoplay are either both set or both clear,
    // and chaos and saveRecords need both.
    if (options.saveRecords && !options.autoplay) return fail("--save-records goes with --headless --autoplay");
    if (options.autoplay && !options.headless) return fail("--autoplay goes with --headless");
    if (options.chaos && !options.autoplay) return fail("--chaos goes with --headless --autoplay");
    if (options.headless && !options.autoplay)
        return fail("--headless needs --autoplay: without a window nothing else plays the game");
    // Words of another mode would be ignored without a word.
    if (options.headless && !options.desktopArgs.empty())
        return fail(options.desktopArgs.front() + " does not apply to --headless (it is for the window and --screenshot)");
    // Both have defaults, so the struct cannot show whether they were typed; given can.
    if (!options.headless)
        for (const char* word : {"--games", "--fps"})
            if (given.count(word)) return fail(std::string(word) + " goes with --headless --autoplay");
    return ParseResult{options, "", false};
}

// match3: the game, its headless runs and its support commands.
#include <iostream>
#include <string>
#include <vector>

#include "app/HeadlessGame.h"
#include "app/LeaderboardCommand.h"
#include "app/Options.h"
#include "app/PrefsCommand.h"
#include "app/desktop/Desktop.h"
#include "backends/native/NativeNetwork.h"

// A first argument of prefs or leaderboard takes over before the game options are parsed, so those
// words count only in first place. Each command gets the arguments after its own name.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "prefs") {
        return RunPrefsCommand({args.begin() + 1, args.end()}, std::cout, std::cerr);
    }
    if (!args.empty() && args[0] == "leaderboard") {
        return RunLeaderboardCommand({args.begin() + 1, args.end()}, std::cout, std::cerr);
    }

    ParseResult parsed = ParseGameOptions(args);
    if (parsed.helpAsked) {
        std::cout << GameUsage() << std::flush;
        // The flush makes a failed write show in the stream's state here, while the exit code can
        // still report it.
        if (std::cout) return 0;
        std::cerr << "match3: could not write the output\n";
        return 1;
    }
    // Exit code 2 means a command line that cannot be used.
    if (!parsed.options) {
        std::cerr << "match3: " << parsed.error << "\n" << GameUsage();
        return 2;
    }
    const GameOptions& options = *parsed.options;
    if (options.headless) {
        native::NativeNetwork network;
        return RunHeadlessGame(options, std::cout, std::cerr, &network);
    }

    DesktopCommand desktop = ParseDesktopCommand(options);
    if (!desktop.error.empty()) {
        std::cerr << "match3: " << desktop.error << "\n" << GameUsage();
        return 2;
    }
    // The order decides: a replay wins over a screenshot. The last return dereferences
    // desktop.desktop, so ParseDesktopCommand must set it whenever it gives no error, replay or
    // screenshot.
    if (desktop.replay) return RunWindowReplay(*desktop.replay, std::cout, std::cerr);
    if (desktop.screenshot)
        return desktop.screenshot->record ? RunRecording(*desktop.screenshot, std::cerr) : RunScreenshot(*desktop.screenshot, std::cerr);
    return RunDesktop(*desktop.desktop, std::cerr);
}

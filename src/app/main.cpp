// match3: the game, its headless runs and its support commands.
#include <iostream>
#include <string>
#include <vector>

#include "app/HeadlessGame.h"
#include "app/Options.h"
#include "app/PrefsCommand.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "prefs") {
        return RunPrefsCommand({args.begin() + 1, args.end()}, std::cout, std::cerr);
    }

    ParseResult parsed = ParseGameOptions(args);
    if (parsed.helpAsked) {
        std::cout << GameUsage();
        return 0;
    }
    if (!parsed.options) {
        std::cerr << "match3: " << parsed.error << "\n" << GameUsage();
        return 2;
    }
    GameOptions options = *parsed.options;
    if (!options.headless) {
        if (!options.desktopArgs.empty()) {
            std::cerr << "match3: this build has no desktop front end yet\n";
            return 2;
        }
        std::cerr << "match3: the desktop front end is not built yet; playing one headless game instead\n";
        options.headless = options.autoplay = true;
    }
    return RunHeadlessGame(options, std::cout, std::cerr);
}

#pragma once
// The headless game: whole games through the real scenes on a virtual clock, played by the
// autoplay bot. Prints one line per game and a summary; the same seed gives the same output.
#include <ostream>

#include "app/Options.h"
#include "engine/net/Network.h"

// Returns the exit status: 0 when every game reached its game-over panel.
// network: how the bot reaches a shared leaderboard given with --leaderboard.
int RunHeadlessGame(const GameOptions& options, std::ostream& out, std::ostream& err, net::Network* network = nullptr);

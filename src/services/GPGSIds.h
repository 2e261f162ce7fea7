#pragma once
// Identifiers of the game's games-services resources: deployment settings.
#include <string>

class GPGSIds {
public:
    static inline std::string leaderboard_best_score = "CgkI2Oq5kMYQEAIQAQ";
};

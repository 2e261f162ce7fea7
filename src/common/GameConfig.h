#pragma once
// The game's fixed constants. Tuning values that a scene may change live on its objects.
#include <string>

class GameConfig {
public:
    // The cascade's pauses, in seconds: before a clear, between drop steps, and after a drop.
    static constexpr double CLEAR_GAP = 0.05;
    static constexpr double SHIFT_GAP = 0.05;
    static constexpr double WAIT_GAP = 0.05;

    static constexpr int BONUS_TIME = 150;  // ms of bonus time per unit of clear count
    static constexpr int BONUS_SCORE = 20;  // points per cleared tile, before the combo factor
    static constexpr bool bCrossMatchable = true;  // diagonal lines count

    static constexpr int ITEM_INIT_VALUE = 5;
    static constexpr int ADD_NUM_OF_RESET_ITEM1 = 2;

    // Ad identifiers: settings of the deployment. The defaults are the ad service's public
    // test identifiers, which never serve real ads.
    static inline std::string ADMOB_APP_ID = "ca-app-pub-3940256099942544~3347511713";
    static inline std::string ADMOB_BANNER_ID = "ca-app-pub-3940256099942544/6300978111";
    static inline std::string ADMOB_INTERSTITIAL_ID = "ca-app-pub-3940256099942544/1033173712";
    static inline std::string ADMOB_REWARD_ID = "ca-app-pub-3940256099942544/5224354917";
};

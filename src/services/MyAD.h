#pragma once
// Advertising, in its least form until the ad service is wired in: the set-up is marked done
// once per run, and a popup-ad opportunity between games is counted and handed straight back
// to the shell, since no interstitial can be shown yet.
#include "common/qvfSingleton.h"

class MyAD : public qvfSingleton<MyAD> {
public:
    // One set-up for the whole run, whichever scene asks first.
    static inline bool bInitAds = false;
    // Popup-ad opportunities since the last interstitial; kept across scenes, never saved.
    static inline int showInterstitialAd = 0;

    void InitAD();
    // Counts the opportunity and calls GameManager::AfterAd exactly once, before returning.
    void RequestPopupAds();
};

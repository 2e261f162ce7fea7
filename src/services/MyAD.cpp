#include "services/MyAD.h"

#include "shell/GameManager.h"

void MyAD::InitAD() {
    if (bInitAds) return;
    bInitAds = true;
}

void MyAD::RequestPopupAds() {
    ++showInterstitialAd;
    GameManager::Instance()->AfterAd();
}

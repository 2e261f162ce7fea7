#include "app/ScratchRun.h"

#include <memory>

#include "engine/ClassWide.h"
#include "engine/prefs/PreferenceStore.h"
#include "services/AdService.h"
#include "services/GamesService.h"
#include "services/standin/HouseAds.h"
#include "services/standin/LocalGames.h"

ScratchRun::ScratchRun() {
    // Made first, run_ is the current run: what is installed here goes with it.
    run_.logMinimum = LogLevel::Error;
    ClassWide::ResetAll();
    Preferences::Install(PreferenceStore::InMemory());
    ads::Install(std::make_unique<HouseAds>());
    games::Install(std::make_shared<LocalGames>());
}

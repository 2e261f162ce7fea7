#include "services/GPGSManager.h"

#include <cstdint>
#include <string>

#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "persistence/SaveData.h"
#include "services/GPGSIds.h"
#include "shell/SFXManager.h"

namespace {
const std::string kLoginRule(49, '=');
const std::string kReportRule(98, '=');
}  // namespace

void GPGSManager::OnStart() {
    isAuth = false;
    PGP = nullptr;
}

void GPGSManager::OnFocusChanged(bool hasFocus) {
    // Coming back from elsewhere the player may have signed out there: the next use asks again.
    if (!hasFocus) return;
    isAuth = false;
    PGP = nullptr;
}

void GPGSManager::OnAppQuit() { games::SignOut(); }

void GPGSManager::PGPActivate() {
    if (PGP) return;
    games::Initialize(games::DefaultConfiguration());
    games::EnableDebugLog(true);
    PGP = games::Activate();
}

void GPGSManager::ShowBoard() {
    SFXManager::Instance()->PlaySFX(Clip::Button);
    PGPActivate();
    if (!PGP) return;
    if (isAuth) {
        ReportScoreAndShow();
        return;
    }
    Authenticate(true);
}

// The answer comes on a later frame: if this manager's scene has gone by then, only the line
// is written; the new scene's manager signs in afresh when its control is used.
void GPGSManager::Authenticate(bool thenReportAndShow) {
    Ref<GPGSManager> self = this;
    PGP->Authenticate([self, thenReportAndShow](bool success) {
        Log::Info((success ? "Login Success " : "Login Fail ") + kLoginRule + " !!");
        if (!self) return;
        self->isAuth = success;
        if (success && thenReportAndShow) self->ReportScoreAndShow();
    });
}

void GPGSManager::ReportScoreAndShow() {
    if (!isAuth) return;
    ReportBestScore();
    // At once, not after the report: the screen opens whatever the report's outcome.
    if (auto client = games::Active()) client->ShowLeaderboard(GPGSIds::leaderboard_best_score);
}

void GPGSManager::ReportBestScore() {
    // The client activated for the run: a return of focus may have cleared PGP meanwhile.
    auto client = games::Active();
    if (!client) return;
    SaveData::LoadHighScore();
    const std::int64_t best = SaveData::HighScore;
    client->ReportScore(best, GPGSIds::leaderboard_best_score, [](bool success) {
        Log::Info((success ? "report_score Success " : "report_score Fail ") + kReportRule + " !!");
    });
}

Routine GPGSManager::ConnectGoogle() {
    int num = 0;
    while (!PGP && num < MAX_WAITS) {
        co_await Seconds(WAIT_STEP);
        ++num;
    }
    if (!PGP || isAuth) co_return;
    Authenticate(false);
}

Routine GPGSManager::ReportScore() {
    int num = 0;
    while (!isAuth && num < MAX_WAITS) {
        co_await Seconds(WAIT_STEP);
        ++num;
    }
    if (isAuth) ReportBestScore();
}

Routine GPGSManager::ShowLeaderboardUI() {
    int num = 0;
    while (!isAuth && num < MAX_WAITS) {
        co_await Seconds(WAIT_STEP);
        ++num;
    }
    if (!isAuth) co_return;
    if (auto client = games::Active()) client->ShowAllLeaderboards();
}

#pragma once
// The leaderboard: when the player uses its control, the games client is activated, the
// player signed in if needed, the best score stored on the device reported to the game's one
// leaderboard and its screen opened. Sign-in is lazy: nothing reaches the service before the
// control is used, and the end of a game reports nothing.
#include <memory>

#include "common/qvfSingleton.h"
#include "engine/Routine.h"
#include "services/GamesService.h"

class GPGSManager : public qvfSingleton<GPGSManager> {
public:
    // Each waiting routine gives up after this many waits of WAIT_STEP seconds.
    static constexpr int MAX_WAITS = 100;
    static constexpr double WAIT_STEP = 0.1;

    std::shared_ptr<games::Client> PGP;
    bool isAuth = false;

    void ShowBoard();
    void PGPActivate();
    // Waits for activation, then signs in.
    Routine ConnectGoogle();

    void OnStart() override;
    void OnFocusChanged(bool hasFocus) override;
    void OnAppQuit() override;

private:
    void ReportScoreAndShow();
    void Authenticate(bool thenReportAndShow);
    void ReportBestScore();
    // Wait for sign-in, then report the best score / open the screen of all leaderboards.
    Routine ReportScore();
    Routine ShowLeaderboardUI();
};

#include "play/GUIManager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "board/BoardManager.h"
#include "common/GameConfig.h"
#include "engine/Engine.h"
#include "engine/ui/LayoutRect.h"
#include "persistence/SaveData.h"
#include "services/GamesService.h"
#include "shell/GameManager.h"

namespace {
// Clock readings are 32-bit and may wrap; adding and subtracting them modulo 2^32 keeps every
// difference right without signed overflow.
std::int32_t Add32(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t Sub32(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

int& PlayState() { return GameManager::Instance()->iPlayState; }

void Write(const Ref<TextLabel>& label, const std::string& text) {
    if (label) label->text = text;
}

// Score bands in which bonus time is halved, so that long games slow down.
bool InHalvingBand(std::int32_t score) {
    std::int32_t rest = score % 10000;  // keeps the sign of the score
    return rest >= 6801 && rest <= 8299;
}
}  // namespace

LayoutRect* GUIManager::BarRect() { return imageTimerBar ? FindKept(imageTimerBar->Object(), barRect_) : nullptr; }

LayoutRect* GUIManager::OverlayRect() {
    return imageTimerBarEffectRoot ? FindKept(imageTimerBarEffectRoot->Object(), overlayRect_) : nullptr;
}

void GUIManager::OnCreate() {
    SaveData::LoadHighScore();
    const games::Deal& deal = games::CurrentDeal();
    if (deal.Daily())
        Write(highScoreRecordTxt, "Daily best: " + std::to_string(SaveData::LoadDailyBest(deal.day)));
    else
        Write(highScoreRecordTxt, "Best: " + std::to_string(SaveData::HighScore));
    InitGame();
}

void GUIManager::InitGame() {
    if (PlayState() != GameManager::WAIT_STATE) return;
    barWidth = 978.0f;
    moveCounter = 5;  // the label shows the scene's own text until the first counted move
    movesMade = 0;
    PlayState() = GameManager::PLAY_STATE;
    m_passedMilliSecond = 0;
    std::int32_t now = ClockReading();
    iTotalMilliSecond = GAME_TIME * 1000;
    m_startMilliSecond = now;
    SetRemainMilliSecond(iTotalMilliSecond);

    if (LayoutRect* overlay = OverlayRect()) {
        overlay->size.x = barWidth;
        if (LayoutRect* bar = BarRect()) overlay->size.y = bar->size.y;
    }
    if (imageTimerBar) imageTimerBar->fill = 1.0f;
    if (imageTimerBarCenter) imageTimerBarCenter->SetActive(false);
    GameManager::gameOver = false;
    if (gameOverPanel) gameOverPanel->SetActive(false);
}

void GUIManager::OnFrame() {
    if (PlayState() != GameManager::PLAY_STATE || GameManager::gameOver) return;
    std::int32_t now = ClockReading();
    SetRemainMilliSecond(Add32(Sub32(Sub32(m_startMilliSecond, now), m_passedMilliSecond), iTotalMilliSecond));
}

void GUIManager::SetRemainMilliSecond(int value) {
    iRemainMilliSecond = value;
    if (value <= 0) {
        iRemainMilliSecond = 0;
        endTimer();
        // The play state has left PLAY_STATE, so the clock stops and this runs once a game.
        StartRoutine(WaitForShifting());
    }

    // A zero-length game shows an empty bar rather than dividing by zero.
    const float total = static_cast<float>(iTotalMilliSecond);
    const float remain = static_cast<float>(iRemainMilliSecond);
    if (LayoutRect* overlay = OverlayRect()) {
        overlay->size.x = iTotalMilliSecond > 0 ? std::min(barWidth * remain / total, barWidth) : 0.0f;
        if (LayoutRect* bar = BarRect()) overlay->size.y = bar->size.y;
    }
    if (imageTimerBar) imageTimerBar->fill = iTotalMilliSecond > 0 ? remain / total : 0.0f;
}

void GUIManager::SetClearCount(float clearCount) {
    const float divisor = InHalvingBand(score) ? 2.0f : 1.0f;
    const float product = clearCount * static_cast<float>(GameConfig::BONUS_TIME);
    const float bonus = std::ceil(product / divisor);
    const std::int32_t before = m_startMilliSecond;
    m_startMilliSecond = Add32(m_startMilliSecond, static_cast<std::int32_t>(bonus));

    // Bonus never lifts the clock above a full bar.
    std::int32_t now = ClockReading();
    if (Sub32(Sub32(m_startMilliSecond, m_passedMilliSecond), now) > 0) m_startMilliSecond = Add32(m_passedMilliSecond, now);
    lastBonus = std::max<std::int32_t>(0, Sub32(m_startMilliSecond, before));
}

void GUIManager::SetScore(int value) {
    score = value;
    Write(scoreTxt, std::to_string(score));
}

void GUIManager::SetMoveCounter(int value) {
    // The counter stops at 0, the count of line-making swaps goes on.
    if (value < moveCounter) movesMade += moveCounter - value;
    moveCounter = value <= 0 ? 0 : value;
    Write(moveCounterTxt, std::to_string(moveCounter));
}

void GUIManager::pauseTimer() {
    PlayState() = GameManager::PAUSE_STATE;
    m_passedMilliSecond = Sub32(iTotalMilliSecond, iRemainMilliSecond);
}

void GUIManager::resumeTimer() {
    PlayState() = GameManager::PLAY_STATE;
    m_startMilliSecond = ClockReading();  // the time spent paused is not counted
}

void GUIManager::endTimer() { PlayState() = GameManager::WAIT_STATE; }

void GUIManager::OnFocusChanged(bool hasFocus) {
    // A clock held by the item popup (SHOP_STATE) stays held whatever the focus does.
    if (!hasFocus && PlayState() == GameManager::PLAY_STATE)
        pauseTimer();
    else if (hasFocus && PlayState() == GameManager::PAUSE_STATE)
        resumeTimer();
}

Routine GUIManager::WaitForShifting() {
    // A cascade still running keeps scoring; the panel shows the settled score.
    co_await Until([] { return !BoardManager::IsMatching; });
    co_await Seconds(0.25);
    GameOver();
}

void GUIManager::GameOver() {
    GameManager::gameOver = true;
    PlayState() = GameManager::WAIT_STATE;
    if (gameOverPanel) gameOverPanel->SetActive(true);

    // The daily deal's best is the day's own: it never becomes the ordinary best.
    const games::Deal& deal = games::CurrentDeal();
    std::int32_t best = deal.Daily() ? SaveData::LoadDailyBest(deal.day) : SaveData::HighScore;
    if (score > best) {
        best = score;
        if (deal.Daily()) {
            SaveData::SaveDailyBest(deal.day, best);
        } else {
            SaveData::HighScore = score;
            SaveData::SaveHighScore();  // a failure is logged there; the new best stays for this run
        }
        Write(highScoreTxt, "New Best:");
    } else {
        Write(highScoreTxt, "Best:");
    }
    Write(highScore, std::to_string(best));
    Write(yourScore, std::to_string(score));
    // Nothing of this game is reported: scores held back earlier may go now.
    games::GameEnded();
}

std::int32_t GUIManager::ClockReading() const {
    // The engine's monotonic clock, kept to 32 bits like every reading the clock compares.
    return static_cast<std::int32_t>(Time::Milliseconds());
}

#pragma once
// The Game scene's head-up display and the keeper of one game's running numbers: the game
// clock with its timer bar, the score, the move counter, and the end of the game with the
// best score.
#include <cstdint>

#include "common/qvfSingleton.h"
#include "engine/Routine.h"
#include "engine/SceneObject.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiImage.h"

class GUIManager : public qvfSingleton<GUIManager> {
public:
    // Scene references, set on the scene object.
    Ref<TextLabel> scoreTxt;
    Ref<TextLabel> moveCounterTxt;
    int GAME_TIME = 60;  // seconds
    Ref<UiImage> imageTimerBar;
    Ref<UiImage> imageTimerBarEffectRoot;
    // The marker at the centre of the timer bar that the tile highlights fly to.
    Ref<SceneObject> imageTimerBarCenter;

    Ref<SceneObject> gameOverPanel;
    Ref<TextLabel> highScoreTxt;
    Ref<TextLabel> highScore;
    Ref<TextLabel> yourScore;
    Ref<TextLabel> highScoreRecordTxt;

    void OnCreate() override;
    void OnFrame() override;
    void OnFocusChanged(bool hasFocus) override;

    void InitGame();
    int RemainMilliSecond() const { return iRemainMilliSecond; }
    // Bonus time for a refilled column: the combo-weighted count of its cleared tiles.
    void SetClearCount(float clearCount);
    // What the last SetClearCount added to the clock, after the full bar's cap (ms).
    std::int32_t LastBonus() const { return lastBonus; }
    int Score() const { return score; }
    void SetScore(int value);
    int MoveCounter() const { return moveCounter; }
    // Line-making swaps made in this game, past the counter's 0 too.
    int MovesMade() const { return movesMade; }
    void SetMoveCounter(int value);

    void pauseTimer();
    void resumeTimer();
    void endTimer();
    void GameOver();

private:
    void SetRemainMilliSecond(int value);
    // The layout rectangles of the bar and of its overlay, sized every frame.
    LayoutRect* BarRect();
    LayoutRect* OverlayRect();
    std::int32_t ClockReading() const;
    Routine WaitForShifting();

    std::int32_t score = 0;
    std::int32_t moveCounter = 5;
    int movesMade = 0;
    std::int32_t m_passedMilliSecond = 0;
    std::int32_t m_startMilliSecond = 0;
    std::int32_t iTotalMilliSecond = 0;
    std::int32_t iRemainMilliSecond = 0;
    float barWidth = 978.0f;
    std::int32_t lastBonus = 0;
    Ref<LayoutRect> barRect_, overlayRect_;
};

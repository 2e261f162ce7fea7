#pragma once
// Hearts (lives): at most MAX_HEART, one spent to start a game, one regained every
// HeartRechargeInterval seconds while below the maximum, also for the time the game was closed
// or the Menu was away. The countdown is class-wide because the saved quit state restores it.
#include <cstdint>
#include <functional>
#include <string>

#include "common/qvfSingleton.h"
#include "engine/Routine.h"
#include "engine/SceneObject.h"
#include "engine/time/LocalDateTime.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiImage.h"
#include "shell/GUISizePingPong.h"
#include "shell/GameManager.h"

class HeartRechargeManager : public qvfSingleton<GameManager> {
public:
    static constexpr std::int32_t MAX_HEART = 5;

    // Set on the scene object.
    Ref<TextLabel> heartRechargeTimer;  // mm:ss to the next heart
    Ref<TextLabel> heartAmountLabel;
    // Shown when the play control finds no heart, with the time to the next one.
    Ref<TextLabel> noHeartNotice;
    // Optional: the heart shows empty and the play control rests while no heart is left.
    Ref<UiImage> heartIcon;
    Ref<GUISizePingPong> playPulse;
    std::int32_t HeartRechargeInterval = 300;  // seconds

    // Seconds left on the running countdown.
    static inline std::int32_t m_RechargeRemainTime = 0;

    // What the time away is worth: the hearts that fell due, and the countdown to the next.
    struct CatchUp {
        std::int64_t credited;
        std::int32_t firstCountdown;
    };
    static CatchUp CatchUpFor(std::int64_t elapsedSeconds, std::int32_t interval, std::int32_t restoredCountdown);

    void OnCreate() override;
    void OnAppQuit() override;
    void OnDestroyed() override;

    void OnClickUseHeart();
    // Spends a heart if there is one, then calls onFinish; with none, shows why and returns.
    void UseHeart(const std::function<void()>& onFinish = {});
    void SetRechargeScheduler();
    static std::string ToTimeFormat(std::int32_t totalsec);

    void Init();
    void LoadHeartInfo();
    void LoadAppQuitTime();
    void SaveHeartInfo();
    void SaveAppQuitTime();

    std::int32_t HeartAmount() const { return m_HeartAmount; }
    bool IsRecharging() const;

private:
    Routine DoRechargeTimer(std::int32_t remainTime);
    void ShowHeartAmount();
    void ShowCountdown(std::int32_t seconds);
    void SaveState();

    std::int32_t m_HeartAmount = 0;
    LocalDateTime m_AppQuitTime = LocalDateTime::Now();
    RoutineHandle m_RechargeTimerRoutine;
};

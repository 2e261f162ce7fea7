/*
 * Turns passing time into hearts in two ways: a one-second countdown routine while the object
 * lives, and one catch-up calculation when it is created. OnCreate() loads the count and the quit
 * time, then SetRechargeScheduler() credits the time away and starts a countdown if hearts are
 * still short. DoRechargeTimer() adds a heart and starts its own successor until the maximum is
 * reached; UseHeart() starts one again when none runs. The count and the remaining seconds are
 * saved on quit and on destruction.
 */
#include "hearts_items/HeartRechargeManager.h"

#include <algorithm>

#include "engine/ClassWide.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Sprite.h"
#include "persistence/SaveData.h"

namespace {
// The class-wide values a new run starts from (see ClassWide).
[[maybe_unused]] const bool kKept = ClassWide::Keep(HeartRechargeManager::m_RechargeRemainTime);
}  // namespace

namespace {
// At least two digits, zero-padded, like the "00" number format.
std::string TwoDigits(std::int32_t n) {
    // Widened before negating, because the lowest 32-bit value has no positive counterpart.
    std::string digits = std::to_string(n < 0 ? -static_cast<std::int64_t>(n) : n);
    if (digits.size() < 2) digits.insert(digits.begin(), '0');
    if (n < 0) digits.insert(digits.begin(), '-');
    return digits;
}
}  // namespace

// With an interval of 300 and 120 s left at the quit, 500 s away gives 2 hearts (due at 120 and
// 420) and a countdown of 220; 50 s away gives none and a countdown of 70.
HeartRechargeManager::CatchUp HeartRechargeManager::CatchUpFor(std::int64_t elapsedSeconds, std::int32_t interval,
                                                               std::int32_t restoredCountdown) {
    const std::int64_t step = std::max<std::int32_t>(interval, 1);
    // A clock set back since the quit gives no time at all, never time taken away.
    const std::int64_t elapsed = std::max<std::int64_t>(elapsedSeconds, 0);
    // The next heart was owed when the countdown that ran at the quit would have ended; with
    // none stored, a whole interval from the quit.
    const std::int64_t owed = restoredCountdown > 0 && restoredCountdown <= step ? restoredCountdown : step;
    if (elapsed < owed) return {0, static_cast<std::int32_t>(owed - elapsed)};
    // Then one more heart for every whole interval past it; the rest runs on the next countdown.
    const std::int64_t overshoot = elapsed - owed;
    // The remainder is below step, so the countdown lies between 1 and step and is never 0: an
    // overshoot of exactly 300 gives 2 hearts and a fresh 300.
    return {1 + overshoot / step, static_cast<std::int32_t>(step - overshoot % step)};
}

// Init() comes first because it zeroes the remaining seconds that the saved quit state restores;
// the scheduler comes last because it needs the count, the quit time and those seconds.
void HeartRechargeManager::OnCreate() {
    Init();
    LoadHeartInfo();
    LoadAppQuitTime();
    SetRechargeScheduler();
}

void HeartRechargeManager::OnAppQuit() {
    Log::Info("GoodsRechargeTester: OnApplicationQuit()");
    SaveState();
}

// The next heart manager (the Menu loaded again) resumes from here, not from the last quit.
void HeartRechargeManager::OnDestroyed() { SaveState(); }

void HeartRechargeManager::SaveState() {
    SaveHeartInfo();
    SaveAppQuitTime();
}

void HeartRechargeManager::Init() {
    m_HeartAmount = 0;
    m_RechargeRemainTime = 0;
    Log::Info("heartRechargeTimer : 0s");
    ShowCountdown(0);
}

void HeartRechargeManager::LoadHeartInfo() {
    m_HeartAmount = SaveData::LoadHeartInfo();
    ShowHeartAmount();
}

void HeartRechargeManager::LoadAppQuitTime() { m_AppQuitTime = SaveData::LoadAppQuitTime(); }

void HeartRechargeManager::SaveHeartInfo() { SaveData::SaveHeartInfo(m_HeartAmount); }

void HeartRechargeManager::SaveAppQuitTime() { SaveData::SaveAppQuitTime(m_RechargeRemainTime); }

void HeartRechargeManager::SetRechargeScheduler() {
    // A countdown still running is stopped first, so that two never add hearts side by side.
    if (IsRecharging()) {
        StopRoutine(m_RechargeTimerRoutine);
        m_RechargeTimerRoutine = {};
    }
    const std::int64_t elapsed = LocalDateTime::SecondsBetween(m_AppQuitTime, LocalDateTime::Now());
    Log::Info("TimeDifference In Sec :" + std::to_string(elapsed) + "s");
    const CatchUp catchUp = CatchUpFor(elapsed, HeartRechargeInterval, m_RechargeRemainTime);
    Log::Info("Heart to add : " + std::to_string(catchUp.credited));
    Log::Info("RemainTime : " + std::to_string(catchUp.firstCountdown));

    // Summed in 64 bits, since a long absence can credit more hearts than 32 bits hold; a negative
    // stored count is taken as 0.
    const std::int64_t hearts = std::max<std::int64_t>(m_HeartAmount, 0) + catchUp.credited;
    if (hearts >= MAX_HEART) {
        m_HeartAmount = MAX_HEART;
        m_RechargeRemainTime = 0;  // no countdown runs
    } else {
        m_HeartAmount = static_cast<std::int32_t>(hearts);
        m_RechargeTimerRoutine = StartRoutine(DoRechargeTimer(catchUp.firstCountdown));
    }
    ShowHeartAmount();
    Log::Info("HeartAmount : " + std::to_string(m_HeartAmount));
}

Routine HeartRechargeManager::DoRechargeTimer(std::int32_t remainTime) {
    Log::Info("DoRechargeTimer");
    m_RechargeRemainTime = remainTime > 0 ? remainTime : HeartRechargeInterval;
    Log::Info("heartRechargeTimer : " + std::to_string(m_RechargeRemainTime) + "s");
    ShowCountdown(m_RechargeRemainTime);

    // From 300 the label steps from 05:00 down to 00:01, and the heart arrives one second after
    // that last reading.
    while (m_RechargeRemainTime > 0) {
        Log::Info("heartRechargeTimer : " + std::to_string(m_RechargeRemainTime) + "s");
        ShowCountdown(m_RechargeRemainTime);
        m_RechargeRemainTime -= 1;
        co_await Seconds(1);
    }

    m_HeartAmount += 1;
    if (noHeartNotice) noHeartNotice->Object().SetActive(false);
    if (m_HeartAmount >= MAX_HEART) {
        m_HeartAmount = MAX_HEART;
        m_RechargeRemainTime = 0;
        ShowCountdown(0);
        Log::Info("HeartAmount reached max amount");
        // With the handle empty IsRecharging() is false, so the next heart spent starts a new
        // countdown.
        m_RechargeTimerRoutine = {};
    } else {
        m_RechargeTimerRoutine = StartRoutine(DoRechargeTimer(HeartRechargeInterval));
    }
    ShowHeartAmount();
    Log::Info("HeartAmount : " + std::to_string(m_HeartAmount));
}

// A countdown stopped from outside (its node hidden) counts as not running.
bool HeartRechargeManager::IsRecharging() const {
    return m_RechargeTimerRoutine && Engine::Current().Routines().IsRunning(m_RechargeTimerRoutine);
}

void HeartRechargeManager::OnClickUseHeart() {
    Log::Info("OnClickUseHeart");
    UseHeart();
}

void HeartRechargeManager::UseHeart(const std::function<void()>& onFinish) {
    if (m_HeartAmount < 1) {
        if (noHeartNotice) {
            noHeartNotice->Object().SetActive(true);
            // Follows the activation, since ShowCountdown() writes the notice only while its
            // object is active.
            ShowCountdown(m_RechargeRemainTime);
        }
        return;
    }
    m_HeartAmount -= 1;
    ShowHeartAmount();
    // A running countdown is left alone: with 120 s to go, spending a heart does not push the next
    // one back to 300.
    if (!IsRecharging()) m_RechargeTimerRoutine = StartRoutine(DoRechargeTimer(HeartRechargeInterval));
    if (onFinish) onFinish();
}

std::string HeartRechargeManager::ToTimeFormat(std::int32_t totalsec) {
    // Minutes are not split into hours: 3725 gives 62:05.
    std::string text = TwoDigits(totalsec / 60);
    text += ':';
    text += TwoDigits(totalsec % 60);
    return text;
}

void HeartRechargeManager::ShowHeartAmount() {
    if (heartAmountLabel) heartAmountLabel->text = std::to_string(m_HeartAmount);
    const bool none = m_HeartAmount < 1;
    if (heartIcon) heartIcon->sprite = Sprite::Named(none ? "heart_empty" : "heart");
    if (playPulse) playPulse->SetQuiet(none);
}

void HeartRechargeManager::ShowCountdown(std::int32_t seconds) {
    const std::string time = ToTimeFormat(seconds);
    if (heartRechargeTimer) heartRechargeTimer->text = time;
    if (noHeartNotice && noHeartNotice->Object().IsActiveSelf())
        noHeartNotice->text = "No hearts left. Next heart in " + time;
}

/*
 * Checks on each frame whether a daily deal is held and repaints the control only when the answer
 * changes, while a routine periodically asks for fresh deals.
 */
#include "services/DailyDealControl.h"

#include "services/GamesService.h"

void DailyDealControl::OnStart() {
    games::PrepareDeals();
    StartRoutine(KeepDealsFresh());
    Show(games::HoldsDeal(games::kDailyBoard));
}

void DailyDealControl::OnFrame() { Show(games::HoldsDeal(games::kDailyBoard)); }

Routine DailyDealControl::KeepDealsFresh() {
    while (true) {
        // The wait comes first because OnStart has already asked for deals.
        co_await Seconds(REFRESH_EVERY);
        games::PrepareDeals();
    }
}

void DailyDealControl::Show(bool held) {
    // The initial -1 equals neither 0 nor 1, so the first call paints.
    if (shown_ == static_cast<int>(held)) return;
    shown_ = held;
    if (button) button->interactable = held;
    const Color resting{0.55f, 0.55f, 0.6f, 0.7f};
    if (face) face->color = held ? Colors::White : resting;
    if (caption) caption->color = held ? Colors::White : resting;
    if (note) {
        note->text = held ? "" : "Daily needs the connection";
        note->Object().SetActive(!held);
    }
}

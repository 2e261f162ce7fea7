#include "app/BestGameRecord.h"

#include "persistence/SaveData.h"

void KeepIfBest(const GameRecorder::Finished& finished) {
    // The game over has stored a beaten best already; a game that only equals it replays to the
    // same score, so its record serves as well.
    if (!finished.ended || finished.score <= 0) return;
    const games::Deal& deal = finished.deal;
    const std::string record = replay::Encode(finished.record);
    if (deal.Daily()) {
        if (finished.score != SaveData::LoadDailyBest(deal.day)) return;
        SaveData::SaveDailyGameRecord(finished.score, record);
    } else {
        if (finished.score != SaveData::HighScore) return;
        SaveData::SaveBestGameRecord(finished.score, record);
        // A game dealt on the device goes without a nonce; an older best's nonce must not stay.
        SaveData::SaveBestGameNonce(finished.score, deal.nonce);
    }
    if (deal.ServerDealt()) games::ActiveBackend().ReportDealtGame(deal, finished.score);
}

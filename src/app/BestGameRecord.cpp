#include "app/BestGameRecord.h"

#include "persistence/SaveData.h"

void KeepIfBest(const GameRecorder::Finished& finished) {
    // The game over has stored a beaten best already; a game that only equals it replays to the
    // same score, so its record serves as well.
    if (!finished.ended || finished.score <= 0 || finished.score != SaveData::HighScore) return;
    SaveData::SaveBestGameRecord(finished.score, replay::Encode(finished.record));
}

#pragma once
// The record of the game that set the best score is kept beside it, so the leaderboard can
// send the game with the score: the service ranks only what it has replayed.
#include "app/GameRecorder.h"

void KeepIfBest(const GameRecorder::Finished& finished);

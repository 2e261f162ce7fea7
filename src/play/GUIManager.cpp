// Placeholder bodies until the clock lands.
#include "play/GUIManager.h"

void GUIManager::OnCreate() {}
void GUIManager::OnFrame() {}
void GUIManager::OnFocusChanged(bool) {}
void GUIManager::InitGame() {}
void GUIManager::SetClearCount(float) {}
void GUIManager::SetScore(int value) { score = value; }
void GUIManager::SetMoveCounter(int value) { moveCounter = value; }
void GUIManager::pauseTimer() {}
void GUIManager::resumeTimer() {}
void GUIManager::endTimer() {}
void GUIManager::GameOver() {}
void GUIManager::SetRemainMilliSecond(int) {}
std::int32_t GUIManager::ClockReading() const { return 0; }
Routine GUIManager::WaitForShifting() { co_return; }

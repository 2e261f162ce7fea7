// Placeholder bodies until the sounds land.
#include "shell/SFXManager.h"

void SFXManager::OnStart() {}
void SFXManager::PlaySFX(Clip) {}

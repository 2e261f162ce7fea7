#pragma once
class Scene;

// The Menu: title, hearts and the play control that spends one, switches, the item count,
// more apps, exit and the leaderboard control.
void BuildMenuScene(Scene& scene);

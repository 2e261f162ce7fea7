#pragma once
// The game's class-wide state as it is when the program starts. A process that plays more
// than one run of the game (tests, benchmarks) starts each run from here, as a phone would
// after the app was closed.
void ResetRunState();

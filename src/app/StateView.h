#pragma once
// The game's state as one line of JSON, read-only, for checks from outside the program (the
// web page offers it to its browser tests). It holds the scene, the play state and popup
// flags, the clock, score and moves, the hearts and shuffles, the switches, the best score
// and the board's kinds. It also says where things lie on the engine's screen (y up): the
// shown buttons by name, and a swap that would make a line. Reading it creates nothing: a
// manager the scene lacks reads as null.
#include <string>

class Engine;

std::string StateViewJson(Engine& engine);

#pragma once
// The game time a frame stands for on a real clock. A frame held up (a dragged window, a
// debugger, a tab coming back, a slow phone) counts as kLongestFrame at most, so the game
// does not leap ahead: a cascade or the clock moves on as if that one frame were short.
#include <algorithm>

constexpr double kLongestFrame = 0.25;  // seconds

inline double GameSecondsOfFrame(double elapsedSeconds) { return std::clamp(elapsedSeconds, 0.0, kLongestFrame); }

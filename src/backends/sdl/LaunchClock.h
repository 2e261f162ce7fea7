#pragma once
// How long after its launch the process is, for the line the desktop writes when its first
// frame is on screen (scripts/measure-desktop reads it).
#include <string>

namespace launch_clock {
// Seconds since the kernel started this process (from /proc, to its 10 ms tick); negative
// where that cannot be read.
double SecondsSinceStart();
// The wall clock in seconds since 1970, to the microsecond, as text.
std::string UnixTimeNow();
}  // namespace launch_clock

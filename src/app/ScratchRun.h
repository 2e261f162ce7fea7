#pragma once
// A run that keeps nothing and reaches nothing of the caller's: the game's class-wide state as
// at program start, an in-memory store and the local stand-ins of the services, quiet below
// errors. A replay plays in one, and so do tests that play a game of their own.
#include "engine/RunContext.h"

class ScratchRun {
public:
    ScratchRun();
    ScratchRun(const ScratchRun&) = delete;
    ScratchRun& operator=(const ScratchRun&) = delete;

private:
    RunContext run_;
};

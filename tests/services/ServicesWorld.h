#pragma once
// The real scenes (ShellTestWorld) with the run's ad and games-services state started afresh,
// and helpers to watch the way out of a game: AfterAd starts a fade-out whose first step
// darkens the fader by one step at once, so the fader counts AfterAd calls in a frame.
#include <cmath>
#include <memory>

#include "scenes/ShellTestWorld.h"
#include "services/MyAD.h"

class ServicesWorld : public ShellTestWorld {
public:
    ServicesWorld() { MyAD::ForgetRun(); }
    ~ServicesWorld() { MyAD::ForgetRun(); }

    // Fade-out steps taken since the fader was last clear: the AfterAd calls of this moment.
    int FadeSteps() { return static_cast<int>(std::lround(FaderAlpha() / 0.04f)); }

    // Runs frames until AfterAd has run (the fader darkens); returns how many ran in that frame.
    int AwaitAfterAd(double maxSeconds) {
        backend.RunUntil([&] { return FadeSteps() > 0; }, maxSeconds);
        return FadeSteps();
    }
};

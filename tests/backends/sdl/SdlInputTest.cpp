// Touches on the desktop back end: one finger drives the pointer, and a touch cut off (the
// app switched away, the system cancelled it) never blocks the next one.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "backends/sdl/SdlInput.h"

namespace {
const PointerMapping kMapping{{100, 100}, {100, 100}};

SDL_Event FingerEvent(Uint32 type, long long finger) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = finger;
    e.tfinger.x = 0.5f;
    e.tfinger.y = 0.5f;
    return e;
}

SDL_Event Window(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

bool IsPointerDown(const std::optional<InputEvent>& event) {
    return event && event->type == InputEvent::Type::PointerDown;
}
}  // namespace

TEST(SdlInput, ATouchCutOffByFocusLossOrACancelDoesNotBlockTheNext) {
    // SDL keeps its touch devices with the video subsystem; these events pass none of them.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    struct Case {
        const char* what;
        SDL_Event between;
    };
    SDL_Event nothing{};
    nothing.type = SDL_USEREVENT;
    SDL_Event background{};
    background.type = SDL_APP_WILLENTERBACKGROUND;
    for (const Case& c : {Case{"focus lost", Window(SDL_WINDOWEVENT_FOCUS_LOST)}, Case{"app in the background", background},
                          Case{"cancelled (the device no longer lists it)", nothing}}) {
        SdlInput input;
        ASSERT_TRUE(IsPointerDown(input.Translate(FingerEvent(SDL_FINGERDOWN, 3), kMapping)));
        input.Translate(c.between, kMapping);  // the finger's up never comes
        EXPECT_TRUE(IsPointerDown(input.Translate(FingerEvent(SDL_FINGERDOWN, 4), kMapping))) << c.what;
        EXPECT_FALSE(input.Translate(FingerEvent(SDL_FINGERUP, 3), kMapping)) << "the old finger's late up is not ours";
        EXPECT_TRUE(input.Translate(FingerEvent(SDL_FINGERUP, 4), kMapping)) << c.what;
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

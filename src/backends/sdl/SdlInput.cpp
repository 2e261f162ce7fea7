/*
 * Turns one SDL event at a time into at most one engine event, so that mouse, touch, keys and
 * window changes arrive as pointer, key, focus and quit events. The state kept between calls is
 * finger_: a finger's down sets it, and motion and up count only while they come from that same
 * finger. Positions go through the mapping the caller passes, which must therefore fit the window
 * as it is when the event is translated.
 */
#include "backends/sdl/SdlInput.h"

#include <SDL.h>

// Both the device and the finger must match, and with no finger followed the answer is false, so
// stray motions and ups are dropped.
bool SdlInput::Follows(const SDL_Event& e) const {
    return finger_ && finger_->touch == static_cast<long long>(e.tfinger.touchId) &&
           finger_->id == static_cast<long long>(e.tfinger.fingerId);
}

bool SdlInput::StillDown(const Finger& finger) {
    // A touch the system cancelled (a gesture taken by the system, a device reset) may end
    // without its up: if the device no longer lists the finger, a new touch takes over.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return true;  // no touch devices to ask (SDL keeps them with video)
    auto touch = static_cast<SDL_TouchID>(finger.touch);
    // SDL counts 0 fingers for a device it no longer knows, so a finger on a removed device reads
    // as lifted.
    for (int i = 0, n = SDL_GetNumTouchFingers(touch); i < n; ++i)
        if (const SDL_Finger* f = SDL_GetTouchFinger(touch, i); f && static_cast<long long>(f->id) == finger.id) return true;
    return false;
}

std::optional<InputEvent> SdlInput::Translate(const SDL_Event& e, const PointerMapping& m) {
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return std::nullopt;
            return e.type == SDL_MOUSEBUTTONDOWN
                       ? InputEvent::PointerDown(m.FromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y)))
                       : InputEvent::PointerUp(m.FromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return std::nullopt;
            // Moves are passed on whether or not a button is held.
            return InputEvent::PointerMove(m.FromWindow(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
        case SDL_FINGERDOWN:
            // A second finger is refused while the first is down; its motion and up then fail
            // Follows too, so its whole touch is ignored.
            if (finger_ && StillDown(*finger_)) return std::nullopt;
            finger_ = Finger{static_cast<long long>(e.tfinger.touchId), static_cast<long long>(e.tfinger.fingerId)};
            return InputEvent::PointerDown(m.FromFraction(e.tfinger.x, e.tfinger.y));
        case SDL_FINGERMOTION:
            if (!Follows(e)) return std::nullopt;
            return InputEvent::PointerMove(m.FromFraction(e.tfinger.x, e.tfinger.y));
        case SDL_FINGERUP:
            if (!Follows(e)) return std::nullopt;
            // Letting go here means the next finger down is taken without asking the device.
            finger_.reset();
            return InputEvent::PointerUp(m.FromFraction(e.tfinger.x, e.tfinger.y));
        // Keys count on release, so a held key that repeats its down still gives one event.
        case SDL_KEYUP:
            switch (e.key.keysym.sym) {
                case SDLK_ESCAPE:
                case SDLK_AC_BACK: return InputEvent::KeyUp(Key::Escape);
                case SDLK_BACKSPACE: return InputEvent::KeyUp(Key::Backspace);
                default: return std::nullopt;
            }
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED: return InputEvent::Focus(true);
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // The followed finger's up goes to whoever has the focus now, never to us.
                    finger_.reset();
                    return InputEvent::Focus(false);
                case SDL_WINDOWEVENT_CLOSE: return InputEvent::QuitRequest();
                default: return std::nullopt;
            }
        case SDL_APP_WILLENTERBACKGROUND: finger_.reset(); return InputEvent::Focus(false);
        case SDL_APP_DIDENTERFOREGROUND: return InputEvent::Focus(true);
        case SDL_QUIT:
        case SDL_APP_TERMINATING: return InputEvent::QuitRequest();
        default: return std::nullopt;
    }
}

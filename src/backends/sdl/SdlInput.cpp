#include "backends/sdl/SdlInput.h"

#include <SDL.h>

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
            return InputEvent::PointerMove(m.FromWindow(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
        case SDL_FINGERDOWN:
            if (finger_) return std::nullopt;
            finger_ = static_cast<long long>(e.tfinger.fingerId);
            return InputEvent::PointerDown(m.FromFraction(e.tfinger.x, e.tfinger.y));
        case SDL_FINGERMOTION:
            if (finger_ != static_cast<long long>(e.tfinger.fingerId)) return std::nullopt;
            return InputEvent::PointerMove(m.FromFraction(e.tfinger.x, e.tfinger.y));
        case SDL_FINGERUP:
            if (finger_ != static_cast<long long>(e.tfinger.fingerId)) return std::nullopt;
            finger_.reset();
            return InputEvent::PointerUp(m.FromFraction(e.tfinger.x, e.tfinger.y));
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
                case SDL_WINDOWEVENT_FOCUS_LOST: return InputEvent::Focus(false);
                case SDL_WINDOWEVENT_CLOSE: return InputEvent::QuitRequest();
                default: return std::nullopt;
            }
        case SDL_APP_WILLENTERBACKGROUND: return InputEvent::Focus(false);
        case SDL_APP_DIDENTERFOREGROUND: return InputEvent::Focus(true);
        case SDL_QUIT:
        case SDL_APP_TERMINATING: return InputEvent::QuitRequest();
        default: return std::nullopt;
    }
}

// The least a desktop frame loop can cost on this machine: an SDL window on the software
// renderer that, 30 times a second, takes its events, paints a 175 x 71 rectangle that
// changes every frame (about the pulsing play button's size at 540 x 960) and puts just that
// rectangle on screen, then sleeps until the next frame or input. No game, no sound, no
// drawing of anything else. scripts/measure-desktop --floor measures it the way it measures
// the game, so the game's own share of its idle CPU can be told from the platform's.
#include <SDL.h>

#include <cstdio>

int main() {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "match3-desktop-floor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("Desktop floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 540, 960, 0);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    if (!renderer) {
        std::fprintf(stderr, "match3-desktop-floor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    std::fprintf(stderr, "match3-desktop-floor: running\n");
    const Uint64 period = SDL_GetPerformanceFrequency() / 30;
    for (Uint32 frame = 0;; ++frame) {
        const Uint64 start = SDL_GetPerformanceCounter();
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (event.type == SDL_QUIT) return 0;
        SDL_Rect changed{182, 500, 175, 71};
        SDL_SetRenderDrawColor(renderer, static_cast<Uint8>(frame * 7), 90, 160, 255);
        SDL_RenderFillRect(renderer, &changed);
        SDL_RenderFlush(renderer);
        SDL_UpdateWindowSurfaceRects(window, &changed, 1);
        const Uint64 spent = SDL_GetPerformanceCounter() - start;
        if (spent < period) SDL_WaitEventTimeout(nullptr, static_cast<int>((period - spent) * 1000 / SDL_GetPerformanceFrequency()));
    }
}

#pragma once
// The application shell of a scene. This part holds what the board, the clock, the item popup
// and the scene flow share: the play state, the game-over and popup flags (class-wide, so they
// outlive scene changes), the open popup's close callback and the shuffle item's node.
#include <functional>

#include "common/qvfSingleton.h"
#include "engine/SceneObject.h"

class GameManager : public qvfSingleton<GameManager> {
public:
    static constexpr int PLAY_STATE = 1;
    static constexpr int PAUSE_STATE = 2;
    static constexpr int WAIT_STATE = 3;
    static constexpr int SHOP_STATE = 4;

    // A parameterless callback bound to one object and one of its methods; it does nothing
    // once that object is gone.
    class FuncHide {
    public:
        FuncHide() = default;
        template <class Owner>
        FuncHide(Owner* owner, void (Owner::*method)()) : target_(owner), call_([owner, method] { (owner->*method)(); }) {}
        explicit operator bool() const { return call_ && target_; }
        void operator()() const {
            if (*this) call_();
        }

    private:
        Ref<Component> target_;
        std::function<void()> call_;
    };

    int iPlayState = WAIT_STATE;
    static inline bool gameOver = false;
    static inline bool bPopup = false;
    FuncHide funcHidePopup;
    Ref<SceneObject> mixItemManager;

    void OnCreate() override { bPopup = false; }

    // Hooks the item popup calls when it opens and closes; they have no effect.
    void PausePartices() {}
    void PlayPartices() {}
};

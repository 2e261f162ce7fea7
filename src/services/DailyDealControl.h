#pragma once
// The Menu's "Daily" control: it plays the day's deal, which only the leaderboard service can
// deal, so it rests (dimmed, saying it needs the connection) while no deal of the day is held.
// While the Menu is up it keeps the deals fresh, so that neither Play nor Daily ever waits
// for the service.
#include "engine/Component.h"
#include "engine/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiImage.h"

class DailyDealControl : public Clonable<DailyDealControl> {
public:
    // Seconds between looks at the deals: well inside a nonce's life.
    static constexpr double REFRESH_EVERY = 30;

    Ref<Button> button;
    Ref<UiImage> face;
    Ref<TextLabel> caption;
    Ref<TextLabel> note;  // under the control: why it rests

    void OnStart() override;
    void OnFrame() override;

private:
    Routine KeepDealsFresh();
    void Show(bool held);
    int shown_ = -1;  // what the control shows: -1 nothing yet, 0 resting, 1 ready
};

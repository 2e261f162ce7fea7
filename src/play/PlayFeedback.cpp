/*
 * Shows short texts that rise and fade over the play field, and a countdown warning near the end
 * of the clock. Credited starts the texts through Launch, which takes a free slot of floats_ or
 * makes a new one, and OnFrame moves each text and frees its slot when its time is up. A slot is
 * in flight while startedAt is not negative. OnFrame also hands the remaining time to ShowWarning,
 * which paints the warning and plays the tick.
 */
#include "play/PlayFeedback.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "engine/Engine.h"
#include "engine/ui/LayoutRect.h"
#include "play/GUIManager.h"
#include "shell/GameManager.h"
#include "shell/SFXManager.h"

namespace {
constexpr Color kPoints{1.0f, 0.95f, 0.55f, 1};
constexpr Color kCombo{1.0f, 0.6f, 0.25f, 1};
constexpr Color kBonus{0.55f, 1.0f, 0.6f, 1};
// Only its red, green and blue are used; the bar's frame keeps its own alpha.
constexpr Color kWarning{1.0f, 0.35f, 0.3f, 1};

// Tenths of a second, as "+0.3 s".
std::string SecondsText(std::int32_t milliseconds) {
    // Rounds to the nearest tenth: 250 ms gives 3 and "+0.3 s", 1249 ms gives 12 and "+1.2 s".
    const int tenths = (milliseconds + 50) / 100;
    return "+" + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}
}  // namespace

// Gives -1 when there is no layer to put the text on. The slot is returned as an index because a
// later push_back may move the floats and leave a pointer dangling.
int PlayFeedback::Launch(Vec3 at, const std::string& text, float fontSize, Color colour, float rise, int reuse) {
    SceneObject* parent = layer.Get();
    if (!parent) return -1;
    // A finished text is used again; the layer keeps as many as are ever in flight at once.
    Float* slot = reuse >= 0 && reuse < static_cast<int>(floats_.size()) ? &floats_[static_cast<std::size_t>(reuse)] : nullptr;
    // Takes the first free slot, unless the caller's own slot was already chosen above.
    for (Float& f : floats_)
        if (!slot && f.startedAt < 0 && f.object) slot = &f;
    if (!slot) {
        SceneObject& object = parent->GetScene().CreateObject("FeedbackText", parent);
        object.Add<LayoutRect>().size = {600, fontSize * 1.3f};
        floats_.push_back({&object, &object.Add<TextLabel>()});
        slot = &floats_.back();
    }
    SceneObject& object = *slot->object;
    TextLabel* label = slot->label;
    label->text = text;
    label->fontSize = fontSize;
    // Sets the alpha back to full as well, which the last flight of a used text had faded.
    label->color = colour;
    object.localPosition = at;
    object.SetActive(true);
    slot->from = at;
    slot->startedAt = Time::Now();
    slot->rise = rise;
    return static_cast<int>(slot - floats_.data());
}

// Without an anchor or a layer the offset is zero, which is the layer's origin.
Vec3 PlayFeedback::OnLayer(const Ref<SceneObject>& anchor) const {
    const SceneObject* at = anchor.Get();
    const SceneObject* on = layer.Get();
    if (!at || !on) return {};
    return at->WorldPosition() - on->WorldPosition();
}

void PlayFeedback::Credited(Vec2 world, int points, int combo, std::int32_t bonusMilliseconds) {
    Engine& engine = Engine::Current();
    if (!engine.framesSeen) return;
    Vec2 canvas = engine.ScreenToCanvas(engine.WorldToScreen(world));
    if (points > 0) Launch({canvas.x, canvas.y, 0}, "+" + std::to_string(points), 52, kPoints, RISE_DISTANCE);
    // Several columns can credit the same combo, and its text is shown once for each new value. A
    // credit below 2 resets this, so the next chain's x2 is shown again.
    if (combo >= 2 && combo != comboShown_) {
        comboShown_ = combo;
        Launch(OnLayer(comboAnchor), "Combo x" + std::to_string(combo), 72, kCombo, RISE_DISTANCE * 0.5f);
    }
    if (combo < 2) comboShown_ = 0;
    if (bonusMilliseconds > 0) {
        // The columns of one pass credit within moments of each other: they add up to one text.
        const double now = Time::Now();
        // A credit of 300 ms followed within 0.8 seconds by one of 400 ms reads "+0.3 s" and then
        // "+0.7 s". Each credit restarts the 0.8 seconds.
        bonusShown_ = bonusSince_ >= 0 && now - bonusSince_ < RISE_SECONDS ? bonusShown_ + bonusMilliseconds : bonusMilliseconds;
        // While its text is still up it is counted on in place.
        const bool counting = bonusSince_ >= 0 && now - bonusSince_ < RISE_SECONDS && bonusSlot_ >= 0 &&
                              floats_[static_cast<std::size_t>(bonusSlot_)].startedAt >= 0;
        bonusSince_ = now;
        // Reusing the slot starts its rise again from the anchor with the new sum, so two bonus
        // texts do not overlap.
        bonusSlot_ = Launch(OnLayer(bonusAnchor), SecondsText(bonusShown_), 44, kBonus, RISE_DISTANCE * 0.4f, counting ? bonusSlot_ : -1);
    }
}

void PlayFeedback::ShowWarning(std::int32_t remain, bool playing) {
    const bool warn = playing && remain > 0 && remain <= WARNING_MILLISECONDS;
    // Rounds up, so the count reads 10 from 10000 down to 9001 ms, 9 from 9000 ms, and 1 until the
    // clock is out.
    const int seconds = warn ? (remain + 999) / 1000 : -1;
    if (Engine::Current().framesSeen) PaintWarning(remain, seconds);
    // Heard each second whether or not anyone looks.
    if (warn && seconds != secondShown_ && secondShown_ >= 0) SFXManager::Instance()->PlaySFX(Clip::Tick);
    // Becomes -1 whenever there is no warning, so the first number of a warning is shown without a
    // tick and the ticks start with the next one.
    secondShown_ = seconds;
}

void PlayFeedback::PaintWarning(std::int32_t remain, int seconds) {
    const bool warn = seconds >= 0;
    if (UiImage* frame = barFrame.Get()) {
        // The frame's own colour must be read before the first tint, or the red would be taken for
        // it and never go away.
        if (!frameColourKnown_) {
            frameColour_ = frame->color;
            frameColourKnown_ = true;
        }
        if (!warn) {
            frame->color = frameColour_;
        } else {
            // Twice a second the frame flushes red and fades back.
            float beat = 0.5f + 0.5f * std::cos(2 * std::numbers::pi_v<float> * static_cast<float>(remain % 500) / 500.0f);
            // Blends from the frame's own colour to the warning's: at 9500 ms beat is 1 and the
            // frame is fully red, at 9250 ms it is 0.
            frame->color = {frameColour_.r + (kWarning.r - frameColour_.r) * beat, frameColour_.g + (kWarning.g - frameColour_.g) * beat,
                            frameColour_.b + (kWarning.b - frameColour_.b) * beat, frameColour_.a};
        }
    }
    TextLabel* text = warningText.Get();
    if (!text) return;
    if (!warn) {
        if (text->Object().IsActiveSelf()) text->Object().SetActive(false);
        return;
    }
    if (!text->Object().IsActiveSelf()) text->Object().SetActive(true);
    text->text = std::to_string(seconds);
    // Each number starts about a quarter larger and shrinks to its plain size: 1.125 at 9500 ms, 1
    // at 9000 ms.
    const float swell = 1 + 0.25f * static_cast<float>(remain % 1000) / 1000.0f;
    text->Object().localScale = {swell, swell, 1};
}

void PlayFeedback::OnFrame() {
    const double now = Time::Now();
    for (Float& f : floats_) {
        if (f.startedAt < 0 || !f.object) continue;
        float t = static_cast<float>((now - f.startedAt) / RISE_SECONDS);
        if (t >= 1) {
            f.startedAt = -1;
            f.object->SetActive(false);
            continue;
        }
        // Fast at first and slowing towards the top: halfway through its time a text has made
        // three quarters of its rise, 82.5 of 110 units.
        f.object->localPosition = {f.from.x, f.from.y + f.rise * (1 - (1 - t) * (1 - t)), 0};
        // Opaque for the first 60% of the flight, then fading evenly: at t = 0.8 the alpha is 0.5.
        f.label->color.a = t < 0.6f ? 1 : (1 - t) / 0.4f;
    }
    GUIManager* gui = GUIManager::Instance();
    const bool playing = GameManager::Instance()->iPlayState == GameManager::PLAY_STATE;
    // Called every frame, also outside play, because this call is what hides the number and
    // restores the frame's colour. Without a GUIManager the 0 means no warning.
    ShowWarning(gui ? gui->RemainMilliSecond() : 0, playing);
}

// Sound effects: one audio source per clip on the manager's node, played while the stored
// sound switch is "ON".
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backends/headless/HeadlessBackend.h"
#include "engine/ClassWide.h"
#include "engine/Scene.h"
#include "engine/prefs/PreferenceStore.h"
#include "persistence/SaveData.h"
#include "shell/SFXManager.h"

namespace {
const char* const kClipNames[] = {"select", "swap", "clear", "use_item", "button", "buy_successed", "fail", "success"};

// A scene whose sound node carries the first `sources` clips, and a stored sound switch.
struct SoundScene {
    explicit SoundScene(int sources, const char* storedSwitch = nullptr)
        : previousStore(Preferences::Install(PreferenceStore::InMemory())) {
        SaveData::SFXOnOff = "ON";
        if (storedSwitch) {
            SaveData::SFXOnOff = storedSwitch;
            SaveData::SaveOption();
            SaveData::SFXOnOff = "ON";  // the store is what counts
        }
        backend.engine().Scenes().Register("Sounds", [sources](Scene& scene) {
            SceneObject& node = scene.CreateObject("SFXManager");
            node.Add<SFXManager>();
            for (int i = 0; i < sources; ++i) node.Add<AudioSource>().clip = AudioClip::Named(kClipNames[i]);
        });
        backend.engine().Scenes().LoadNow("Sounds");
        backend.Frame();
    }
    ~SoundScene() {
        backend.engine().Scenes().Unload();
        Preferences::Install(std::move(previousStore));
        ClassWide::ResetAll();  // the switch the scene loaded stays behind otherwise
    }
    std::vector<std::string> Played() const {
        std::vector<std::string> names;
        for (auto& p : backend.audio.played) names.push_back(p.clip);
        return names;
    }
    HeadlessBackend backend;
    std::unique_ptr<PreferenceStore> previousStore;
};
}  // namespace

TEST(SFXManager, EachClipPlaysItsOwnSourceWhileTheSwitchIsOn) {
    SoundScene scene(8);
    for (int clip = 0; clip < 8; ++clip) SFXManager::Instance()->PlaySFX(static_cast<Clip>(clip));
    EXPECT_EQ(scene.Played(), std::vector<std::string>(std::begin(kClipNames), std::end(kClipNames)));
}

TEST(SFXManager, AnyStoredSwitchOtherThanOnIsSilent) {
    for (const char* stored : {"OFF", "on", "", "YES"}) {
        SoundScene scene(8, stored);
        SFXManager::Instance()->PlaySFX(Clip::Button);
        SFXManager::Instance()->PlaySFX(Clip::Clear);
        EXPECT_TRUE(scene.Played().empty()) << '"' << stored << '"';
        EXPECT_EQ(SaveData::SFXOnOff, stored);
    }
}

TEST(SFXManager, AClipWithoutASourceIsSkippedQuietly) {
    SoundScene scene(3);
    EXPECT_NO_THROW(SFXManager::Instance()->PlaySFX(Clip::Button));
    EXPECT_NO_THROW(SFXManager::Instance()->PlaySFX(Clip::Success));
    SFXManager::Instance()->PlaySFX(Clip::Clear);
    EXPECT_EQ(scene.Played(), std::vector<std::string>{"clear"});

    // A scene without a sound node: the manager made on demand has no sources at all.
    scene.backend.engine().Scenes().Register("Silent", [](Scene&) {});
    scene.backend.engine().Scenes().LoadNow("Silent");
    scene.backend.Frame();
    EXPECT_NO_THROW(SFXManager::Instance()->PlaySFX(Clip::Select));
    EXPECT_EQ(scene.Played().size(), 1u);
}

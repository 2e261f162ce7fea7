// The prefs command over any words (one per input line), against a store in a scratch folder
// that starts each run with the same few rows. XDG_DATA_HOME and HOME point into the scratch
// folder and any --data-dir operand is moved under it, so no real folder is ever touched. The
// exit status is one of the three documented, and a refused command changes nothing.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "StoreRows.h"
#include "app/PrefsCommand.h"
#include "engine/prefs/PreferenceStore.h"
#include "persistence/zWrenDataPackString.h"

namespace {

std::vector<std::string> Words(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> words(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') words.emplace_back();
        else words.back() += static_cast<char>(data[i]);
    }
    if (size == 0) words.clear();
    return words;
}

// The rows every run starts from: a number, a good data pack, a pack that is not Base64, plain
// text and text with the characters the listing escapes.
std::map<std::string, PreferenceStore::Value> SeedStore(const std::filesystem::path& folder) {
    auto store = PreferenceStore::OpenFolder(folder);
    store->SetInt("HeartAmount", 3);
    zWrenDataPackString pack;
    pack.Add("HighScore", std::int32_t{1234});
    pack.Add("name", "Zoë");
    pack.Add("on", true);
    zWrenDataPackString::PrefsSetStringUTF8(*store, "HiScoreData", pack.EncodeDataPackString());
    store->SetString("Broken", "not base64!");
    store->SetString("QV_Option", "on");
    store->SetString("tabs", "a\tb\\c\nd");
    store->Flush();
    return store->All();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::QuietProcess();
    const std::filesystem::path& scratch = fuzzsupport::ScratchFolder();
    for (const auto& entry : std::filesystem::directory_iterator(scratch)) std::filesystem::remove_all(entry.path());
    const std::filesystem::path home = scratch / "home";
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("HOME", home.c_str(), 1);
    const std::filesystem::path folder = home / "data" / "match3";
    std::filesystem::create_directories(folder);
    const auto seeded = SeedStore(folder);

    std::vector<std::string> args = Words(data, size);
    bool elsewhere = false;
    if (args.size() >= 2 && args[0] == "--data-dir" && !args[1].empty()) {
        args[1] = (scratch / "other").string();
        elsewhere = true;
    }

    std::ostringstream out, err;
    const int status = RunPrefsCommand(args, out, err);
    FUZZ_CHECK(status == 0 || status == 1 || status == 2);
    if (status != 0) {
        FUZZ_CHECK(!err.str().empty());
        FUZZ_CHECK(PreferenceStore::OpenFolder(folder)->All() == seeded);
        if (elsewhere && std::filesystem::exists(scratch / "other" / "prefs.db"))
            FUZZ_CHECK(PreferenceStore::OpenFolder(scratch / "other")->All().empty());
    }
    return 0;
}

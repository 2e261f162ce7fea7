/*
 * Turns a sprite name into the function that paints it, and paints the backdrop. ArtFor tries the
 * whole name in a fixed table, then hands it to ByWords, which splits it into lower-case words and
 * tests them in order, the first match winning. Many names satisfy several tests, so moving one
 * can change the picture of names that already work. IsSolidArt goes through the same lookup, so
 * it cannot disagree with what ArtFor would paint. The only lasting state is the table, built on
 * first use and not changed afterwards.
 */
#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "backends/shared/Art.h"

namespace {
using art::Icon;

std::set<std::string> Words(const std::string& name) {
    std::string lower;
    for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::set<std::string> words;
    std::string word;
    // The added space ends the last word, which would otherwise never be inserted. Digits are part
    // of a word: "tile_3" gives "tile" and "3", but "tile3" stays one word and matches neither.
    for (char c : lower + ' ') {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            word += c;
        } else if (!word.empty()) {
            words.insert(word);
            word.clear();
        }
    }
    return words;
}

bool Any(const std::set<std::string>& words, std::initializer_list<const char*> wanted) {
    return std::any_of(wanted.begin(), wanted.end(), [&](const char* w) { return words.contains(w); });
}

// The icon a name asks for, by its words.
Icon IconOf(const std::set<std::string>& w) {
    // First: a control that closes says so, whatever it closes ("house_ad_close").
    if (Any(w, {"close", "cancel", "skip", "dismiss"})) return Icon::Close;
    // Words match whole, so "replay" does not count as "play"; "play_again" fits both this list
    // and the next, and is a replay only because this test comes first.
    if (Any(w, {"replay", "retry", "restart", "again"})) return Icon::Replay;
    if (Any(w, {"play", "start"})) return Icon::Play;
    if (Any(w, {"menu", "home"})) return Icon::Home;
    if (Any(w, {"music", "bgm"})) return Icon::Music;
    if (Any(w, {"sound", "sfx", "audio"})) return Icon::Sound;
    if (Any(w, {"shuffle", "mix", "reshuffle"})) return Icon::Shuffle;
    if (Any(w, {"leaderboard", "ranking", "rank", "trophy"})) return Icon::Leaderboard;
    if (Any(w, {"ad", "ads", "watch", "video", "reward"})) return Icon::WatchAd;
    if (Any(w, {"more", "apps"})) return Icon::MoreApps;
    if (Any(w, {"plus", "add", "get", "buy"})) return Icon::Plus;
    if (Any(w, {"exit", "quit"})) return Icon::Exit;
    return Icon::None;
}

bool IsOff(const std::set<std::string>& w) { return Any(w, {"off", "disabled", "mute", "muted"}); }

const std::map<std::string, Painter>& ExactEntries() {
    static const std::map<std::string, Painter> entries = [] {
        std::map<std::string, Painter> e;
        // k is captured by value because the painters outlive the loop.
        for (int k = 0; k < art::kTileKinds; ++k) e["tile_" + std::to_string(k)] = [k](Picture& p) { art::Tile(p, k); };
        e["effect"] = art::Highlight;
        e["timer_marker"] = art::TimerMarker;
        e["timer_bar"] = art::TimerFill;
        e["timer_bar_back"] = art::TimerTrack;
        e["timer_bar_overlay"] = art::TimerOverlay;
        e["board_panel"] = art::BoardPanel;
        e["heart"] = [](Picture& p) { art::Heart(p, true); };
        e["heart_empty"] = [](Picture& p) { art::Heart(p, false); };
        e["panel"] = art::Panel;
        e["title"] = art::TitleRibbon;
        e["logo_lite"] = [](Picture& p) { art::Logo(p, false); };
        e["logo_r"] = [](Picture& p) { art::Logo(p, true); };
        e["banner"] = art::Banner;
        return e;
    }();
    return entries;
}

Painter ByWords(const std::string& name, bool captioned) {
    auto w = Words(name);
    bool off = IsOff(w);
    Icon icon = IconOf(w);
    if (w.contains("tile") || w.contains("gem")) {
        // A number outside the kinds, as in "tile_9", finds nothing here and falls through to the
        // tests below.
        for (int k = 0; k < art::kTileKinds; ++k)
            if (w.contains(std::to_string(k))) return [k](Picture& p) { art::Tile(p, k); };
    }
    if (w.contains("timer") || (w.contains("bar") && !w.contains("banner"))) {
        if (Any(w, {"marker", "center", "centre", "target"})) return art::TimerMarker;
        // The frame sits behind the bar; the effect and overlay lie over it.
        if (Any(w, {"back", "bg", "background", "track", "empty", "frame", "border"})) return art::TimerTrack;
        if (Any(w, {"overlay", "effect", "glass", "shine"})) return art::TimerOverlay;
        return art::TimerFill;
    }
    if (Any(w, {"effect", "highlight", "sparkle", "glow"})) return art::Highlight;
    if (w.contains("marker")) return art::TimerMarker;
    if (w.contains("heart") || w.contains("life") || w.contains("lives")) {
        bool full = !off && !Any(w, {"empty", "grey", "gray", "lost", "used", "none", "dark"});
        return [full](Picture& p) { art::Heart(p, full); };
    }
    if (w.contains("logo")) {
        bool second = Any(w, {"r", "2", "second"});
        return [second](Picture& p) { art::Logo(p, second); };
    }
    if (w.contains("title")) return art::TitleRibbon;
    if (w.contains("banner")) return art::Banner;
    if (w.contains("board") && !w.contains("leaderboard")) return art::BoardPanel;
    if (w.contains("icon")) return [icon, off](Picture& p) { art::IconOnly(p, icon, off); };
    const bool button = Any(w, {"button", "btn"});
    // A layer or a panel is one whatever it belongs to ("leaderboard_panel" is no podium).
    // A dimming layer covers its whole rectangle evenly; its colour says how dark.
    if (!button && Any(w, {"shade", "dim", "fader", "backdrop", "curtain"})) return art::Solid;
    if (!button && Any(w, {"panel", "popup", "dialog", "window", "card"})) return art::Panel;
    // An icon word is enough without "button": "music_off" becomes a button face with Icon::Music
    // and off set.
    if (button || icon != Icon::None) return [icon, off, captioned](Picture& p) { art::ButtonFace(p, icon, off, captioned); };
    // Becomes an empty Painter, which ArtFor tests as false before falling back to the plain
    // panel.
    return nullptr;
}
}  // namespace

// The table is matched by exact case, so "Heart" misses "heart" there and is found by its words
// instead. captioned matters only to the button faces ByWords returns.
ArtEntry ArtFor(const std::string& spriteName, bool captioned) {
    const auto& exact = ExactEntries();
    if (auto it = exact.find(spriteName); it != exact.end()) return {it->second, true};
    if (Painter byWords = ByWords(spriteName, captioned)) return {byWords, true};
    return {art::PlainPanel, false};
}

bool IsSolidArt(const std::string& spriteName) {
    ArtEntry art = ArtFor(spriteName);
    // target() gives a pointer only when the Painter holds a plain function pointer. ByWords must
    // therefore return art::Solid itself; wrapped in a lambda it would no longer be recognised
    // here.
    auto* painter = art.paint.target<void (*)(Picture&)>();
    return painter && *painter == &art::Solid;
}

// Night-blue to violet with a few soft lights, like a sweet shop after dark.
void PaintBackdrop(Picture& p) {
    Vec2 h = p.HalfSize();
    // A hugely negative distance puts every point deep inside the shape, so the gradient reaches
    // the corners, as a picture uploaded as opaque needs.
    p.Fill([](Vec2) { return -1e9f; }, Vertical(Rgba::Hex(0x3A1F78), Rgba::Hex(0x14305F), h.y, -h.y));
    struct Light {
        float x, y, r, a;
    };
    // x and y are fractions of the half size from the centre, r a fraction of the shorter half
    // side, a the glow's alpha.
    const Light lights[] = {{-0.7f, 0.8f, 0.35f, 0.10f}, {0.6f, 0.55f, 0.5f, 0.08f}, {-0.5f, -0.2f, 0.45f, 0.06f},
                            {0.75f, -0.7f, 0.4f, 0.08f}, {-0.1f, 0.2f, 0.25f, 0.05f}, {0.2f, -0.95f, 0.3f, 0.06f}};
    for (const Light& l : lights) {
        Vec2 c{l.x * h.x, l.y * h.y};
        // Scaling by the shorter side keeps the lights round on any screen shape. With a shorter
        // half side of 1, the first light gets r = 0.35 * 1.2 = 0.42: a core of 0.168 and a glow
        // 0.252 wide around it.
        float r = l.r * std::min(h.x, h.y) * 1.2f;
        p.Glow(shapes::Circle(c, r * 0.4f), r * 0.6f, Rgba{1, 0.9f, 1, l.a});
    }
}

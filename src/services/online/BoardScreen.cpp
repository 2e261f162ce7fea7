/*
 * Draws the leaderboard from a small set of state: the chosen tab and filter, the latest answers
 * and a notice. Load raises the generation, empties the answers and sends the reads; each answer
 * that is still current is stored and followed by Rebuild, which throws the view away and has
 * Build draw it anew. Clicks change the state and go back through Load or Rebuild, so the drawn
 * objects hold nothing that must be kept. Tick repairs the view when the scene drops it or the
 * layout turns.
 */
#include "services/online/BoardScreen.h"

#include <cstdio>
#include <iterator>

#include "engine/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextLabel.h"
#include "services/standin/LeaderboardStore.h"
#include "services/standin/Overlay.h"

namespace {
constexpr Color kGold{1.0f, 0.82f, 0.25f, 1};
constexpr Color kDim{0.75f, 0.78f, 0.88f, 1};
// The arrangements are spaced for this step. Upright, seven top rows run from 410 down to 410 - 6
// * 70 = -10, the rank line stands at -90, and five neighbour rows run from -170 to -450, above
// the rename button at -560. A larger step or more rows needs new positions in both arrangements.
constexpr float kRowStep = 70;

// Where the screen's parts stand on its panel. Upright, one column; on a screen wider than
// tall, the controls in a column on the left (the tabs two by two) and the rows on the right,
// so that the panel keeps its text large in the layout's height and every control a thumb's
// target apart from the others.
struct Arrangement {
    Vec2 panel;
    Vec3 title, filter;
    Vec3 tabs[4];
    Vec3 notice;
    // rowsX is the middle line of every row and of the rank line; the three heights are those of
    // the first top row, the rank line and the first neighbour row.
    float rowsX, topRowY, yourRankY, aroundRowY;
    Vec3 name, rename, close;
};
constexpr Arrangement kTall{{1040, 1640}, {-170, 730, 0}, {330, 740, 0},
                            {{-390, 560, 0}, {-130, 560, 0}, {130, 560, 0}, {390, 560, 0}}, {0, 490, 0},
                            0, 410, -90, -170, {-150, -560, 0}, {320, -560, 0}, {0, -700, 0}};
constexpr Arrangement kWide{{1900, 1300}, {-520, 540, 0}, {-520, 380, 0},
                            {{-650, 130, 0}, {-390, 130, 0}, {-650, -110, 0}, {-390, -110, 0}}, {430, 540, 0},
                            430, 450, -50, -130, {-520, -320, 0}, {-520, -480, 0}, {430, -540, 0}};

// The screen's tabs: the ordinary board's three spans, and the daily deal's board (today only).
struct Tab {
    const char* caption;
    const char* object;
    bool daily;
    games::Span span;
};
constexpr Tab kTabs[] = {
    {"All time", "LeaderboardSpanAll", false, games::Span::AllTime},
    {"This week", "LeaderboardSpanWeek", false, games::Span::Week},
    {"Today", "LeaderboardSpanToday", false, games::Span::Today},
    {"Daily", "LeaderboardSpanDaily", true, games::Span::Today},
};

// A name as the service gave it, made safe to draw: cut, controls escaped, padding dropped.
std::string Shown(const std::string& name) {
    // Trailing spaces go after the cut, so that spaces left at the cut's end are dropped too. A
    // name of nothing but spaces comes out empty.
    std::string shown = ShownName(name);
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    return shown;
}

SceneObject& Text(SceneObject& parent, const std::string& name, Vec3 at, const std::string& text, float size, Color color,
                  TextLabel::Align align = TextLabel::Align::Center) {
    SceneObject& object = overlay::Label(parent, name, at, text, size, color);
    object.Find<TextLabel>()->align = align;
    return object;
}

// A row; its "...Watch" button, when the board keeps the row's game and the game can play it.
Button* Row(SceneObject& panel, const std::string& name, Vec2 at, const games::BoardEntry& entry, bool yours) {
    SceneObject& row = panel.GetScene().CreateObject(name, &panel);
    row.localPosition = {at.x, at.y, 0};
    const Color color = yours ? kGold : Colors::White;
    const bool watchable = entry.hasRecord && games::CanWatch();
    Text(row, name + "Rank", {-330, 0, 0}, std::to_string(entry.rank) + ".", 48, color, TextLabel::Align::Right);
    Text(row, name + "Name", {-290, 0, 0}, Shown(entry.name), 48, color, TextLabel::Align::Left);
    // A game dealt on the device (played offline) is marked: its deal was the player's own.
    if (entry.deviceDealt) Text(row, name + "Dealt", {-480, 0, 0}, "dev", 30, kDim, TextLabel::Align::Left);
    // Without a button the score ends at 420; with one it ends at 285, to leave room for the
    // button at 385.
    Text(row, name + "Score", {watchable ? 285.0f : 420.0f, 0, 0}, std::to_string(entry.score), 48, color, TextLabel::Align::Right);
    if (!watchable) return nullptr;
    Button& watch = overlay::ButtonObject(row, name + "Watch", {385, 0, 0}, {150, 60}, "button_watch");
    watch.Object().Add<TextLabel>().text = "Watch";
    watch.Object().Find<TextLabel>()->fontSize = 36;
    return &watch;
}
}  // namespace

// The screen must be owned by a shared_ptr: its callbacks hold weak_from_this(), which is empty
// otherwise, and then every answer and click would be dropped.
BoardScreen::BoardScreen(std::string leaderboardId)
    : leaderboardId_(std::move(leaderboardId)), ticker_([this] { return Tick(); }) {}

// The view's objects belong to the scene, not to this class, so they would stay on show if they
// were not removed here.
BoardScreen::~BoardScreen() { overlay::Remove(view_); }

void BoardScreen::Open() {
    // Set before Load, because Rebuild does nothing on a closed screen.
    open_ = true;
    // A message from an earlier rename or watch is dropped here, but switching tabs keeps it, as
    // Load leaves notice_ alone.
    notice_.clear();
    Load();
    // Tick returns open_, so the ticker has to be woken at each opening.
    ticker_.Wake();
}

bool BoardScreen::Close() {
    if (!open_) return false;
    open_ = false;
    // Makes the answers still under way stale even if the screen is opened again before they
    // arrive; checking open_ alone would let them in.
    ++generation_;
    overlay::Remove(view_);
    return true;
}

void BoardScreen::ShowSpan(games::Span span) {
    daily_ = false;
    span_ = span;
    Load();
}

void BoardScreen::ShowDaily() {
    daily_ = true;
    span_ = games::Span::Today;
    Load();
}

void BoardScreen::ShowServerDealtOnly(bool only) {
    serverDealtOnly_ = only;
    Load();
}

std::string BoardScreen::ReadId() const {
    // Every daily game is dealt by the service: the filter has nothing to leave out there.
    if (daily_) return games::kDailyBoard;
    return serverDealtOnly_ ? leaderboardId_ + games::kServerDealtOnly : leaderboardId_;
}

bool BoardScreen::Tick() {
    // view_ turns null when its scene goes. The answers are still held, so the view is drawn again
    // without another read. After a successful Build the arrangement matches, and the next check
    // does nothing.
    if (open_ && !view_) Build();  // the scene changed under the screen
    if (open_ && builtWide_ != Screen::LayoutIsWide()) Rebuild();  // the screen turned
    return open_;
}

void BoardScreen::Load() {
    // Each load takes a new number, and its answers are kept only while that number is the latest.
    // Going from "All time" to "Week" and back gives three numbers, so a slow first answer cannot
    // land in the third load.
    const unsigned generation = ++generation_;
    top_.reset();
    rank_.reset();
    around_.reset();
    // Drawn at once with the answers emptied, so the new tab shows the loading line and not the
    // rows of the old one.
    Rebuild();
    auto client = games::Active();
    if (!client) return;
    // Weak, so that a request under way does not keep the screen alive.
    std::weak_ptr<BoardScreen> self = weak_from_this();
    auto current = [self, generation]() -> BoardScreen* {
        auto screen = self.lock();
        return screen && screen->open_ && screen->generation_ == generation ? screen.get() : nullptr;
    };
    const std::string id = ReadId();
    client->LoadTop(id, span_, kTopRows, [current](const games::BoardRead& read) {
        if (BoardScreen* screen = current()) {
            screen->top_ = read;
            screen->Rebuild();
        }
    });
    // The client goes along in the capture because the answer may need it for a further read. The
    // id is captured as well, so that the neighbours come from the same board as the rank.
    client->LoadRank(id, span_, [current, client, id](const games::BoardRead& read) {
        BoardScreen* screen = current();
        if (!screen) return;
        screen->rank_ = read;
        // Below the top rows, the player's neighbours show where the player stands.
        if (read.ok && !read.entries.empty() && read.entries.front().rank > kTopRows)
            client->LoadAround(id, screen->span_, kAroundRadius, [current](const games::BoardRead& around) {
                if (BoardScreen* s = current()) {
                    s->around_ = around;
                    s->Rebuild();
                }
            });
        // The rank line is drawn now, without waiting for the neighbours; they come with a rebuild
        // of their own.
        screen->Rebuild();
    });
}

void BoardScreen::Rebuild() {
    if (!open_) return;
    overlay::Remove(view_);
    Build();
}

void BoardScreen::Build() {
    SceneObject* root = overlay::CreateRoot("BoardScreen");
    // view_ stays null when no root can be made, so Tick tries again while the screen is open.
    if (!root) return;
    view_ = root;
    builtWide_ = Screen::LayoutIsWide();
    const Arrangement& at = builtWide_ ? kWide : kTall;
    auto client = games::Active();
    const std::string you = client ? client->PlayerId() : "";
    const Vec2 canvas = overlay::CanvasSize();
    SceneObject& screen = overlay::Image(*root, "LeaderboardScreen", {}, canvas, "", Color{0, 0, 0, 0.88f}, true);
    SceneObject& panel = overlay::Panel(screen, "LeaderboardPanel", at.panel, "leaderboard_panel", Color{0.1f, 0.16f, 0.3f, 1});
    std::weak_ptr<BoardScreen> self = weak_from_this();
    Text(panel, "LeaderboardTitle", at.title, daily_ ? "Daily deal" : "Leaderboard", 80, Colors::White);
    if (!daily_) {
        // Above the tabs, apart from them by more than a thumb's target.
        Button& filter = overlay::ButtonObject(panel, "LeaderboardDealtFilter", at.filter, {320, 80}, "button_span");
        filter.Object().Add<TextLabel>().text = serverDealtOnly_ ? "Server-dealt only" : "All games";
        filter.Object().Find<TextLabel>()->fontSize = 36;
        filter.Object().Find<TextLabel>()->color = serverDealtOnly_ ? kGold : kDim;
        // The click holds the screen weakly, as the reads do, and reads the filter's state when
        // pressed, not when built.
        filter.onClick.Add([self] {
            if (auto s = self.lock()) s->ShowServerDealtOnly(!s->serverDealtOnly_);
        });
    }

    for (std::size_t i = 0; i < std::size(kTabs); ++i) {
        const Tab& each = kTabs[i];
        Button& tab = overlay::ButtonObject(panel, each.object, at.tabs[i], {240, 100}, "button_span");
        tab.Object().Add<TextLabel>().text = each.caption;
        tab.Object().Find<TextLabel>()->fontSize = 36;
        // Both parts must match: "Today" and "Daily" share the span Today and differ only in the
        // board.
        const bool shown = each.daily == daily_ && each.span == span_;
        tab.Object().Find<TextLabel>()->color = shown ? kGold : kDim;
        tab.onClick.Add([self, each] {
            auto s = self.lock();
            if (!s) return;
            if (each.daily)
                s->ShowDaily();
            else
                s->ShowSpan(each.span);
        });
    }

    std::string notice = notice_;
    const bool offline = top_ && top_->offline;
    // The read's state outranks notice_: a rename or watch message shows only once the top rows
    // have arrived, are ok and are not empty.
    if (!top_) notice = "Loading\xE2\x80\xA6";
    else if (!top_->ok) notice = top_->problem;
    else if (top_->entries.empty()) notice = daily_ ? "No scores yet for today's deal" : span_ == games::Span::AllTime ? "No scores yet" : "No scores yet in this span";
    if (!notice.empty()) Text(panel, "LeaderboardNotice", at.notice, notice, 44, offline ? kGold : kDim);

    bool yoursShown = false;
    if (top_) {
        // Rows are drawn from whatever the read holds, ok or not, so a read with a problem to tell
        // can show its line and its entries together. The bound keeps a longer answer from running
        // into the rank line.
        for (int i = 0; i < kTopRows && i < static_cast<int>(top_->entries.size()); ++i) {
            const games::BoardEntry& entry = top_->entries[static_cast<std::size_t>(i)];
            // Offline, every row is this device's own.
            const bool yours = offline || (!you.empty() && entry.playerId == you);
            yoursShown = yoursShown || yours;
            if (Button* watch = Row(panel, "LeaderboardRow" + std::to_string(i + 1), {at.rowsX, at.topRowY - kRowStep * static_cast<float>(i)}, entry, yours))
                watch->onClick.Add([self, entry] {
                    if (auto s = self.lock()) s->Watch(entry);
                });
        }
    }

    // An ok read without entries means the player has no score on this board, which is told apart
    // here from a read that failed: that one draws no line at all.
    if (!offline && rank_ && rank_->ok) {
        std::string line = "No score of yours here yet";
        if (!rank_->entries.empty()) {
            line = "Your rank: " + std::to_string(rank_->entries.front().rank) + " of " + std::to_string(rank_->total);
        }
        Text(panel, "LeaderboardYourRank", {at.rowsX, at.yourRankY, 0}, line, 48, kGold);
        if (around_ && around_->ok) {
            // At most 2 * 2 + 1 = 5 rows, the player and two on each side, however many the answer
            // holds.
            for (std::size_t i = 0; i < around_->entries.size() && i < 2 * kAroundRadius + 1; ++i) {
                const games::BoardEntry& entry = around_->entries[i];
                if (Button* watch = Row(panel, "LeaderboardAround" + std::to_string(i + 1), {at.rowsX, at.aroundRowY - kRowStep * static_cast<float>(i)},
                                        entry, entry.playerId == you))
                    watch->onClick.Add([self, entry] {
                        if (auto s = self.lock()) s->Watch(entry);
                    });
            }
        }
    }

    const std::string name = client ? client->PlayerName() : "";
    if (!name.empty()) Text(panel, "LeaderboardName", at.name, "Name: " + Shown(name), 44, Colors::White);
    // Needs a platform that can ask for text, and a service to take the new name.
    if (Engine::Current().prompt && !offline) {
        Button& rename = overlay::ButtonObject(panel, "LeaderboardRenameButton", at.rename, {250, 96}, "button_rename");
        rename.Object().Add<TextLabel>().text = "Rename";
        rename.Object().Find<TextLabel>()->fontSize = 44;
        rename.onClick.Add([self] {
            if (auto s = self.lock()) s->AskForName();
        });
    }

    Button& close = overlay::ButtonObject(panel, "LeaderboardCloseButton", at.close, {360, 110}, "button_close");
    close.Object().Add<TextLabel>().text = "Close";
    close.onClick.Add([self] {
        if (auto s = self.lock()) s->Close();
    });
}

void BoardScreen::Watch(const games::BoardEntry& entry) {
    auto client = games::Active();
    if (!client) return;
    // Taken without being raised: watching does not make the shown rows stale, but changing tab,
    // filter or closing while the record is fetched cancels the watching.
    const unsigned generation = generation_;
    std::weak_ptr<BoardScreen> self = weak_from_this();
    client->LoadRecord(ReadId(), span_, entry.playerId,
                       [self, generation](bool ok, const std::string& record, const std::string& problem) {
                           auto s = self.lock();
                           if (!s || !s->open_ || s->generation_ != generation) return;
                           std::string why = problem;
                           // The board comes back as it was once the game has been watched.
                           const games::Span span = s->span_;
                           const bool daily = s->daily_;
                           // When the fetch failed, games::Watch is not called and why keeps the
                           // fetch's problem; when Watch itself returns false, why carries what it
                           // put there. Both end in the notice below. The screen closes only after
                           // Watch has accepted the record, so a failure leaves the board in
                           // place.
                           if (ok && games::Watch(record, [self, span, daily] {
                                   if (auto back = self.lock()) {
                                       back->span_ = span;
                                       back->daily_ = daily;
                                       back->Open();
                                   }
                               }, why)) {
                               s->Close();
                               return;
                           }
                           s->notice_ = why;
                           s->Rebuild();
                       });
}

void BoardScreen::AskForName() {
    TextPrompt* prompt = Engine::Current().prompt;
    auto client = games::Active();
    if (!prompt || !client) return;
    std::weak_ptr<BoardScreen> self = weak_from_this();
    prompt->Ask("Your name on the leaderboard (letters, digits, spaces and _-.' only)", client->PlayerName(),
                [self, client](std::optional<std::string> answer) {
                    // No answer means no rename is sent, and the screen stays as it is.
                    if (!answer) return;
                    client->Rename(*answer, [self](bool success, const std::string& problem) {
                        auto s = self.lock();
                        // Only open_ is checked, not the generation: a rename's outcome matters on
                        // whichever tab is shown by then.
                        if (!s || !s->open_) return;
                        s->notice_ = success ? "" : problem;
                        // The rows show names too: read them again under the new one.
                        if (success)
                            s->Load();
                        else
                            s->Rebuild();
                    });
                });
}

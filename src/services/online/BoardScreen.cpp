#include "services/online/BoardScreen.h"

#include <cstdio>

#include "engine/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextLabel.h"
#include "services/standin/LeaderboardStore.h"
#include "services/standin/Overlay.h"

namespace {
constexpr Color kGold{1.0f, 0.82f, 0.25f, 1};
constexpr Color kDim{0.75f, 0.78f, 0.88f, 1};
constexpr float kRowStep = 70;

const char* SpanCaption(games::Span span) {
    switch (span) {
        case games::Span::Week: return "This week";
        case games::Span::Today: return "Today";
        case games::Span::AllTime: break;
    }
    return "All time";
}

const char* SpanObject(games::Span span) {
    switch (span) {
        case games::Span::Week: return "LeaderboardSpanWeek";
        case games::Span::Today: return "LeaderboardSpanToday";
        case games::Span::AllTime: break;
    }
    return "LeaderboardSpanAll";
}

// A name as the service gave it, made safe to draw: cut, controls escaped, padding dropped.
std::string Shown(const std::string& name) {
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
Button* Row(SceneObject& panel, const std::string& name, float y, const games::BoardEntry& entry, bool yours) {
    SceneObject& row = panel.GetScene().CreateObject(name, &panel);
    row.localPosition = {0, y, 0};
    const Color color = yours ? kGold : Colors::White;
    const bool watchable = entry.hasRecord && games::CanWatch();
    Text(row, name + "Rank", {-330, 0, 0}, std::to_string(entry.rank) + ".", 48, color, TextLabel::Align::Right);
    Text(row, name + "Name", {-290, 0, 0}, Shown(entry.name), 48, color, TextLabel::Align::Left);
    Text(row, name + "Score", {watchable ? 285.0f : 420.0f, 0, 0}, std::to_string(entry.score), 48, color, TextLabel::Align::Right);
    if (!watchable) return nullptr;
    Button& watch = overlay::ButtonObject(row, name + "Watch", {385, 0, 0}, {150, 60}, "button_watch");
    watch.Object().Add<TextLabel>().text = "Watch";
    watch.Object().Find<TextLabel>()->fontSize = 36;
    return &watch;
}
}  // namespace

BoardScreen::BoardScreen(std::string leaderboardId)
    : leaderboardId_(std::move(leaderboardId)), ticker_([this] { return Tick(); }) {}

BoardScreen::~BoardScreen() { overlay::Remove(view_); }

void BoardScreen::Open() {
    open_ = true;
    notice_.clear();
    Load();
    ticker_.Wake();
}

bool BoardScreen::Close() {
    if (!open_) return false;
    open_ = false;
    ++generation_;
    overlay::Remove(view_);
    return true;
}

void BoardScreen::ShowSpan(games::Span span) {
    span_ = span;
    Load();
}

bool BoardScreen::Tick() {
    if (open_ && !view_) Build();  // the scene changed under the screen
    return open_;
}

void BoardScreen::Load() {
    const unsigned generation = ++generation_;
    top_.reset();
    rank_.reset();
    around_.reset();
    Rebuild();
    auto client = games::Active();
    if (!client) return;
    std::weak_ptr<BoardScreen> self = weak_from_this();
    auto current = [self, generation]() -> BoardScreen* {
        auto screen = self.lock();
        return screen && screen->open_ && screen->generation_ == generation ? screen.get() : nullptr;
    };
    client->LoadTop(leaderboardId_, span_, kTopRows, [current](const games::BoardRead& read) {
        if (BoardScreen* screen = current()) {
            screen->top_ = read;
            screen->Rebuild();
        }
    });
    client->LoadRank(leaderboardId_, span_, [current, client](const games::BoardRead& read) {
        BoardScreen* screen = current();
        if (!screen) return;
        screen->rank_ = read;
        // Below the top rows, the player's neighbours show where the player stands.
        if (read.ok && !read.entries.empty() && read.entries.front().rank > kTopRows)
            client->LoadAround(screen->leaderboardId_, screen->span_, kAroundRadius, [current](const games::BoardRead& around) {
                if (BoardScreen* s = current()) {
                    s->around_ = around;
                    s->Rebuild();
                }
            });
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
    if (!root) return;
    view_ = root;
    auto client = games::Active();
    const std::string you = client ? client->PlayerId() : "";
    const Vec2 canvas = overlay::CanvasSize();
    SceneObject& screen = overlay::Image(*root, "LeaderboardScreen", {}, canvas, "", Color{0, 0, 0, 0.88f}, true);
    SceneObject& panel = overlay::Image(screen, "LeaderboardPanel", {}, {1040, 1640}, "leaderboard_panel", Color{0.1f, 0.16f, 0.3f, 1});
    Text(panel, "LeaderboardTitle", {0, 720, 0}, "Leaderboard", 80, Colors::White);

    std::weak_ptr<BoardScreen> self = weak_from_this();
    float x = -310;
    for (games::Span span : games::kSpans) {
        Button& tab = overlay::ButtonObject(panel, SpanObject(span), {x, 590, 0}, {290, 100}, "button_span");
        tab.Object().Add<TextLabel>().text = SpanCaption(span);
        tab.Object().Find<TextLabel>()->fontSize = 44;
        tab.Object().Find<TextLabel>()->color = span == span_ ? kGold : kDim;
        tab.onClick.Add([self, span] {
            if (auto s = self.lock()) s->ShowSpan(span);
        });
        x += 310;
    }

    std::string notice = notice_;
    const bool offline = top_ && top_->offline;
    if (!top_) notice = "Loading\xE2\x80\xA6";
    else if (!top_->ok) notice = top_->problem;
    else if (top_->entries.empty()) notice = std::string(span_ == games::Span::AllTime ? "No scores yet" : "No scores yet in this span");
    if (!notice.empty()) Text(panel, "LeaderboardNotice", {0, 490, 0}, notice, 44, offline ? kGold : kDim);

    bool yoursShown = false;
    if (top_) {
        for (int i = 0; i < kTopRows && i < static_cast<int>(top_->entries.size()); ++i) {
            const games::BoardEntry& entry = top_->entries[static_cast<std::size_t>(i)];
            // Offline, every row is this device's own.
            const bool yours = offline || (!you.empty() && entry.playerId == you);
            yoursShown = yoursShown || yours;
            if (Button* watch = Row(panel, "LeaderboardRow" + std::to_string(i + 1), 410 - kRowStep * static_cast<float>(i), entry, yours))
                watch->onClick.Add([self, entry] {
                    if (auto s = self.lock()) s->Watch(entry);
                });
        }
    }

    if (!offline && rank_ && rank_->ok) {
        std::string line = "No score of yours here yet";
        if (!rank_->entries.empty()) {
            line = "Your rank: " + std::to_string(rank_->entries.front().rank) + " of " + std::to_string(rank_->total);
        }
        Text(panel, "LeaderboardYourRank", {0, -90, 0}, line, 48, kGold);
        if (around_ && around_->ok) {
            for (std::size_t i = 0; i < around_->entries.size() && i < 2 * kAroundRadius + 1; ++i) {
                const games::BoardEntry& entry = around_->entries[i];
                if (Button* watch = Row(panel, "LeaderboardAround" + std::to_string(i + 1), -170 - kRowStep * static_cast<float>(i),
                                        entry, entry.playerId == you))
                    watch->onClick.Add([self, entry] {
                        if (auto s = self.lock()) s->Watch(entry);
                    });
            }
        }
    }

    const std::string name = client ? client->PlayerName() : "";
    if (!name.empty()) Text(panel, "LeaderboardName", {-150, -560, 0}, "Name: " + Shown(name), 44, Colors::White);
    if (Engine::Current().prompt && !offline) {
        Button& rename = overlay::ButtonObject(panel, "LeaderboardRenameButton", {320, -560, 0}, {250, 96}, "button_rename");
        rename.Object().Add<TextLabel>().text = "Rename";
        rename.Object().Find<TextLabel>()->fontSize = 44;
        rename.onClick.Add([self] {
            if (auto s = self.lock()) s->AskForName();
        });
    }

    Button& close = overlay::ButtonObject(panel, "LeaderboardCloseButton", {0, -700, 0}, {360, 110}, "button_close");
    close.Object().Add<TextLabel>().text = "Close";
    close.onClick.Add([self] {
        if (auto s = self.lock()) s->Close();
    });
}

void BoardScreen::Watch(const games::BoardEntry& entry) {
    auto client = games::Active();
    if (!client) return;
    const unsigned generation = generation_;
    std::weak_ptr<BoardScreen> self = weak_from_this();
    client->LoadRecord(leaderboardId_, span_, entry.playerId,
                       [self, generation](bool ok, const std::string& record, const std::string& problem) {
                           auto s = self.lock();
                           if (!s || !s->open_ || s->generation_ != generation) return;
                           std::string why = problem;
                           // The board comes back as it was once the game has been watched.
                           const games::Span span = s->span_;
                           if (ok && games::Watch(record, [self, span] {
                                   if (auto back = self.lock()) {
                                       back->span_ = span;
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
                    if (!answer) return;
                    client->Rename(*answer, [self](bool success, const std::string& problem) {
                        auto s = self.lock();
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

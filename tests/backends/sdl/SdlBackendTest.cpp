// The desktop back end end to end: SDL events in, the real scenes in between, pixels, sounds
// and saved records out.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <unordered_map>

#include "app/desktop/Desktop.h"
#include "board/MoveFinder.h"
#include "backends/sdl/SdlWorld.h"
#include "board/BoardManager.h"
#include "board/Tile.h"
#include "engine/Scene.h"
#include "engine/ui/Canvas.h"
#include "persistence/SaveData.h"
#include "play/GUIManager.h"

namespace {
// Long enough for the fade-in to clear the screen and let presses through.
constexpr int kSettleFrames = 90;

Grid<const Sprite*> Kinds(const BoardManager& board) {
    const Grid<const Sprite*>& kinds = board.Kinds();
    return kinds;
}

// The pixels of a square around a window point, from a fresh capture of the frame.
std::vector<Uint32> PixelsAround(SdlBackend& backend, Vec2 windowPoint, int half) {
    SDL_Surface* frame = backend.Capture();
    int pw = 0, ph = 0, ww = 0, wh = 0;
    SDL_GetWindowSizeInPixels(backend.Window(), &pw, &ph);
    SDL_GetWindowSize(backend.Window(), &ww, &wh);
    int cx = static_cast<int>(windowPoint.x * static_cast<float>(pw) / static_cast<float>(ww));
    int cy = static_cast<int>(windowPoint.y * static_cast<float>(ph) / static_cast<float>(wh));
    std::vector<Uint32> pixels;
    for (int y = cy - half; y <= cy + half; ++y)
        for (int x = cx - half; x <= cx + half; ++x)
            pixels.push_back(static_cast<const Uint32*>(frame->pixels)[y * (frame->pitch / 4) + x]);
    SDL_FreeSurface(frame);
    return pixels;
}

// The first line-making swap of the board as it stands, and the window points of its tiles.
struct LineSwap {
    Tile* pressed = nullptr;
    Tile* other = nullptr;
    Vec2 from, to;
};
std::optional<LineSwap> FirstLineSwap(SdlWorld& world) {
    BoardManager* board = BoardManager::Instance();
    auto swaps = LineMakingSwaps(Kinds(*board));
    if (swaps.empty()) return std::nullopt;
    const Swap& swap = swaps.front();
    LineSwap found{board->TileAt(swap.x, swap.y), board->TileAt(swap.x + swap.dx, swap.y + swap.dy), {}, {}};
    found.from = world.backend->WindowPointOfWorld(found.pressed->Object().WorldPosition().XY());
    found.to = world.backend->WindowPointOfWorld(found.other->Object().WorldPosition().XY());
    return found;
}

enum class Pointer { Mouse, Finger };

class SwipeThroughSdl : public ::testing::TestWithParam<Pointer> {};
}  // namespace

// A drag from a tile towards its neighbour, made of real SDL events, swaps the two and sets
// off the cascade: the move is counted, the tile's pixels change, the clear scores.
TEST_P(SwipeThroughSdl, SwapsTwoTilesAndStartsACascade) {
    SdlWorld world(kGameScene);
    world.Frames(kSettleFrames);
    std::optional<LineSwap> swap = FirstLineSwap(world);
    ASSERT_TRUE(swap);
    const Vec2 from = swap->from, to = swap->to;
    std::vector<Uint32> before = PixelsAround(*world.backend, from, 8);
    int movesBefore = GUIManager::Instance()->MoveCounter();

    if (GetParam() == Pointer::Mouse) {
        world.MouseButton(SDL_MOUSEBUTTONDOWN, from);
        world.Frames(1);
        world.MouseMove(to);
        world.Frames(1);
        world.MouseButton(SDL_MOUSEBUTTONUP, to);
    } else {
        world.Finger(SDL_FINGERDOWN, from);
        world.Frames(1);
        world.Finger(SDL_FINGERMOTION, to);
        world.Frames(1);
        world.Finger(SDL_FINGERUP, to);
    }
    world.Frames(1);

    EXPECT_EQ(GUIManager::Instance()->MoveCounter(), movesBefore - 1);
    EXPECT_TRUE(BoardManager::IsMatching);
    EXPECT_NE(PixelsAround(*world.backend, from, 8), before);
    world.Frames(120);
    EXPECT_GT(GUIManager::Instance()->Score(), 0);
}

INSTANTIATE_TEST_SUITE_P(MouseAndFinger, SwipeThroughSdl, ::testing::Values(Pointer::Mouse, Pointer::Finger),
                         [](const auto& info) { return info.param == Pointer::Mouse ? "Mouse" : "Finger"; });

// Only what changed is painted again, and the screen it leaves is the picture a whole repaint
// of the same frame gives, pixel for pixel: the Menu with its pulsing play button, and a
// game with its timer bar running down and a cascade falling.
TEST(SdlBackend, FramesPaintedInPartsLookAsIfPaintedWhole) {
    for (const std::string& scene : {kMenuScene, kGameScene}) {
        SdlWorld world(scene);
        world.Frames(kSettleFrames);
        if (scene == kGameScene) {
            BoardManager* board = BoardManager::Instance();
            Swap swap = LineMakingSwaps(Kinds(*board)).front();
            world.MouseButton(SDL_MOUSEBUTTONDOWN, world.backend->WindowPointOfWorld(board->TileAt(swap.x, swap.y)->Object().WorldPosition().XY()));
            world.Frames(1);
            Vec2 to = world.backend->WindowPointOfWorld(board->TileAt(swap.x + swap.dx, swap.y + swap.dy)->Object().WorldPosition().XY());
            world.MouseMove(to);
            world.Frames(1);
            world.MouseButton(SDL_MOUSEBUTTONUP, to);
        }
        PresentCounts before = world.backend->Presents();
        world.Frames(50);
        PresentCounts after = world.backend->Presents();
        EXPECT_GT(after.parts, before.parts) << scene;

        SDL_Surface* left = world.backend->ReadScreen();
        SDL_Surface* whole = world.backend->Capture();
        ASSERT_TRUE(left && whole);
        int differing = 0;
        for (int y = 0; y < whole->h; ++y)
            for (int x = 0; x < whole->w; ++x)
                differing += static_cast<const Uint32*>(left->pixels)[y * (left->pitch / 4) + x] !=
                             static_cast<const Uint32*>(whole->pixels)[y * (whole->pitch / 4) + x];
        EXPECT_EQ(differing, 0) << scene;
        SDL_FreeSurface(left);
        SDL_FreeSurface(whole);
    }
}

// At rest the Menu only pulses its play button: no frame is painted whole, every other one
// is not painted at all, and the rest repaint a small patch.
TEST(SdlBackend, TheMenuAtRestRepaintsOnlyThePulsingButton) {
    SdlWorld world(kMenuScene);
    world.Frames(kSettleFrames);
    PresentCounts before = world.backend->Presents();
    world.Frames(60);
    PresentCounts after = world.backend->Presents();
    int parts = after.parts - before.parts;
    EXPECT_EQ(after.whole, before.whole);
    EXPECT_GE(after.unchanged - before.unchanged, 20);
    ASSERT_GT(parts, 0);
    long long perFrame = (after.partPixels - before.partPixels) / parts;
    EXPECT_LT(perFrame, 540 * 960 / 20);
}

// In a game with no input the timer bar runs down across about 410 pixels in 60 s: the screen
// is presented only when the bar (and the glow sized with it) is drawn a pixel shorter, about
// seven times a second, not at every frame. (Measured before the hint starts to pulse, 5 s
// after the board came to rest without a press.)
TEST(SdlBackend, TheTimerBarIsPresentedOncePerPixelItLoses) {
    SdlWorld world(kGameScene);
    world.Frames(2 * kSettleFrames);
    PresentCounts before = world.backend->Presents();
    world.Frames(120);  // two seconds
    PresentCounts after = world.backend->Presents();
    int presented = after.parts - before.parts + after.whole - before.whole;
    EXPECT_EQ(after.whole, before.whole);
    EXPECT_GE(presented, 12);
    EXPECT_LE(presented, 15);
}

TEST(SdlBackend, EscapeInTheMenuQuits) {
    SdlWorld world(kMenuScene);
    world.Frames(kSettleFrames);
    ASSERT_FALSE(world.engine().QuitRequested());
    world.KeyUp(SDLK_ESCAPE);
    world.Frames(2);
    EXPECT_TRUE(world.engine().QuitRequested());
}

TEST(SdlBackend, ClosingTheWindowSavesHeartsAndQuitTime) {
    SdlWorld world(kMenuScene);
    world.Frames(kSettleFrames);
    ASSERT_FALSE(Preferences::Active().HasKey(SaveData::kQuitTimeKey));
    world.WindowEvent(SDL_WINDOWEVENT_CLOSE);
    world.Frames(1);
    EXPECT_TRUE(world.engine().QuitRequested());
    EXPECT_TRUE(Preferences::Active().HasKey(SaveData::kQuitTimeKey));
    EXPECT_EQ(Preferences::Active().GetInt(SaveData::kHeartKey, -1), 5);
}

// The canvas matches the width on a tall window and the height on a wide one, and decides
// again when the window changes shape.
TEST(SdlBackend, ResizingTheWindowFlipsTheCanvasMatch) {
    SdlWorld world(kGameScene, 540, 960);
    world.Frames(2);
    auto* scaler = world.engine().Scenes().FindActive<CanvasScaler>();
    ASSERT_NE(scaler, nullptr);
    EXPECT_EQ(scaler->matchFactor, 0);
    struct Shape {
        int width, height;
        float factor;
    };
    for (Shape shape : {Shape{960, 540, 1}, Shape{600, 1000, 0}, Shape{1200, 700, 1}}) {
        SDL_SetWindowSize(world.backend->Window(), shape.width, shape.height);
        world.Frames(2);
        EXPECT_EQ(scaler->matchFactor, shape.factor) << shape.width << "x" << shape.height;
        EXPECT_EQ(world.engine().ScreenWidth() > world.engine().ScreenHeight(), shape.width > shape.height);
        // The whole reference layout (the wide one on a wide window) stays on screen either
        // way, beside the banner's band, and fills it one way.
        const ScreenArea area = world.engine().LayoutArea();
        const float scale = world.engine().CanvasScale();
        const Vec2 reference = scaler->referenceResolution;
        EXPECT_EQ(reference.x > reference.y, area.size.x > area.size.y);
        EXPECT_LE(reference.x * scale, area.size.x + 0.5f);
        EXPECT_LE(reference.y * scale, area.size.y + 0.5f);
        EXPECT_NEAR(std::max(reference.x * scale / area.size.x, reference.y * scale / area.size.y), 1.0f, 0.01f);
    }
}

// The picture is the size asked for and shows a real scene, not a blank or flat frame.
TEST(SdlScreenshot, IsTheSizeAskedForAndNotBlank) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto folder = std::filesystem::temp_directory_path() / ("match3-shot-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    struct Case {
        const char* scene;
        int width, height;
    };
    for (Case c : {Case{"Menu", 360, 640}, Case{"Game", 540, 960}, Case{"Game", 800, 500}}) {
        std::string file = (folder / (std::string(c.scene) + std::to_string(c.width) + ".png")).string();
        ScreenshotOptions options;
        options.file = file;
        options.scene = c.scene;
        options.frames = 60;
        options.width = c.width;
        options.height = c.height;
        std::ostringstream err;
        ASSERT_EQ(RunScreenshot(options, err), 0) << err.str();

        SDL_Surface* loaded = IMG_Load(file.c_str());
        ASSERT_NE(loaded, nullptr) << IMG_GetError();
        SDL_Surface* picture = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        EXPECT_EQ(picture->w, c.width);
        EXPECT_EQ(picture->h, c.height);
        std::unordered_map<Uint32, int> counts;
        for (int y = 0; y < picture->h; ++y)
            for (int x = 0; x < picture->w; ++x) ++counts[static_cast<const Uint32*>(picture->pixels)[y * (picture->pitch / 4) + x]];
        int commonest = 0;
        for (auto& [colour, count] : counts) commonest = std::max(commonest, count);
        EXPECT_GT(counts.size(), 200u) << c.scene;
        EXPECT_LT(commonest, picture->w * picture->h / 2) << c.scene;
        SDL_FreeSurface(picture);
    }
    std::filesystem::remove_all(folder);
}

// A picture that cannot be made says why and fails, rather than crash or pretend.
TEST(SdlScreenshot, MissingFontOrUnwritableFileIsAClearError) {
    struct Case {
        const char* font;
        const char* file;
        const char* says;
    };
    for (Case c : {Case{"/nonexistent/font.ttf", "/tmp/never-written.png", "cannot open the font"},
                   Case{"", "/nonexistent-folder/shot.png", "cannot write"}}) {
        ScreenshotOptions options;
        options.file = c.file;
        options.font = c.font;
        options.frames = 2;
        std::ostringstream err;
        EXPECT_EQ(RunScreenshot(options, err), 1);
        EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
    }
}

// Started where no window system can be reached, the desktop game says so and stops, rather
// than play on in memory where nobody sees it.
TEST(SdlBackend, NoDisplayIsAClearError) {
    struct SavedEnv {
        std::string name;
        std::optional<std::string> value;
        explicit SavedEnv(std::string n) : name(std::move(n)) {
            if (const char* v = std::getenv(name.c_str())) value = v;
            unsetenv(name.c_str());
        }
        ~SavedEnv() {
            if (value) setenv(name.c_str(), value->c_str(), 1);
        }
    };
    SavedEnv display("DISPLAY"), wayland("WAYLAND_DISPLAY"), driver("SDL_VIDEODRIVER");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SdlBackendOptions options;
    options.openLinks = false;
    try {
        SdlBackend backend(options);
        if (std::string(SDL_GetCurrentVideoDriver()) != "offscreen") GTEST_SKIP() << "this machine has a screen of its own";
        ADD_FAILURE() << "a window was opened with no display";
    } catch (const DesktopError& e) {
        EXPECT_NE(std::string(e.what()).find("no display"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("--headless"), std::string::npos) << e.what();
    }
}

// Through the desktop's own drawing: in the middle of a swap's slide the tile is drawn between
// its two cells (the gap between them is covered), and at rest on its cell again.
TEST(SdlBackend, ASwapIsDrawnSlidingBetweenTheCellsAndAtRestOnThem) {
    SdlWorld world(kGameScene);
    world.Frames(kSettleFrames);
    BoardManager* board = BoardManager::Instance();
    std::optional<LineSwap> swap = FirstLineSwap(world);
    ASSERT_TRUE(swap);
    Tile* pressed = swap->pressed;
    Tile* other = swap->other;
    const Vec2 from = swap->from, to = swap->to;

    world.MouseButton(SDL_MOUSEBUTTONDOWN, from);
    world.Frames(1);
    world.MouseMove(to);
    world.Frames(1);  // the swap: both tiles now show each other's kind, drawn where it was

    Vec2 drawn = world.backend->WindowPointOfWorld(pressed->Render()->DrawnPosition());
    float along = ((drawn - from).x * (to - from).x + (drawn - from).y * (to - from).y) /
                  ((to - from).x * (to - from).x + (to - from).y * (to - from).y);
    EXPECT_GT(along, 0.0f);
    EXPECT_LT(along, 1.0f);
    // The pixels show the slide: drawn on their cells, the two tiles would look otherwise.
    Vec2 gap = from + (to - from) * 0.5f;
    std::vector<Uint32> sliding = PixelsAround(*world.backend, gap, 6);
    Vec2 offsets[2] = {pressed->Render()->drawOffset, other->Render()->drawOffset};
    pressed->Render()->drawOffset = other->Render()->drawOffset = {};
    EXPECT_NE(PixelsAround(*world.backend, gap, 6), sliding) << "the picture shows the slide";
    pressed->Render()->drawOffset = offsets[0];
    other->Render()->drawOffset = offsets[1];

    world.MouseButton(SDL_MOUSEBUTTONUP, to);
    world.Frames(240);
    ASSERT_FALSE(BoardManager::IsMatching || BoardManager::IsShifting);
    for (int x = 0; x < board->xSize; ++x)
        for (int y = 0; y < board->ySize; ++y) {
            const SceneObject& tile = board->TileAt(x, y)->Object();
            EXPECT_EQ(board->TileAt(x, y)->Render()->DrawnPosition(), tile.WorldPosition().XY()) << x << "," << y;
        }
}

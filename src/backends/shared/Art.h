#pragma once
// The game's art, keyed by sprite name and painted by our own code at the size it is drawn.
// A name is found in three steps: an exact entry (the tiles, the highlight, the timer bar),
// then the words of the name ("button_music_off" is a button face with a crossed-out note,
// any name with "heart" a heart), and otherwise a neat rounded panel painted white, so that
// the image's colour tints it. New art is one more entry in ArtTable.cpp.
#include <functional>
#include <string>

#include "backends/shared/Picture.h"

using Painter = std::function<void(Picture&)>;

struct ArtEntry {
    Painter paint;
    // False for the fallback panel: a name we have no picture for.
    bool known = true;
};

// captioned: the image carries a text label of its own (a button's caption).
ArtEntry ArtFor(const std::string& spriteName, bool captioned = false);

// True for art that is one flat colour over its whole rectangle (a dimming shade): it is
// drawn as a plain rectangle in the image's colour, never painted as a picture, however
// large it is (a shade laid out far past the screen's edges would be a picture of millions
// of pixels).
bool IsSolidArt(const std::string& spriteName);

// The full-screen background behind the board and the UI.
void PaintBackdrop(Picture& picture);

// The painters, grouped by what they show (ArtTiles.cpp, ArtUi.cpp).
namespace art {
inline constexpr int kTileKinds = 8;
void Tile(Picture& p, int kind);
void Highlight(Picture& p);
void TimerMarker(Picture& p);
void TimerFill(Picture& p);
void TimerTrack(Picture& p);
void TimerOverlay(Picture& p);
void BoardPanel(Picture& p);

enum class Icon { None, Play, Replay, Home, Music, Sound, Shuffle, Leaderboard, WatchAd, Close, MoreApps, Exit, Heart, Plus };
// A button face in the colour that suits its icon, with the icon on it (crossed out when
// off); a captioned face leaves the icon out and lets its caption speak.
void ButtonFace(Picture& p, Icon icon, bool off, bool captioned);
// The icon alone, white, for a face drawn by another image.
void IconOnly(Picture& p, Icon icon, bool off);
void Heart(Picture& p, bool full);
void Panel(Picture& p);
void TitleRibbon(Picture& p);
void Logo(Picture& p, bool second);
void Banner(Picture& p);
void PlainPanel(Picture& p);
void Solid(Picture& p);
}  // namespace art

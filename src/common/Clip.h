#pragma once
// The game's sound effects. The value of each clip is the index of the audio source on the
// sound manager's node that plays it. Tick marks each of a game's last seconds.
enum class Clip { Select = 0, Swap = 1, Clear = 2, UseItem = 3, Button = 4, BuySuccessed = 5, Fail = 6, Success = 7, Tick = 8 };

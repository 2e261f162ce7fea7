#pragma once
// How large a control's target is for a thumb, in the reference layout's units (1280 wide):
// 45 CSS pixels on the narrowest phone we lay out for, 320 points wide, where the layout
// spans the width (about 11 mm, a little over the 44 points phones' guidelines ask for).
// A control whose picture is smaller takes presses on this much round its centre.
inline constexpr float kThumbTarget = 180;
// The same in the wide layout (1380 high), which spans a phone on its side by its height:
// more, as the layout's units are smaller there (45 CSS pixels on a phone 320 points high
// once its banner's band is kept free).
inline constexpr float kWideThumbTarget = 230;

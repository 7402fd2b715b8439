#pragma once

// Where a window opens when the place it had is on no screen any more (a
// screen unplugged, a smaller one, another resolution): on the primary
// screen, as large as it was when that fits, else as large as the screen.

#include <QRect>
#include <vector>

namespace quellix {

// True when enough of frame shows on one of the areas to be grabbed there.
bool ShowsOnOneOf(const QRect& frame, const std::vector<QRect>& areas);

// frame as it is when it shows on one of the areas (the screens' available
// areas, the primary first); else moved onto the primary area, its size cut
// to that area's, centred in it. Without areas, frame as it is.
QRect FitOnScreens(const QRect& frame, const std::vector<QRect>& areas);

// The available areas of the application's screens, the primary first.
std::vector<QRect> ScreenAreas();

}  // namespace quellix

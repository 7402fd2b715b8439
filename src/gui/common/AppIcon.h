#pragma once

// The program's own icon (window, tray), rendered from data/icons/quellix.svg
// (built into the program as a resource).

#include <QIcon>

namespace quellix {

QIcon AppIcon();

}  // namespace quellix

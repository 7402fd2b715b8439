#pragma once

// The program's own icon (window, tray), drawn at run time.

#include <QIcon>

namespace quellix {

QIcon AppIcon();

}  // namespace quellix

#pragma once

// Where the control centre opens: beside the main window's list, not over it.

class QWidget;

namespace quellix {

// Moves window right of owner, else left of it, else both side by side
// (moving owner) when the screen holds them, else to the screen's right
// edge; at owner's height as far as the screen allows.
void PlaceBeside(QWidget* window, QWidget* owner);

}  // namespace quellix

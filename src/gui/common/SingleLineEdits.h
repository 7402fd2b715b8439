#pragma once

// Single-line inputs take one line: what is pasted (or dropped) into one
// loses its CR, LF and NUL characters, so that a value never carries a line
// break into config.ini or a request.

class QWidget;

namespace quellix {

// Every QLineEdit in root's tree (root included, and those inside spin and
// combo boxes) drops CR, LF and NUL from what the user puts in.
void DropLineBreaksOnPaste(QWidget* root);

}  // namespace quellix

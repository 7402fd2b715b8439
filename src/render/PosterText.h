#pragma once

// Text on posters: the CJK font of the system with fallbacks for emoji and
// other scripts, laid out the same way in every process (no hinting,
// greyscale antialiasing, sizes in pixels).

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>

#include "core/poster/PosterLayout.h"

class QPaintDevice;
class QPainter;

namespace quellix::render {

// The poster font at a size in pixels.
QFont PosterFont(int pixelSize, bool bold);

// The text without the characters no poster font can draw (line breaks
// and tabs become blanks); *left counts those taken out.
QString DrawableText(const QString& text, int* left);

// Lines of the text wrapped to the width, at most `maxLines`; the last one
// ends with "…" when the text was longer (then *cut is true).
QStringList WrapText(const QString& text, const QFont& font, QPaintDevice* device, int width, int maxLines, bool* cut);

// The height of one line of the font.
int LineHeight(const QFont& font, QPaintDevice* device);

// The width of the text on one line.
double TextWidth(const QString& text, const QFont& font, QPaintDevice* device);

// Draws the text on one line from the left end of its baseline; returns its
// width. Outline glyphs are filled as paths, so that their pixels depend on
// nothing but the font files; colour glyphs (emoji) are drawn as glyphs.
double DrawTextLine(QPainter& painter, const QString& text, const QFont& font, const QPointF& baseline,
                    const QColor& colour);

// Draws the lines from the top of the box, each aligned in its width.
void DrawLines(QPainter& painter, const QRect& box, const QFont& font, const QStringList& lines,
               poster::Box::Align align, const QColor& colour);

}  // namespace quellix::render

/*
 * Prepares and draws the text of posters. A string first goes through DrawableText, which drops
 * what no font can draw, then WrapText splits it into lines for a width, and DrawLines places them
 * through DrawTextLine. Measuring, wrapping and drawing agree only when they get the same font and
 * the same device. The raw fonts and the answers about fallback characters are kept per thread, so
 * they need no lock.
 */
#include "render/PosterText.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace quellix::render {
namespace {

// Tried in this order for every character: a CJK font first (it has the
// Latin letters and digits too; Linux, Windows, macOS), emoji, then a font
// of many scripts. What none of them has comes from the system's fallback.
const QStringList& Families() {
  static const QStringList families = {
      QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Microsoft YaHei"),  QStringLiteral("PingFang SC"),
      QStringLiteral("Noto Color Emoji"), QStringLiteral("Segoe UI Emoji"),   QStringLiteral("Apple Color Emoji"),
      QStringLiteral("DejaVu Sans"),      QStringLiteral("Arial Unicode MS"),
  };
  return families;
}

// Whether the fonts Qt falls back to draw the character: laid out alone, it
// gives glyphs, none of them the missing glyph 0.
bool FallbackDraws(char32_t c) {
  QTextLayout layout(QString::fromUcs4(&c, 1), PosterFont(32, false));
  layout.beginLayout();
  const QTextLine line = layout.createLine();
  layout.endLayout();
  if (!line.isValid()) return false;
  bool any = false;
  for (const QGlyphRun& run : line.glyphRuns()) {
    for (const quint32 glyph : run.glyphIndexes()) {
      if (glyph == 0) return false;
      any = true;
    }
  }
  return any;
}

// The fonts of the families that the system has, to ask which characters
// they hold; one set per thread, as font engines are not shared between
// threads.
const std::vector<QRawFont>& RawFonts() {
  thread_local const std::vector<QRawFont> fonts = [] {
    std::vector<QRawFont> found;
    for (const QString& family : Families()) {
      QFont font(family);
      font.setPixelSize(32);
      QRawFont raw = QRawFont::fromFont(font);
      // Qt hands back its closest match when a family is not installed; comparing the name keeps
      // such a substitute out of the list.
      if (raw.isValid() && raw.familyName().compare(family, Qt::CaseInsensitive) == 0) found.push_back(raw);
    }
    return found;
  }();
  return fonts;
}

// Goes from cheap to costly: the character's category, the raw fonts, and last a trial layout,
// whose answer is kept.
bool IsDrawable(char32_t c) {
  // Joiners, variation selectors and marks belong to the character before.
  const auto category = QChar::category(c);
  if (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing ||
      category == QChar::Mark_SpacingCombining || category == QChar::Other_Format) {
    return true;
  }
  if (c == U' ') return true;
  if (std::any_of(RawFonts().begin(), RawFonts().end(),
                  [c](const QRawFont& f) { return f.supportsCharacter(static_cast<uint>(c)); })) {
    return true;
  }
  // Few characters get here (none of a title in the fonts above): each is
  // asked once a thread.
  thread_local std::unordered_map<char32_t, bool> fallback;
  const auto known = fallback.find(c);
  if (known != fallback.end()) return known->second;
  return fallback[c] = FallbackDraws(c);
}

}  // namespace

QFont PosterFont(int pixelSize, bool bold) {
  QFont font;
  font.setFamilies(Families());
  // Sizes are in pixels, so the result does not hang on a device's resolution; LineHeight and
  // DrawRuns also read pixelSize(), which is -1 for a font set in points. Qt takes no size under
  // 1.
  font.setPixelSize(std::max(1, pixelSize));
  font.setWeight(bold ? QFont::Bold : QFont::Normal);
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setStyleStrategy(static_cast<QFont::StyleStrategy>(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
  font.setKerning(true);
  return font;
}

QString DrawableText(const QString& text, int* left) {
  QString out;
  out.reserve(text.size());
  int dropped = 0;
  // Walks whole code points, so an emoji made of two UTF-16 units is judged once. Breaks and tabs
  // are tested before the control characters and become spaces, not counted as dropped. "A\n\nB"
  // plus a control character gives "A B" and *left = 1.
  for (const char32_t c : text.toUcs4()) {
    if (c == U'\n' || c == U'\r' || c == U'\t') {
      out.append(QLatin1Char(' '));
    } else if (c < U' ' || c == 0x7F || !IsDrawable(c)) {
      ++dropped;
    } else {
      out.append(QString::fromUcs4(&c, 1));
    }
  }
  if (left) *left = dropped;
  return out.simplified();
}

// The larger of the font's own height and 1.4 times its size: 30 gives at least 42. The count of
// lines that fit and the drawing both rest on it.
int LineHeight(const QFont& font, QPaintDevice* device) {
  const QFontMetrics metrics(font, device);
  return std::max(metrics.height(), static_cast<int>(std::lround(font.pixelSize() * 1.4)));
}

QStringList WrapText(const QString& text, const QFont& font, QPaintDevice* device, int width, int maxLines, bool* cut) {
  QStringList lines;
  if (cut) *cut = false;
  if (text.isEmpty() || width <= 0 || maxLines <= 0) return lines;
  QTextLayout layout(text, font, device);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.setCacheEnabled(true);
  std::vector<int> starts;
  layout.beginLayout();
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    // One line beyond the limit is laid out on purpose: that it exists shows that text is left
    // over. With maxLines 2 the third valid line sets *cut and is not kept.
    if (static_cast<int>(starts.size()) == maxLines) {
      if (cut) *cut = true;
      break;
    }
    starts.push_back(line.textStart());
  }
  layout.endLayout();
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const int start = starts[i];
    const int end = i + 1 < starts.size() ? starts[i + 1] : static_cast<int>(text.size());
    lines.append(text.mid(start, end - start).trimmed());
  }
  if (cut && *cut && !lines.isEmpty()) {
    const QFontMetrics metrics(font, device);
    const QString rest = text.mid(starts.back()).trimmed();
    const QString ellipsis(QChar(0x2026));
    QString last = metrics.elidedText(rest, Qt::ElideRight, width);
    // The metrics may find that the rest fits and return it unchanged; the "…" is added so that
    // the cut shows.
    if (!last.endsWith(ellipsis)) last = lines.back() + ellipsis;
    // elidedText may leave the last line as long as the first ones; keep
    // cutting while the line with its "…" is wider than the box.
    while (last.size() > 1 && TextWidth(last, font, device) > width) last = last.chopped(2) + ellipsis;
    lines.back() = last;
  }
  return lines;
}

double TextWidth(const QString& text, const QFont& font, QPaintDevice* device) {
  QTextLayout layout(text, font, device);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (line.isValid()) line.setNumColumns(static_cast<int>(text.size()));
  layout.endLayout();
  return line.isValid() ? line.naturalTextWidth() : 0.0;
}

double DrawTextLine(QPainter& painter, const QString& text, const QFont& font, const QPointF& baseline,
                    const QColor& colour) {
  QTextLayout layout(text, font, painter.device());
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (!line.isValid()) {
    layout.endLayout();
    return 0.0;
  }
  line.setNumColumns(static_cast<int>(text.size()));
  line.setPosition(QPointF(0, 0));
  layout.endLayout();
  // Qt places glyphs from the top of the line, while the caller gives the baseline: for baseline
  // 100 and ascent 30 the origin is 70, and the glyphs, 30 down in the line, land on 100.
  const QPointF origin(baseline.x(), baseline.y() - line.ascent());
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  QPainterPath outlines;
  // With the odd-even rule, places where two outlines overlap would turn into holes.
  outlines.setFillRule(Qt::WindingFill);
  for (const QGlyphRun& run : line.glyphRuns()) {
    const QRawFont raw = run.rawFont();
    // Colour emoji are not held in plain outlines, so Qt draws these runs itself, at once and thus
    // beneath the outlines filled at the end.
    if (raw.familyName().contains(QStringLiteral("Emoji"), Qt::CaseInsensitive)) {
      QGlyphRun placed = run;
      QList<QPointF> positions = run.positions();
      for (QPointF& p : positions) p += origin;
      placed.setPositions(positions);
      painter.setPen(colour);
      painter.drawGlyphRun(QPointF(0, 0), placed);
      continue;
    }
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
      QPainterPath glyph = raw.pathForGlyph(glyphs[i]);
      glyph.translate(origin + positions[i]);
      outlines.addPath(glyph);
    }
  }
  // One fill for the whole line, so a colour with alpha is not laid twice where glyphs overlap.
  painter.fillPath(outlines, colour);
  painter.restore();
  return line.naturalTextWidth();
}

// The height of the box is not checked; the caller limits the number of lines.
void DrawLines(QPainter& painter, const QRect& box, const QFont& font, const QStringList& lines,
               poster::Box::Align align, const QColor& colour) {
  const QFontMetrics metrics(font, painter.device());
  const int lineHeight = LineHeight(font, painter.device());
  int top = box.y();
  for (const QString& line : lines) {
    const double advance = TextWidth(line, font, painter.device());
    double x = box.x();
    if (align == poster::Box::Align::Centre) x += (box.width() - advance) / 2;
    if (align == poster::Box::Align::Right) x += box.width() - advance;
    // The font's own height is centred in the line: for a line of 42, height 36 and ascent 28 the
    // baseline lies 3 + 28 = 31 below the top.
    const int baseline = top + (lineHeight - metrics.height()) / 2 + metrics.ascent();
    DrawTextLine(painter, line, font, QPointF(std::round(x), baseline), colour);
    top += lineHeight;
  }
}

}  // namespace quellix::render

/*
 * Draws one poster from a layout and its content, and turns pictures from file bytes into images
 * and posters back into bytes. DrawPoster needs a running GUI application and hands the work to
 * PosterPainter, which settles the QR code first and only then fills a canvas: the background,
 * then the boxes in layout order, later ones over earlier ones. What stops a poster goes into its
 * error and leaves the image null; what merely falls short becomes a note. Content strings are
 * read as UTF-8, while messages leave as GBK.
 */
#include "render/PosterRenderer.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <utility>

#include "core/text/Gbk.h"
#include "core/text/MessageLanguage.h"
#include "render/PosterText.h"
#include "render/QrCode.h"

namespace quellix::render {
namespace {

using poster::Box;
using poster::BoxKind;

// At 4 bytes a pixel 8000×8000 comes to 256,000,000 bytes, about 244 MiB, just under the limit
// below; 9000 a side would need about 309 MiB. The messages in DecodePicture spell out 8000 and
// have to change with it.
constexpr int kMaxPictureSide = 8000;
// Enough for a picture of kMaxPictureSide a side at 4 bytes a pixel.
constexpr int kAllocationLimitMb = 256;

QColor ColourOf(const poster::Colour& c) {
  return QColor(c.red, c.green, c.blue, c.alpha);
}

QString Utf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A message with {1} replaced, as GBK.
std::string Told(std::string_view chinese, std::string_view english, const std::string& value = {}) {
  // The value goes in before the conversion, so it has to be UTF-8. The first {1} is replaced; a
  // wording without one ignores the value.
  std::string text(Wording(chinese, english));
  if (const auto at = text.find("{1}"); at != std::string::npos) text.replace(at, 3, value);
  return GbkFromUtf8(text);
}

// The picture scaled to cover the box, its middle kept.
void DrawCovering(QPainter& painter, const QRect& box, const QImage& picture) {
  // One side comes to match the box and the other is at least as long, so no strip stays bare. A
  // picture of 800×600 for a box of 400×400 becomes 533×400, and the source starts at (533 - 400)
  // / 2 = 66.
  const QImage scaled = picture.scaled(box.size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
  const QRect source((scaled.width() - box.width()) / 2, (scaled.height() - box.height()) / 2, box.width(),
                     box.height());
  painter.drawImage(box.topLeft(), scaled, source);
}

// A plain light grey box with a quiet picture mark in its middle.
void DrawPlaceholder(QPainter& painter, const QRect& box) {
  painter.save();
  painter.fillRect(box, QColor(238, 238, 238));
  const int side = std::max(8, std::min(box.width(), box.height()) / 5);
  const QRect mark(box.center().x() - side / 2, box.center().y() - side * 2 / 5, side, side * 4 / 5);
  painter.setRenderHint(QPainter::Antialiasing, true);
  QPen pen(QColor(204, 204, 204));
  pen.setWidth(std::max(2, side / 16));
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(mark, side / 10.0, side / 10.0);
  painter.setBrush(QColor(204, 204, 204));
  painter.setPen(Qt::NoPen);
  QPainterPath hills;
  hills.moveTo(mark.left() + side / 8.0, mark.bottom() - side / 8.0);
  hills.lineTo(mark.left() + side * 0.4, mark.top() + side * 0.35);
  hills.lineTo(mark.left() + side * 0.6, mark.top() + side * 0.55);
  hills.lineTo(mark.left() + side * 0.72, mark.top() + side * 0.45);
  hills.lineTo(mark.right() - side / 8.0, mark.bottom() - side / 8.0);
  hills.closeSubpath();
  painter.drawPath(hills);
  painter.drawEllipse(QPointF(mark.right() - side * 0.28, mark.top() + side * 0.25), side * 0.08, side * 0.08);
  painter.restore();
}

// Parts of one line of text at different sizes on one baseline: "券后 ¥19.90".
struct Run {
  QString text;
  QFont font;
};

// Two passes: the first adds up the widths and takes the greatest ascent and descent, so that
// large and small runs share one baseline; the second draws from left to right. In a box 60 high,
// ascent 30 and descent 10 put the baseline 10 + 30 = 40 below the top. Nothing is clipped here:
// centred runs wider than the box stick out on both sides.
void DrawRuns(QPainter& painter, const QRect& box, const std::vector<Run>& runs, Box::Align align,
              const QColor& colour) {
  double width = 0;
  int ascent = 0;
  int descent = 0;
  for (const Run& run : runs) {
    const QFontMetrics m(run.font, painter.device());
    width += TextWidth(run.text, run.font, painter.device());
    ascent = std::max(ascent, m.ascent());
    descent = std::max(descent, m.descent());
  }
  double x = box.x();
  if (align == Box::Align::Centre) x += (box.width() - width) / 2;
  if (align == Box::Align::Right) x += box.width() - width;
  const int baseline = box.y() + (box.height() - ascent - descent) / 2 + ascent;
  x = std::round(x);
  for (const Run& run : runs) {
    const double advance = DrawTextLine(painter, run.text, run.font, QPointF(x, baseline), colour);
    // DrawTextLine fills glyph outlines, which hold no strike line, so it is drawn here. Its
    // thickness follows the font: 2 pixels at size 28, never under 1.
    if (run.font.strikeOut()) {
      // A line through the middle of the digits.
      const QFontMetrics m(run.font, painter.device());
      const double y = baseline - m.xHeight() * 0.6;
      painter.fillRect(QRectF(x, y, advance, std::max(1.0, run.font.pixelSize() / 14.0)), colour);
    }
    x += advance;
  }
}

double RunsWidth(const std::vector<Run>& runs, QPaintDevice* device) {
  double width = 0;
  for (const Run& run : runs) width += TextWidth(run.text, run.font, device);
  return width;
}

// Never under 6 pixels: 45 × 0.42 gives 19, while 10 × 0.42 = 4.2 is raised to 6.
int Scaled(int size, double factor) {
  return std::max(6, static_cast<int>(std::lround(size * factor)));
}

// Qt keeps this limit for the whole process, so it is set once, whichever thread comes first, and
// before a reader here decodes anything.
void LimitAllocation() {
  static std::once_flag once;
  std::call_once(once, [] { QImageReader::setAllocationLimit(kAllocationLimitMb); });
}

// Draws a single poster. It keeps references to the layout, content and picture and a pointer to
// the result, so these have to outlive it; DrawPoster uses it as a temporary within one statement.
class PosterPainter {
 public:
  PosterPainter(const poster::PosterLayout& layout, const poster::PosterContent& content, const QImage& picture,
                DrawnPoster* out)
      : layout_(layout), content_(content), picture_(picture), out_(out) {}

  // Returns false with out_->error set and the image still null. The link is tested before the
  // canvas is made, so a poster that cannot carry its code costs no drawing. A failed EncodeQr is
  // told as a missing link or as one too long.
  bool Draw() {
    const auto code = EncodeQr(content_.link);
    if (!code) {
      out_->error = content_.link.empty() ? Told("没有推广链接，二维码无从生成，没有生成这张海报。",
                                                 "there is no link for the QR code; no poster was made.")
                                          : Told("链接太长（{1} 字节），二维码装不下，没有生成这张海报。",
                                                 "the link is too long for a QR code ({1} bytes); no poster was made.",
                                                 std::to_string(content_.link.size()));
      return false;
    }
    qr_ = *code;
    for (const Box& box : layout_.boxes) {
      // The code is square, so the shorter side counts. One box with less than a whole pixel for a
      // module refuses the whole poster.
      if (box.kind == BoxKind::Qr && ModulePixels(qr_, std::min(box.width, box.height)) < 1) {
        out_->error = Told("链接太长，二维码在这个版式的二维码框里画不下，没有生成这张海报。",
                           "the link is too long for the QR box of this layout; no poster was made.");
        return false;
      }
    }
    image_ = QImage(layout_.width, layout_.height, QImage::Format_RGB32);
    // A new QImage holds undefined pixels. White beneath lets a background colour with alpha blend
    // over something known.
    image_.fill(Qt::white);
    QPainter painter(&image_);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.fillRect(image_.rect(), ColourOf(layout_.background));
    if (!layout_.backgroundPicture.empty()) {
      const QImage background = LoadFolderPicture(layout_.backgroundPicture);
      if (!background.isNull()) DrawCovering(painter, image_.rect(), background);
    }
    for (const Box& box : layout_.boxes) DrawBox(painter, box);
    // Ended before the image is handed over: Qt makes a deep copy of an image that is still being
    // painted on, and shares the pixels otherwise.
    painter.end();
    out_->image = image_;
    return true;
  }

 private:
  // Returns a null image, with a note, when the file is missing, too large or broken; callers then
  // skip the drawing.
  QImage LoadFolderPicture(const std::filesystem::path& file) {
    LimitAllocation();
    QImage picture;
    const std::u8string name = file.u8string();
    QImageReader reader(
        QString::fromUtf8(reinterpret_cast<const char*>(name.data()), static_cast<qsizetype>(name.size())));
    const QSize size = reader.size();
    if (size.isValid() && size.width() <= kMaxPictureSide && size.height() <= kMaxPictureSide) reader.read(&picture);
    if (picture.isNull()) {
      out_->notes.push_back(Told("版式的图片“{1}”读不出，没有画它。",
                                 "the layout's picture \"{1}\" cannot be read; it was left out.",
                                 std::string(name.begin(), name.end())));
    }
    return picture;
  }

  void DrawBox(QPainter& painter, const Box& box) {
    const QRect rect(box.x, box.y, box.width, box.height);
    // A box with nothing to say is skipped together with its fill, so no bare coloured patch is
    // left. The Price box depends on finalPrice, not on price: without a final price, the
    // FinalPrice box already shows the plain one.
    const bool empty = (box.kind == BoxKind::Coupon && content_.couponAmount.empty() && content_.couponText.empty()) ||
                       (box.kind == BoxKind::SharePassword && content_.tpwd.empty()) ||
                       (box.kind == BoxKind::Price && content_.finalPrice.empty());
    if (empty) return;
    if (box.fill.alpha > 0) {
      if (box.kind == BoxKind::Coupon) {
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(ColourOf(box.fill));
        const double radius = box.height * 0.18;
        painter.drawRoundedRect(rect, radius, radius);
        painter.restore();
      } else {
        painter.fillRect(rect, ColourOf(box.fill));
      }
    }
    switch (box.kind) {
      case BoxKind::Picture:
        if (picture_.isNull()) {
          DrawPlaceholder(painter, rect);
          out_->notes.push_back(Told("没有商品图片，画了占位图。", "no item picture; a placeholder was drawn."));
        } else {
          DrawCovering(painter, rect, picture_);
        }
        break;
      case BoxKind::Title:
        DrawTitle(painter, box);
        break;
      case BoxKind::Price:
        DrawPrice(painter, box);
        break;
      case BoxKind::FinalPrice:
        DrawFinalPrice(painter, box);
        break;
      case BoxKind::Coupon:
        DrawCoupon(painter, box);
        break;
      case BoxKind::Qr:
        DrawQr(painter, rect, qr_, ColourOf(box.colour));
        break;
      case BoxKind::SharePassword:
        DrawText(painter, box, Utf8("淘口令：") + Utf8(content_.tpwd));
        break;
      case BoxKind::Text:
        DrawText(painter, box, Utf8(box.text));
        break;
      case BoxKind::Logo: {
        const QImage logo = LoadFolderPicture(box.file);
        if (!logo.isNull()) {
          const QImage scaled = logo.scaled(rect.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
          painter.drawImage(rect.x() + (rect.width() - scaled.width()) / 2,
                            rect.y() + (rect.height() - scaled.height()) / 2, scaled);
        }
        break;
      }
    }
  }

  // The text wrapped to the box's lines (as many as its height holds);
  // *cut tells whether it was cut.
  QStringList Lines(QPainter& painter, const Box& box, const QString& text, const QFont& font, bool* cut,
                    int* dropped) {
    const QString drawable = DrawableText(text, dropped);
    const int lineHeight = LineHeight(font, painter.device());
    // The smaller of the layout's count and what the height holds: 3 lines wanted in a height of
    // 100 at 42 a line give 100 / 42 = 2. At least one line is kept, even in a box too low for it.
    const int fitting = std::max(1, std::min(box.lines, box.height / std::max(1, lineHeight)));
    return WrapText(drawable, font, painter.device(), box.width, fitting, cut);
  }

  // A text other than the title: the 淘口令 or a fixed text.
  void DrawText(QPainter& painter, const Box& box, const QString& text) {
    const QFont font = PosterFont(box.fontSize, box.bold);
    int dropped = 0;
    const QStringList lines = Lines(painter, box, text, font, nullptr, &dropped);
    NoteDropped(dropped);
    const QRect rect(box.x, box.y, box.width, box.height);
    const int used = static_cast<int>(lines.size()) * LineHeight(font, painter.device());
    // One line in a box higher than it: in the middle.
    const QRect at = lines.size() == 1 && used < rect.height()
                         ? QRect(rect.x(), rect.y() + (rect.height() - used) / 2, rect.width(), used)
                         : rect;
    DrawLines(painter, at, font, lines, box.align, ColourOf(box.colour));
  }

  void NoteDropped(int dropped) {
    if (dropped > 0) {
      out_->notes.push_back(Told("有 {1} 个字符没有字体能画，已略去。",
                                 "{1} characters that no font can draw were left out.", std::to_string(dropped)));
    }
  }

  // On a layer of its own, to find the bounding box of its pixels.
  void DrawTitle(QPainter& painter, const Box& box) {
    // A margin of one font size on each side catches strokes that reach outside the box; without
    // it they would be missing from both the ink and the poster.
    const int margin = box.fontSize;
    QImage layer(box.width + 2 * margin, box.height + 2 * margin, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    const QFont font = PosterFont(box.fontSize, box.bold);
    bool cut = false;
    int dropped = 0;
    QStringList lines;
    {
      QPainter layerPainter(&layer);
      layerPainter.setRenderHint(QPainter::Antialiasing, true);
      layerPainter.setRenderHint(QPainter::TextAntialiasing, true);
      lines = Lines(layerPainter, box, Utf8(content_.title), font, &cut, &dropped);
      DrawLines(layerPainter, QRect(margin, margin, box.width, box.height), font, lines, box.align,
                ColourOf(box.colour));
    }
    NoteDropped(dropped);
    if (cut) out_->notes.push_back(Told("标题太长，截短了。", "the title was too long and was cut."));
    // Layer pixel (margin, margin) is the box's corner. With box.x = 40 and a font of 30, ink at
    // 35 in the layer lies at 35 + 40 - 30 = 45 on the poster. Of two title boxes, the later one's
    // ink stays.
    out_->titleInk = Ink(layer).translated(box.x - margin, box.y - margin);
    painter.drawImage(box.x - margin, box.y - margin, layer);
  }

  // Works on the transparent layer, where a pixel with alpha belongs to the title, faint edges
  // included. Without such a pixel right stays -1 and the result is an empty rectangle.
  static QRect Ink(const QImage& layer) {
    int left = layer.width();
    int right = -1;
    int top = layer.height();
    int bottom = -1;
    for (int y = 0; y < layer.height(); ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
      for (int x = 0; x < layer.width(); ++x) {
        if (qAlpha(line[x]) == 0) continue;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
  }

  // The label stays plain; the amount alone carries the strike flag that DrawRuns reads.
  void DrawPrice(QPainter& painter, const Box& box) {
    if (content_.price.empty()) return;
    QFont font = PosterFont(box.fontSize, box.bold);
    QFont struck = font;
    struck.setStrikeOut(true);
    DrawRuns(painter, QRect(box.x, box.y, box.width, box.height),
             {{Utf8("原价 "), font}, {Utf8("¥") + Utf8(content_.price), struck}}, box.align, ColourOf(box.colour));
  }

  void DrawFinalPrice(QPainter& painter, const Box& box) {
    const bool coupon = !content_.finalPrice.empty();
    const std::string& price = coupon ? content_.finalPrice : content_.price;
    if (price.empty()) return;
    const QRect rect(box.x, box.y, box.width, box.height);
    // Takes the first size that fits: at scale 0.9 a font of 50 gives 45 for the digits, 25 for ¥
    // and 19 for the label. The eighth and last try, at about 0.3, is drawn even if too wide.
    // Rounding leaves that scale just above 0.3 and so inside the loop; another start or step
    // needs both bounds worked out anew.
    for (double scale = 1.0; scale > 0.3; scale -= 0.1) {
      const int size = Scaled(box.fontSize, scale);
      std::vector<Run> runs;
      if (coupon) runs.push_back({Utf8("券后 "), PosterFont(Scaled(size, 0.42), false)});
      runs.push_back({Utf8("¥"), PosterFont(Scaled(size, 0.55), box.bold)});
      runs.push_back({Utf8(price), PosterFont(size, box.bold)});
      if (RunsWidth(runs, painter.device()) <= box.width || scale < 0.4) {
        DrawRuns(painter, rect, runs, box.align, ColourOf(box.colour));
        return;
      }
    }
  }

  void DrawCoupon(QPainter& painter, const Box& box) {
    const QRect rect(box.x, box.y, box.width, box.height);
    const int pad = box.height / 3;
    const QRect inner = rect.adjusted(pad, 0, -pad, 0);
    std::vector<Run> runs;
    if (!content_.couponAmount.empty()) {
      runs.push_back({Utf8("券 ¥") + Utf8(content_.couponAmount), PosterFont(box.fontSize, box.bold)});
    }
    if (!content_.couponText.empty()) {
      const QString text = DrawableText(Utf8(content_.couponText), nullptr);
      std::vector<Run> withText = runs;
      withText.push_back({(runs.empty() ? QString() : QStringLiteral("  ")) + text,
                          PosterFont(Scaled(box.fontSize, runs.empty() ? 1.0 : 0.8), false)});
      // The text joins the amount only if both fit within the padding; otherwise it is left out
      // whole, without a note. With no amount it is taken at any width.
      if (RunsWidth(withText, painter.device()) <= inner.width() || runs.empty()) runs = std::move(withText);
    }
    const Box::Align align = box.align == Box::Align::Left ? Box::Align::Centre : box.align;
    painter.save();
    // Runs are not shrunk here, so what is too wide ends at the box's edge. The restore lifts the
    // clip for the boxes that follow.
    painter.setClipRect(rect);
    DrawRuns(painter, inner, runs, align, ColourOf(box.colour));
    painter.restore();
  }

  const poster::PosterLayout& layout_;
  const poster::PosterContent& content_;
  const QImage& picture_;
  DrawnPoster* out_;
  QrModules qr_;
  QImage image_;
};

}  // namespace

// Checks go from cheap to costly: format, size, then the pixels. A failure returns a null image
// and fills *reason; success clears it. reason may be null.
QImage DecodePicture(std::string_view bytes, std::string* reason) {
  LimitAllocation();
  const auto fail = [reason](std::string why) {
    if (reason) *reason = std::move(why);
    return QImage();
  };
  QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QByteArray format = reader.format();
  // With no file name or format given, the reader goes by the content. An unknown format comes
  // back empty and is refused here too.
  if (format != "jpeg" && format != "png" && format != "webp") {
    return fail(
        Told("图片不是 JPEG、PNG 或 WebP，读不出。", "the picture is no JPEG, PNG or WebP and cannot be read."));
  }
  const QSize size = reader.size();
  if (!size.isValid())
    return fail(Told("图片已损坏，读不出它的大小。", "the picture is broken: its size cannot be read."));
  // Either side decides: 8000×8000 passes, 9000×100 does not, few as its pixels are.
  if (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide) {
    return fail(Told("图片有 {1} 像素，每边超过 8000 像素，没有读它。",
                     "the picture has {1} pixels, more than 8000 a side; it was not read.",
                     std::to_string(size.width()) + "×" + std::to_string(size.height())));
  }
  QImage image;
  if (!reader.read(&image) || image.isNull()) {
    return fail(Told("图片已损坏，读不出：{1}。", "the picture is broken and cannot be read: {1}.",
                     reader.errorString().toStdString()));
  }
  if (reason) reason->clear();
  return image;
}

namespace {

QByteArray Encoded(const QImage& poster, const char* format, int quality) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (poster.isNull() || !poster.save(&buffer, format, quality)) return {};
  return bytes;
}

}  // namespace

QByteArray EncodePng(const QImage& poster) {
  // Qt's PNG quality 70 is zlib level 2: a fifth larger than level 6 and twice as fast.
  return Encoded(poster, "PNG", 70);
}

QByteArray EncodeJpeg(const QImage& poster) {
  return Encoded(poster, "JPEG", 90);
}

DrawnPoster DrawPoster(const poster::PosterLayout& layout, const poster::PosterContent& content,
                       const QImage& picture) {
  DrawnPoster drawn;
  // A missing application and a plain QCoreApplication both end here, since the cast gives null
  // for either.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
    // Fonts need a GUI application (RenderApplication starts one).
    drawn.error = Told("绘图环境没有启动，没有生成这张海报。",
                       "nothing can be drawn without a GUI application; no poster was made.");
    return drawn;
  }
  PosterPainter(layout, content, picture, &drawn).Draw();
  return drawn;
}

}  // namespace quellix::render

#include "core/poster/PosterLayout.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>
#include <utility>

#include "core/platform/Utf8Path.h"
#include "core/text/Gbk.h"
#include "core/text/MessageLanguage.h"

namespace quellix::poster {
namespace {

// These limits are applied while a layout file is read; the built-in layouts are made directly and
// do not pass through them.
constexpr int kMinCanvas = 100;
constexpr int kMaxCanvas = 4000;
constexpr int kMinFont = 6;
constexpr int kMaxFont = 400;
constexpr int kMaxLines = 20;
// The messages about too large a file spell out "64 KiB", so a new limit needs new wording in
// ParseLayout and LoadLayout too.
constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t{64} * 1024;
constexpr const char* kLayoutFile = "layout.txt";

constexpr Colour kRed{230, 33, 41, 255};
constexpr Colour kInk{34, 34, 34, 255};
constexpr Colour kGrey{136, 136, 136, 255};
constexpr Colour kWhite{255, 255, 255, 255};

Box MakeBox(BoxKind kind, int x, int y, int width, int height, int fontSize = 28, Colour colour = kInk) {
  Box box;
  box.kind = kind;
  box.x = x;
  box.y = y;
  box.width = width;
  box.height = height;
  box.fontSize = fontSize;
  box.colour = colour;
  return box;
}

// Like the helpers below, takes a box by value and returns the changed copy, so that calls nest
// inside a box list: Filled(Bold(MakeBox(...)), kRed) gives a bold box on red.
Box Bold(Box box) {
  box.bold = true;
  return box;
}
Box Lines(Box box, int lines) {
  box.lines = lines;
  return box;
}
Box Filled(Box box, Colour fill) {
  box.fill = fill;
  return box;
}
Box Aligned(Box box, Box::Align align) {
  box.align = align;
  return box;
}
Box Fixed(Box box, std::string text) {
  box.text = std::move(text);
  return box;
}

constexpr const char* kScanHint = "长按识别二维码";

// 750×1334, for WeChat: the picture on top, the title and the prices below
// it, the QR code at the right.
PosterLayout Tall() {
  // The places depend on each other: the QR box ends at 926 + 292 = 1218, just above its hint at
  // 1220, and the bottom band ends at 1262 + 72 = 1334, the canvas height. Moving one box means
  // checking its neighbours.
  PosterLayout l;
  l.name = "tall";
  l.width = 750;
  l.height = 1334;
  l.background = kWhite;
  l.boxes = {
      MakeBox(BoxKind::Picture, 0, 0, 750, 750),
      Lines(MakeBox(BoxKind::Title, 40, 778, 670, 138, 32, kInk), 3),
      Bold(MakeBox(BoxKind::FinalPrice, 40, 936, 372, 84, 64, kRed)),
      MakeBox(BoxKind::Price, 40, 1024, 372, 40, 26, kGrey),
      Filled(Bold(MakeBox(BoxKind::Coupon, 40, 1076, 372, 60, 28, kWhite)), kRed),
      Lines(MakeBox(BoxKind::SharePassword, 40, 1160, 372, 72, 24, {102, 102, 102, 255}), 2),
      MakeBox(BoxKind::Qr, 428, 926, 292, 292, 28, kInk),
      Aligned(Fixed(MakeBox(BoxKind::Text, 428, 1220, 292, 36, 24, kGrey), kScanHint), Box::Align::Centre),
      Aligned(Fixed(Filled(MakeBox(BoxKind::Text, 0, 1262, 750, 72, 26, kRed), {255, 240, 240, 255}),
                    "好物推荐 · 扫码直达"),
              Box::Align::Centre),
  };
  return l;
}

// 1080×1080: the picture at the left, prices and the QR code at the right.
PosterLayout Square() {
  // The picture takes the full width of the top 600 pixels; the title runs below it, then the
  // prices stand at the left with the QR code at the right.
  PosterLayout l;
  l.name = "square";
  l.width = 1080;
  l.height = 1080;
  l.background = kWhite;
  l.boxes = {
      MakeBox(BoxKind::Picture, 0, 0, 1080, 600),
      Lines(MakeBox(BoxKind::Title, 48, 624, 984, 104, 36, kInk), 2),
      Bold(MakeBox(BoxKind::FinalPrice, 48, 744, 640, 96, 72, kRed)),
      MakeBox(BoxKind::Price, 48, 842, 640, 44, 28, kGrey),
      Filled(Bold(MakeBox(BoxKind::Coupon, 48, 900, 560, 64, 30, kWhite)), kRed),
      Lines(MakeBox(BoxKind::SharePassword, 48, 984, 640, 44, 24, {102, 102, 102, 255}), 1),
      MakeBox(BoxKind::Qr, 736, 740, 296, 296, 28, kInk),
      Aligned(Fixed(MakeBox(BoxKind::Text, 736, 1036, 296, 36, 24, kGrey), kScanHint), Box::Align::Centre),
  };
  return l;
}

// 1200×628, for a link preview: the picture at the left, the rest at the right.
PosterLayout Wide() {
  // The picture is a 628 pixel square as high as the canvas, so the other boxes start at x 660.
  // The share password and the scan hint stand beside the QR box, which ends at 660 + 250 = 910.
  PosterLayout l;
  l.name = "wide";
  l.width = 1200;
  l.height = 628;
  l.background = kWhite;
  l.boxes = {
      MakeBox(BoxKind::Picture, 0, 0, 628, 628),
      Lines(MakeBox(BoxKind::Title, 660, 30, 508, 126, 28, kInk), 3),
      Bold(MakeBox(BoxKind::FinalPrice, 660, 164, 508, 80, 60, kRed)),
      MakeBox(BoxKind::Price, 660, 246, 508, 38, 24, kGrey),
      Filled(Bold(MakeBox(BoxKind::Coupon, 660, 294, 460, 54, 26, kWhite)), kRed),
      MakeBox(BoxKind::Qr, 660, 366, 250, 250, 28, kInk),
      Lines(MakeBox(BoxKind::SharePassword, 930, 390, 238, 100, 22, {102, 102, 102, 255}), 3),
      Fixed(MakeBox(BoxKind::Text, 930, 560, 238, 36, 22, kGrey), kScanHint),
  };
  return l;
}

// ---- The layout file ----

struct KindName {
  std::string_view name;
  BoxKind kind;
};
// The words that may start a box line, matched exactly and in lower case. The "unknown" message at
// the end of ReadLine lists the same words and has to change with this table.
constexpr KindName kKinds[] = {
    {"picture", BoxKind::Picture},       {"title", BoxKind::Title},   {"price", BoxKind::Price},
    {"finalprice", BoxKind::FinalPrice}, {"coupon", BoxKind::Coupon}, {"qr", BoxKind::Qr},
    {"tpwd", BoxKind::SharePassword},    {"text", BoxKind::Text},     {"logo", BoxKind::Logo},
};

// A message with {1}, {2} replaced (values UTF-8), as GBK.
std::string Told(std::string_view chinese, std::string_view english, const std::vector<std::string>& values = {}) {
  std::string text(Wording(chinese, english));
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::string mark = "{" + std::to_string(i + 1) + "}";
    // The search goes on behind the inserted value, so a value that itself contains the mark, such
    // as a user's word "{1}", is not replaced again without end.
    for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + values[i].size())) {
      text.replace(at, mark.size(), values[i]);
    }
  }
  return GbkFromUtf8(text);
}

// Carries the first fault of a load to the caller's LayoutError, which may be null. Later faults
// do not overwrite the first one. The methods return false so that a reader can report and fail in
// one statement.
class Fault {
 public:
  explicit Fault(LayoutError* error) : error_(error) {}
  // Always false, for `return fault.At(...)`.
  bool At(int line, std::string message) {
    if (error_ && !set_) {
      error_->line = line;
      error_->message = std::move(message);
    }
    set_ = true;
    return false;
  }
  // A fault of one line: "第 3 行：…".
  bool Line(int line, std::string_view chinese, std::string_view english, std::vector<std::string> values = {}) {
    // The line number goes in front as {1}, so the texts passed to Line count their own values
    // from {2}.
    values.insert(values.begin(), std::to_string(line));
    return At(line, Told("layout.txt 第 {1} 行：" + std::string(chinese),
                         "layout.txt line {1}: " + std::string(english), values));
  }

 private:
  LayoutError* error_;
  bool set_ = false;
};

// Checks the whole text and, on failure, sets badAt to the first byte of the faulty sequence,
// which ParseLayout turns into a line number. On success badAt is left alone.
bool IsUtf8(std::string_view text, std::size_t* badAt) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t n = 0;
    std::uint32_t low = 0;
    if (c < 0x80) {
      ++i;
      continue;
    }
    if ((c & 0xE0) == 0xC0) {
      n = 1;
      low = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2;
      low = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3;
      low = 0x10000;
    } else {
      *badAt = i;
      return false;
    }
    // Keeps the payload bits of the lead byte: 0x3F >> n is 0x1F for a two-byte sequence, 0x0F for
    // three bytes and 0x07 for four.
    std::uint32_t code = c & (0x3F >> n);
    for (std::size_t k = 1; k <= n; ++k) {
      if (i + k >= text.size()) {
        *badAt = i;
        return false;
      }
      const auto t = static_cast<unsigned char>(text[i + k]);
      if ((t & 0xC0) != 0x80) {
        *badAt = i;
        return false;
      }
      code = (code << 6) | (t & 0x3Fu);
    }
    // Refuses a code written longer than needed, one above the Unicode range, and surrogates. The
    // bytes C0 80 decode to 0, which is below 0x80, and so are refused.
    if (code < low || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      *badAt = i;
      return false;
    }
    i += n + 1;
  }
  return true;
}

// A line's words: blank-separated, a value in double quotes ("…") keeps its
// blanks (key="a b").
std::vector<std::string> Words(std::string_view line, bool* unclosed) {
  std::vector<std::string> words;
  std::size_t i = 0;
  *unclosed = false;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string word;
    // Quoted and unquoted pieces that touch form one word, and the quotes are dropped: text="a b"
    // becomes the single word text=a b. There is no escape, so a value cannot hold a double quote.
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
      if (line[i] == '"') {
        const auto close = line.find('"', i + 1);
        if (close == std::string_view::npos) {
          *unclosed = true;
          return words;
        }
        word.append(line.substr(i + 1, close - i - 1));
        i = close + 1;
        continue;
      }
      word.push_back(line[i++]);
    }
    words.push_back(std::move(word));
  }
  return words;
}

// The whole text must be the number: "12px" stops before the end, an empty text has no digits, and
// a value too big for int sets ec. A minus sign is accepted, so callers check the range
// themselves.
std::optional<int> Integer(std::string_view text) {
  int value = 0;
  const auto* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

std::optional<Colour> ColourOf(std::string_view text) {
  if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return std::nullopt;
  std::uint8_t parts[4] = {0, 0, 0, 255};
  // Reads two hex digits at a time: "#e62129" gives 230, 33 and 41. With seven characters the loop
  // ends after three pairs, and alpha keeps its preset 255.
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    unsigned value = 0;
    const auto* first = text.data() + 1 + i;
    const auto [ptr, ec] = std::from_chars(first, first + 2, value, 16);
    // The pointer check catches a pair with only one hex digit, such as "1g", where from_chars
    // succeeds after the first character.
    if (ec != std::errc() || ptr != first + 2) return std::nullopt;
    parts[i / 2] = static_cast<std::uint8_t>(value);
  }
  return Colour{parts[0], parts[1], parts[2], parts[3]};
}

// A picture of the layout's folder: a plain file name that names an existing file.
bool FolderFile(const std::string& name, const std::filesystem::path& folder, int line, Fault& fault,
                std::filesystem::path* out) {
  // Separators, a colon and the dot names are refused before the join, because folder / name could
  // otherwise lead out of the layout's folder; an absolute path would even replace the folder.
  const bool plain = !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
                     name.find('\\') == std::string::npos && name.find(':') == std::string::npos;
  if (!plain) {
    return fault.Line(line, "图片“{2}”要写成版式文件夹里的文件名，不带文件夹。",
                      "the picture \"{2}\" must be a file name of the layout's folder, without folders.", {name});
  }
  const auto path = folder / platform::Utf8Path(name);
  // The error_code form turns a failed lookup into the message below instead of an exception.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    return fault.Line(line, "版式文件夹里没有图片“{2}”，请把它放进文件夹。",
                      "the layout's folder has no picture \"{2}\"; put it into the folder.", {name});
  }
  *out = path;
  return true;
}

// Applies one key=value word to the box. The value goes into the box only after it has passed its
// check, and a key given twice keeps the later value. A false return means the fault is already
// recorded.
bool ReadOption(const std::string& word, int line, Box* box, const std::filesystem::path& folder, Fault& fault) {
  const auto eq = word.find('=');
  // The split is at the first "=", so a text may contain more of them: text=a=b gives "a=b". A
  // word that starts with "=" has no key and is refused.
  if (eq == std::string::npos || eq == 0) {
    return fault.Line(line, "“{2}”应写成 键=值。", "\"{2}\" should be written key=value.", {word});
  }
  const std::string key = word.substr(0, eq);
  const std::string value = word.substr(eq + 1);
  const auto number = [&](int low, int high, int* out) {
    const auto n = Integer(value);
    if (!n) return fault.Line(line, "“{2}”不是整数。", "\"{2}\" is not a whole number.", {value});
    if (*n < low || *n > high) {
      return fault.Line(line, "{2} 须在 {3} 到 {4} 之间。", "{2} must be between {3} and {4}.",
                        {key, std::to_string(low), std::to_string(high)});
    }
    *out = *n;
    return true;
  };
  const auto colour = [&](Colour* out) {
    const auto c = ColourOf(value);
    if (!c) {
      return fault.Line(line, "“{2}”不是颜色，请写成 #rrggbb 或 #rrggbbaa。",
                        "\"{2}\" is not a colour; write #rrggbb or #rrggbbaa.", {value});
    }
    *out = *c;
    return true;
  };
  if (key == "size") return number(kMinFont, kMaxFont, &box->fontSize);
  if (key == "lines") return number(1, kMaxLines, &box->lines);
  if (key == "colour" || key == "color") return colour(&box->colour);
  if (key == "fill") return colour(&box->fill);
  if (key == "weight") {
    if (value != "bold" && value != "normal") {
      return fault.Line(line, "weight 只能是 normal 或 bold。", "weight must be normal or bold.");
    }
    box->bold = value == "bold";
    return true;
  }
  if (key == "align") {
    if (value == "left") {
      box->align = Box::Align::Left;
    } else if (value == "centre" || value == "center") {
      box->align = Box::Align::Centre;
    } else if (value == "right") {
      box->align = Box::Align::Right;
    } else {
      return fault.Line(line, "align 只能是 left、centre 或 right。", "align must be left, centre or right.");
    }
    return true;
  }
  // text and file belong to one kind of box each; on another kind they fall through to the
  // "unknown setting" fault.
  if (key == "text" && box->kind == BoxKind::Text) {
    box->text = value;
    return true;
  }
  if (key == "file" && box->kind == BoxKind::Logo) return FolderFile(value, folder, line, fault, &box->file);
  return fault.Line(
      line, "不认识的设置“{2}”（可用：size、colour、fill、weight、lines、align，text 框的 text，logo 框的 file）。",
      "unknown setting \"{2}\" (known: size, colour, fill, weight, lines, align, text for a text box, "
      "file for a logo box).",
      {key});
}

// Reads a box line whose words[0] is the kind, words[1] to words[4] the place and size, and the
// rest options: "qr 428 926 292 292" is the shortest form. The box joins the layout only when the
// whole line is right.
bool ReadBox(const std::vector<std::string>& words, BoxKind kind, int line, const std::filesystem::path& folder,
             Fault& fault, PosterLayout* layout) {
  if (words.size() < 5) {
    return fault.Line(line, "框要写成：种类 x y 宽 高 [键=值 …]。",
                      "a box is written: kind x y width height [key=value …].");
  }
  Box box;
  box.kind = kind;
  // ParseLayout checks the box against the canvas after the last line and needs this number to
  // name the right line.
  box.line = line;
  int* places[] = {&box.x, &box.y, &box.width, &box.height};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto n = Integer(words[i + 1]);
    if (!n) return fault.Line(line, "“{2}”不是整数。", "\"{2}\" is not a whole number.", {words[i + 1]});
    *places[i] = *n;
  }
  // Only the size is checked here. A negative x or y passes and is refused in ParseLayout,
  // together with boxes that leave the canvas.
  if (box.width <= 0 || box.height <= 0) {
    return fault.Line(line, "框的宽和高须大于 0。", "a box's width and height must be above 0.");
  }
  for (std::size_t i = 5; i < words.size(); ++i) {
    if (!ReadOption(words[i], line, &box, folder, fault)) return false;
  }
  // Checked after the options, since the file or text may stand anywhere among them. An empty
  // text="" counts as missing.
  if (kind == BoxKind::Logo && box.file.empty()) {
    return fault.Line(line, "logo 框要写 file=图片文件名。", "a logo box needs file=picture file name.");
  }
  if (kind == BoxKind::Text && box.text.empty()) {
    return fault.Line(line, "text 框要写 text=\"文字\"。", "a text box needs text=\"words\".");
  }
  layout->boxes.push_back(std::move(box));
  return true;
}

// Handles one line without its line feed and sends it on by its first word. Blank lines and lines
// starting with "#" succeed without changing the layout. A repeated canvas or background line
// replaces the value set before.
bool ReadLine(std::string_view raw, int line, const std::filesystem::path& folder, Fault& fault, bool* sawCanvas,
              PosterLayout* layout) {
  // Files with Windows line ends leave a carriage return here, which would otherwise stick to the
  // last word and make a number like "750" fail.
  if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
  bool unclosed = false;
  const auto words = Words(raw, &unclosed);
  if (unclosed) return fault.Line(line, "引号没有配对。", "a quotation mark is not closed.");
  if (words.empty() || words[0].starts_with('#')) return true;
  const std::string& head = words[0];
  if (head == "canvas") {
    if (words.size() != 3)
      return fault.Line(line, "画布要写成：canvas 宽 高。", "the canvas is written: canvas width height.");
    for (std::size_t i = 1; i <= 2; ++i) {
      const auto n = Integer(words[i]);
      if (!n) return fault.Line(line, "“{2}”不是整数。", "\"{2}\" is not a whole number.", {words[i]});
      if (*n < kMinCanvas || *n > kMaxCanvas) {
        return fault.Line(line, "画布每边须在 {2} 到 {3} 像素之间。",
                          "each side of the canvas must be {2} to {3} pixels.",
                          {std::to_string(kMinCanvas), std::to_string(kMaxCanvas)});
      }
      (i == 1 ? layout->width : layout->height) = *n;
    }
    *sawCanvas = true;
    return true;
  }
  if (head == "background") {
    if (words.size() != 2) {
      return fault.Line(line, "背景要写成：background #rrggbb 或 background 图片文件名。",
                        "the background is written: background #rrggbb or background picture-file.");
    }
    // A leading "#" decides for a colour, so a picture whose name starts with "#" cannot be the
    // background. Colour and picture go into separate fields; setting one does not clear the
    // other.
    if (words[1].starts_with('#')) {
      const auto c = ColourOf(words[1]);
      if (!c) {
        return fault.Line(line, "“{2}”不是颜色，请写成 #rrggbb 或 #rrggbbaa。",
                          "\"{2}\" is not a colour; write #rrggbb or #rrggbbaa.", {words[1]});
      }
      layout->background = *c;
      return true;
    }
    return FolderFile(words[1], folder, line, fault, &layout->backgroundPicture);
  }
  for (const auto& k : kKinds) {
    if (head == k.name) return ReadBox(words, k.kind, line, folder, fault, layout);
  }
  return fault.Line(line,
                    "不认识“{2}”：一行以 canvas、background "
                    "或框的种类（picture、title、price、finalprice、coupon、qr、tpwd、text、logo）开头。",
                    "unknown \"{2}\": a line starts with canvas, background or a box kind (picture, title, price, "
                    "finalprice, coupon, qr, tpwd, text, logo).",
                    {head});
}

bool IsBuiltInName(std::string_view name) {
  // begin() and end() come from two calls, which works because BuiltInLayouts returns a reference
  // to the same vector each time.
  return std::any_of(BuiltInLayouts().begin(), BuiltInLayouts().end(),
                     [name](const PosterLayout& l) { return l.name == name; });
}

// The folders of user layouts, the later winning on equal names.
std::vector<std::filesystem::path> LayoutRoots(const std::string& dataDir, const std::string& configFile) {
  // An empty argument adds no folder, so the list may hold none, one or two roots. LoadLayout
  // relies on this order and reverses it to try the config file's folder first.
  std::vector<std::filesystem::path> roots;
  if (!dataDir.empty()) roots.push_back(platform::Utf8Path(dataDir) / "template" / "poster");
  if (!configFile.empty()) roots.push_back(platform::Utf8Path(configFile).parent_path() / "template" / "poster");
  return roots;
}

// A folder name that can name a layout: letters, digits, '-', '_' and any non-ASCII character.
bool IsLayoutName(std::string_view name) {
  // Tests bytes, so each byte of a non-ASCII UTF-8 character passes. Dots and slashes do not,
  // which keeps names like ".." from leaving the layout root when LoadLayout joins them to it.
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || c == '-' ||
           c == '_';
  });
}

}  // namespace

const std::vector<PosterLayout>& BuiltInLayouts() {
  // Built on the first call and kept until the program ends, so references into it stay valid.
  static const std::vector<PosterLayout> layouts = {Tall(), Square(), Wide()};
  return layouts;
}

// The order of the checks matters: size and UTF-8 first, so that the line reader gets bounded,
// valid text; then the lines; then the canvas, the fit of the boxes and the QR box, which need the
// complete layout. A folder is passed because picture names are looked up in it.
std::optional<PosterLayout> ParseLayout(std::string_view text, const std::string& name,
                                        const std::filesystem::path& folder, LayoutError* error) {
  Fault fault(error);
  if (text.size() > kMaxFileBytes) {
    fault.At(
        0, Told("layout.txt 超过 64 KiB，版式文件不能这么大。", "layout.txt is over 64 KiB, too large for a layout."));
    return std::nullopt;
  }
  if (std::size_t bad = 0; !IsUtf8(text, &bad)) {
    const int line =
        1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(bad), '\n'));
    fault.Line(line, "不是 UTF-8 文字，请把 layout.txt 存为 UTF-8。", "not UTF-8 text; save layout.txt as UTF-8.");
    return std::nullopt;
  }
  // A byte order mark left in place would stick to the first word, and "canvas" on the first line
  // would not be recognised.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  PosterLayout layout;
  layout.name = name;
  layout.boxes.clear();
  bool sawCanvas = false;
  int line = 0;
  // The "<=" lets an empty text, or the rest after a final line feed, count as one empty line. At
  // the last line end is text.size(), so start moves past it and the loop ends.
  for (std::size_t start = 0; start <= text.size();) {
    ++line;
    auto end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    if (!ReadLine(text.substr(start, end - start), line, folder, fault, &sawCanvas, &layout)) return std::nullopt;
    start = end + 1;
  }
  if (!sawCanvas) {
    fault.At(0, Told("layout.txt 没有画布，请加一行 canvas 宽 高。",
                     "layout.txt has no canvas; add a line canvas width height."));
    return std::nullopt;
  }
  // Waits until all lines are read, since the canvas line may come after the boxes. Touching the
  // edge is allowed: on a 750 pixel canvas x 600 with width 150 fits, while width 200 reaches 800
  // and is refused.
  for (const Box& box : layout.boxes) {
    if (box.x < 0 || box.y < 0 || box.x + box.width > layout.width || box.y + box.height > layout.height) {
      fault.Line(box.line, "框超出了画布（{2}×{3}），请把它移进画布。",
                 "the box leaves the canvas ({2}×{3}); move it inside.",
                 {std::to_string(layout.width), std::to_string(layout.height)});
      return std::nullopt;
    }
  }
  if (std::none_of(layout.boxes.begin(), layout.boxes.end(), [](const Box& b) { return b.kind == BoxKind::Qr; })) {
    fault.At(0, Told("layout.txt 没有二维码框，请加一行 qr x y 宽 高。",
                     "layout.txt has no QR box; add a line qr x y width height."));
    return std::nullopt;
  }
  return layout;
}

// Lists the built-in names in their fixed order, then the user's names sorted by their bytes. It
// looks for a layout.txt but does not read it, so a listed layout can still fail in LoadLayout.
std::vector<std::string> LayoutNames(const std::string& dataDir, const std::string& configFile) {
  std::vector<std::string> names;
  for (const auto& l : BuiltInLayouts()) names.push_back(l.name);
  std::vector<std::string> own;
  for (const auto& root : LayoutRoots(dataDir, configFile)) {
    std::error_code ec;
    // A root that does not exist sets ec and ends the loop at once, so missing folders just add no
    // names.
    for (std::filesystem::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = platform::Utf8Text(it->path().filename());
      std::error_code fileEc;
      if (!IsLayoutName(name) || IsBuiltInName(name) ||
          !std::filesystem::is_regular_file(it->path() / kLayoutFile, fileEc)) {
        continue;
      }
      // A name present under both roots is listed once; LoadLayout picks which folder it stands
      // for.
      if (std::find(own.begin(), own.end(), name) == own.end()) own.push_back(name);
    }
  }
  std::sort(own.begin(), own.end());
  names.insert(names.end(), own.begin(), own.end());
  return names;
}

// Returns a copy of a built-in layout, or the parsed file of a user layout. Built-in names are
// tried first, so a user folder called "tall" is not reached. On failure the result is empty and
// error, unless null, says why.
std::optional<PosterLayout> LoadLayout(std::string_view name, const std::string& dataDir, const std::string& configFile,
                                       LayoutError* error) {
  for (const auto& l : BuiltInLayouts()) {
    if (l.name == name) return l;
  }
  Fault fault(error);
  const std::string wanted(name);
  if (IsLayoutName(wanted)) {
    auto roots = LayoutRoots(dataDir, configFile);
    std::reverse(roots.begin(), roots.end());  // beside config.ini first
    for (const auto& root : roots) {
      const auto folder = root / platform::Utf8Path(wanted);
      const auto file = folder / kLayoutFile;
      std::error_code ec;
      // Only a missing file leads on to the next root. Once a layout.txt is found, its fault is
      // reported, and an older copy under the other root is not used in its place.
      if (!std::filesystem::is_regular_file(file, ec)) continue;
      // Measured before reading, so that a huge file is not loaded into memory. If the size cannot
      // be told, reading goes on and ParseLayout measures the text.
      const auto size = std::filesystem::file_size(file, ec);
      if (!ec && size > kMaxFileBytes) {
        fault.At(0, Told("layout.txt 超过 64 KiB，版式文件不能这么大。",
                         "layout.txt is over 64 KiB, too large for a layout."));
        return std::nullopt;
      }
      std::ifstream in(file, std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      // Only the input stream is checked. Copying an empty file sets the fail state on text, not a
      // read error on in, so it reaches ParseLayout and gets the message about the missing canvas.
      if (!in.is_open() || in.bad()) {
        fault.At(0,
                 Told("读不出版式“{1}”的 layout.txt。", "the layout.txt of layout \"{1}\" cannot be read.", {wanted}));
        return std::nullopt;
      }
      return ParseLayout(text.str(), wanted, folder, error);
    }
  }
  fault.At(0,
           Told("没有叫“{1}”的海报版式；可选的有 tall、square、wide 和 template/poster/ 下的文件夹。",
                "there is no poster layout \"{1}\"; there are tall, square, wide and the folders of template/poster/.",
                {wanted}));
  return std::nullopt;
}

}  // namespace quellix::poster

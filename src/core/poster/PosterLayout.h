#pragma once

// Poster layouts: a canvas and boxes on it. Three layouts come with the
// program ("tall" 750×1334 for WeChat, "square" 1080×1080, "wide"
// 1200×628); a user's own layout is one small text file in a folder
// template/poster/NAME/ (the format is documented in the manual), read with
// a message naming the line and the fault when it is wrong.
//
// Texts are UTF-8.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quellix::poster {

struct Colour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t alpha = 255;
  bool operator==(const Colour&) const = default;
};

// What a box holds.
enum class BoxKind {
  Picture,        // the item's main picture, scaled to cover the box
  Title,          // wrapped to the box, at most `lines` lines, cut with "…"
  Price,          // the price before the coupon
  FinalPrice,     // the price after the coupon (the price without a coupon)
  Coupon,         // the coupon's amount and text; nothing without a coupon
  Qr,             // the QR code of the link, quiet zone kept, square
  SharePassword,  // the 淘口令; nothing without one
  Text,           // a fixed text, such as "长按识别二维码"
  Logo,           // a picture file of the layout's folder
};

struct Box {
  BoxKind kind = BoxKind::Text;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int fontSize = 28;  // pixels
  bool bold = false;
  int lines = 1;            // text boxes: the most lines drawn
  Colour colour;            // text, QR modules
  Colour fill{0, 0, 0, 0};  // drawn under the box, transparent by default
  enum class Align { Left, Centre, Right } align = Align::Left;
  std::string text;            // Text: what is written
  std::filesystem::path file;  // Logo: the picture
  int line = 0;                // the line of the layout file that made the box (0 for built-ins)
};

struct PosterLayout {
  std::string name;  // "tall", or the folder's name
  int width = 750;
  int height = 1334;
  Colour background{255, 255, 255, 255};
  std::filesystem::path backgroundPicture;  // empty: the colour alone
  std::vector<Box> boxes;                   // drawn in this order
};

// "tall", "square" and "wide".
const std::vector<PosterLayout>& BuiltInLayouts();

// A fault in a layout file: the line (from 1; 0 for the file as a whole)
// and what is wrong, in Chinese (GBK).
struct LayoutError {
  int line = 0;
  std::string message;
};

// Reads a layout file's text; `folder` is where its pictures are looked up.
// Boxes that leave the canvas, sizes out of range, unknown keys and colours
// are faults.
std::optional<PosterLayout> ParseLayout(std::string_view text, const std::string& name,
                                        const std::filesystem::path& folder, LayoutError* error);

// The layouts a user can choose: the built-in ones, then each folder of
// template/poster/ under the data folder and beside config.ini, by name.
std::vector<std::string> LayoutNames(const std::string& dataDir, const std::string& configFile);
// The layout of this name (a built-in one, or a user's folder).
std::optional<PosterLayout> LoadLayout(std::string_view name, const std::string& dataDir, const std::string& configFile,
                                       LayoutError* error);

}  // namespace quellix::poster

#pragma once

// What one poster shows, from a row of the list or from a converted
// material. Every text is UTF-8, the way the render library reads it.

#include <string>

#include "core/convert/Converter.h"
#include "core/fields/ItemFields.h"

namespace quellix::poster {

struct PosterContent {
  std::string itemId;        // names the poster's file; never empty for a poster that is drawn
  std::string title;         // the whole title; the layout wraps and cuts it
  std::string price;         // the price before the coupon, "39.00"; may be empty
  std::string finalPrice;    // the price after the coupon; empty without a coupon
  std::string couponAmount;  // "5", empty without a coupon
  std::string couponText;    // "满39元减5元", empty without a coupon
  std::string link;          // the QR code's text: the coupon link when there is a coupon, else the promotion link
  std::string tpwd;          // the 淘口令, empty when there is none
  std::string pictureUrl;    // the item's main picture, empty when unknown
};

// From a row of the list (GBK cells): the id from the item address, the
// link from the coupon link when the row has a coupon, else the promotion
// link.
PosterContent PosterContentOfRow(const ItemRow& row);
// From a conversion: its coupon link (short, else long) when it has a
// coupon, else its promotion link (short, else long).
PosterContent PosterContentOfConversion(const convert::Conversion& conversion);

}  // namespace quellix::poster

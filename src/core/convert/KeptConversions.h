#pragma once

// Conversions kept in the history file: one JSON object per conversion (the
// keys of `quellix-cli convert --json`), read back to reuse a conversion
// made within the last minutes, and the remembered refusal of the
// conversion method for the app key.

#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/convert/Converter.h"

namespace quellix {
class ConversionStore;
}

namespace quellix::convert {

// A conversion kept this long is used again unless asked anew.
inline constexpr long long kReuseSeconds = 10LL * 60;

// One conversion as a JSON object (UTF-8, one line): input, kind, status,
// route, item_id, title, price, final_price, coupon_amount (numbers or null),
// coupon, commission_rate (number or null), url, short_url, coupon_url,
// coupon_short_url, tpwd, message (UTF-8).
std::string ConversionRecord(const Material& material, const Conversion& conversion);
// The conversion of a record, or nothing when the text is no record.
std::optional<Conversion> ConversionOfRecord(std::string_view record);

// Converts the materials as ConvertMaterials does, with the history file:
// a material converted within kReuseSeconds is taken from it (unless
// `anew`), the conversion method is not tried when it was refused to the app
// key within a day, a new refusal is remembered, and every conversion made
// is kept. The notices say when a remembered refusal or kept results were used.
ConvertResult ConvertKeeping(const std::vector<Material>& materials, ConvertSetup setup, ConversionStore& store,
                             bool anew, long long now, api::ApiTransport gateway, LinkFetch links,
                             const std::atomic<bool>* stop = nullptr);

}  // namespace quellix::convert

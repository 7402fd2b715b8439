#pragma once

// The pictures of the sample site: small valid image files.

#include <cstdint>
#include <string>
#include <string_view>

namespace quellix::samplesite {

// A 48 x 48 JPEG picture for the address key (its path); one of four
// colours, with a comment segment naming the key, so that different
// addresses give different bytes and the same address always the same.
std::string PictureJpeg(std::string_view key);

// A 480 x 480 PNG picture of an item, large enough for a poster: a colour
// gradient and a disc that depend on the id, the same bytes for the same id.
std::string PosterPicturePng(std::uint64_t itemId);

// A PNG whose header is valid and whose image data are not: decoding fails.
std::string BrokenPicturePng();

// A PNG whose header claims 20000 x 20000 pixels (with a few bytes of data):
// a decoder must refuse it before allocating the image.
std::string HugePicturePng();

// A 1 x 1 GIF, served for every rank icon.
std::string RankIconGif();

// A 16 x 16 PNG, served for the mall icon and every other .png address.
std::string IconPng();

}  // namespace quellix::samplesite

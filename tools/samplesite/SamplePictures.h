#pragma once

// The pictures of the sample site: small valid image files.

#include <string>
#include <string_view>

namespace quellix::samplesite {

// A 48 x 48 JPEG picture for the address key (its path); one of four
// colours, with a comment segment naming the key, so that different
// addresses give different bytes and the same address always the same.
std::string PictureJpeg(std::string_view key);

// A 1 x 1 GIF, served for every rank icon.
std::string RankIconGif();

// A 16 x 16 PNG, served for the mall icon and every other .png address.
std::string IconPng();

}  // namespace quellix::samplesite

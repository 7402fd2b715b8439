#pragma once

// Reads the QR codes of a picture with zbar, for the checks of posters.

#include <QImage>
#include <string>
#include <vector>

namespace quellix::testing {

// The bytes of every QR code zbar finds in the picture, as they were encoded.
std::vector<std::string> ReadQrCodes(const QImage& image);

}  // namespace quellix::testing

#pragma once

// The pictures of the twenty seller credit levels of m_sc and m_ec, 120 by 16
// pixels each: one to five hearts, diamonds, crowns and golden crowns.

#include <QPixmap>

namespace quellix {

inline constexpr int kCreditPictureWidth = 120;
inline constexpr int kCreditPictureHeight = 16;

// The picture of credit level index + 1 (index 0 to 19).
QPixmap CreditLevelPicture(int index);

}  // namespace quellix

#pragma once

// The key filters of the control centre's range fields, as pure decisions:
// EditPress for the decimal fields (m_scom, m_ecom, m_sp, m_ep) and
// m_TotalPress for the whole-number fields (m_st, m_et). The window asks the
// decision for each typed character and drops it, beeps or lets it through.

#include <string_view>

namespace quellix {

enum class KeyDecision {
  Accept,          // the key goes into the field
  Refuse,          // the key is dropped without a sound
  RefuseWithBeep,  // the key is dropped and the default system beep sounds
};

inline constexpr char32_t kBackspaceKey = 0x08;

// Decimal fields: backspace and 0-9 pass; "." is dropped silently when the
// field is empty or already holds a "."; every other key beeps.
KeyDecision EditPressDecision(std::string_view fieldText, char32_t key);

// Whole-number fields: backspace and 0-9 pass; every other key beeps.
KeyDecision TotalPressDecision(std::string_view fieldText, char32_t key);

}  // namespace quellix

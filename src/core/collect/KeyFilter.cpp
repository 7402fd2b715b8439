/*
 * Judges one typed character at a time and keeps no state, so the caller passes in the field's
 * current text.
 */
#include "core/collect/KeyFilter.h"

namespace quellix {
namespace {

// ASCII digits only; a full-width digit beeps.
bool IsDigitKey(char32_t key) {
  return key >= U'0' && key <= U'9';
}

}  // namespace

KeyDecision EditPressDecision(std::string_view fieldText, char32_t key) {
  if (key == kBackspaceKey || IsDigitKey(key)) return KeyDecision::Accept;
  if (key == U'.') {
    // After "12" a point passes; after "1.2" it does not.
    if (fieldText.empty() || fieldText.find('.') != std::string_view::npos) return KeyDecision::Refuse;
    return KeyDecision::Accept;
  }
  return KeyDecision::RefuseWithBeep;
}

KeyDecision TotalPressDecision(std::string_view /*fieldText*/, char32_t key) {
  if (key == kBackspaceKey || IsDigitKey(key)) return KeyDecision::Accept;
  return KeyDecision::RefuseWithBeep;
}

}  // namespace quellix

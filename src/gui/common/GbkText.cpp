#include "gui/common/GbkText.h"

#include "core/text/Gbk.h"

namespace quellix {

QString FromGbk(std::string_view gbk) {
  return Utf8(Utf8FromGbk(gbk));
}

std::string ToGbk(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return GbkFromUtf8(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

}  // namespace quellix

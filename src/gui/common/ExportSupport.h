#pragma once

// Small conversions shared by the export windows.

#include <QString>

#include <string>
#include <string_view>

namespace quellix {

// A path as the core takes it (the file system's encoding), and back.
std::string NativePath(const QString& path);
QString FromNativePath(std::string_view path);

// Templates are GBK with CR LF line breaks; the editors hold them as QString
// with LF line breaks.
QString TemplateForEditor(std::string_view gbkTemplate);
std::string TemplateFromEditor(const QString& text);
// A template on one line, for a list cell.
QString TemplateForList(std::string_view gbkTemplate);

}  // namespace quellix

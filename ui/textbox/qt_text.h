// Code-page bytes to and from Qt's UTF-16 strings, where text enters or leaves the box.
#pragma once

#include <QString>
#include <QStringView>
#include <string>
#include <string_view>

namespace ui {

QString toQString(std::string_view bytes);
// A character outside the code page, a surrogate pair included, becomes one '?'.
std::string fromQString(QStringView text);

}  // namespace ui

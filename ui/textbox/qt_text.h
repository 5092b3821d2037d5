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
// Text a user enters (typed, composed, pasted, dropped), composed first (Unicode form C), so
// that a letter sent as base and combining mark, such as "e" U+0301, becomes the code page's
// own letter instead of the base and a '?'.
std::string fromEnteredText(const QString& text);

}  // namespace ui

// Conversions between the control layer's values and Qt's, for the control layer and for
// whatever must measure text as the controls draw it.
#pragma once

#include "vcl/Graphics.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <string>
#include <string_view>

namespace vcl {

QString toQString(std::string_view cp1251);
// A character that Windows-1251 lacks becomes "?".
std::string fromQString(const QString& text);

QColor toQColor(TColor color);
// The family of the installed face that stands in for a designed one: asking Qt for a family
// that is not installed starts a search for a fallback face. Unknown names stay as they are.
QString installedFamily(const QString& family);
QFont toQFont(const TFont& font);

} // namespace vcl

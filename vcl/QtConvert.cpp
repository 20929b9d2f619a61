#include "vcl/QtConvert.h"

#include "runtime/Cp1251.h"

#include <QGuiApplication>
#include <QPalette>

#include <cstdlib>

namespace vcl {
namespace {

// Free faces nearest to the designed ones: Liberation Serif has the metrics of
// Times New Roman; TeX Gyre Chorus and Z003 are chancery faces like Monotype Corsiva.
void installFontSubstitutes()
{
    QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));
    QFont::insertSubstitutions(QStringLiteral("Monotype Corsiva"),
                               {QStringLiteral("TeX Gyre Chorus"), QStringLiteral("Z003")});
}

} // namespace

QString toQString(std::string_view cp1251)
{
    QString text(static_cast<qsizetype>(cp1251.size()), Qt::Uninitialized);
    runtime::cp1251ToUtf16(cp1251, reinterpret_cast<char16_t*>(text.data()));
    return text;
}

std::string fromQString(const QString& text)
{
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (char32_t character : text.toUcs4()) {
        const auto byte = runtime::unicodeToCp1251(character);
        bytes += byte ? static_cast<char>(*byte) : '?';
    }
    return bytes;
}

QColor toQColor(TColor color)
{
    const QPalette palette = QGuiApplication::palette();
    switch (color) {
    case clWindowText:
        return palette.color(QPalette::WindowText);
    default:
        return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                      static_cast<int>((color >> 16) & 0xFF));
    }
}

QFont toQFont(const TFont& font)
{
    static const bool substitutesInstalled = (installFontSubstitutes(), true);
    (void)substitutesInstalled;
    QFont result(QString::fromStdString(font.name));
    result.setPixelSize(std::abs(font.height));
    result.setBold((font.style & fsBold) != 0);
    result.setItalic((font.style & fsItalic) != 0);
    return result;
}

} // namespace vcl

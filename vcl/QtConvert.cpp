#include "vcl/QtConvert.h"

#include "runtime/Cp1251.h"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <utility>

namespace vcl {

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

// The installed face that stands in for a designed one; the set-up installs each. Liberation
// Serif has the metrics of Times New Roman. Z003 is a chancery face like Monotype Corsiva, with
// Cyrillic letters; "[UKWN]" is the foundry of its OpenType file; without it Qt opens one of
// its Type 1 files. "Sans Serif", Qt's default face here, is an alias that fontconfig resolves
// to DejaVu Sans on Debian. Only names are compared: asking the font database which faces are
// installed would load it, and fontconfig with it, before the window is shown.
QString installedFamily(const QString& family)
{
    static const std::pair<QString, QString> kFaces[] = {
        {QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("Monotype Corsiva"), QStringLiteral("Z003 [UKWN]")},
        {QStringLiteral("Sans Serif"), QStringLiteral("DejaVu Sans")},
    };
    const auto found = std::find_if(std::begin(kFaces), std::end(kFaces),
                                    [&](const auto& faces) { return faces.first == family; });
    return found == std::end(kFaces) ? family : found->second;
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
    QFont result(installedFamily(QString::fromStdString(font.name)));
    result.setPixelSize(std::abs(font.height));
    result.setBold((font.style & fsBold) != 0);
    result.setItalic((font.style & fsItalic) != 0);
    return result;
}

} // namespace vcl

#include "vcl/QtConvert.h"

#include "runtime/Cp1251.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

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

// Installed faces nearest to the designed ones, best first. Liberation Serif has the metrics
// of Times New Roman. Z003 is a chancery face like Monotype Corsiva, with Cyrillic letters;
// "[UKWN]" is the foundry of its OpenType file; without it Qt opens one of its Type 1 files.
// TeX Gyre Chorus has no Cyrillic letters. "Sans Serif", Qt's default face here, is an alias
// that fontconfig resolves to DejaVu Sans on Debian.
QString installedFamily(const QString& family)
{
    struct Faces {
        QString family;
        std::vector<QString> installed;
    };
    static const Faces kFaces[] = {
        {QStringLiteral("Times New Roman"), {QStringLiteral("Liberation Serif")}},
        {QStringLiteral("Monotype Corsiva"),
         {QStringLiteral("Z003 [UKWN]"), QStringLiteral("Z003"), QStringLiteral("TeX Gyre Chorus")}},
        {QStringLiteral("Sans Serif"), {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")}},
    };
    static std::map<QString, QString> chosen;
    if (const auto known = chosen.find(family); known != chosen.end())
        return known->second;

    QString installed = family;
    for (const Faces& faces : kFaces) {
        if (family != faces.family)
            continue;
        const QStringList families = QFontDatabase::families();
        const auto found = std::find_if(faces.installed.begin(), faces.installed.end(),
                                        [&](const QString& face) { return families.contains(face); });
        if (found != faces.installed.end())
            installed = *found;
    }
    return chosen.emplace(family, installed).first->second;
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

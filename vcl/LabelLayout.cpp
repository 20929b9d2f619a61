#include "vcl/LabelLayout.h"

#include "vcl/QtConvert.h"

#include "runtime/Cp1251.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <experimental/simd>

namespace vcl {
namespace {

// The text as it is drawn: CR as a space, LF as a line break, each "&" dropped and the
// character after it underlined ("&&" leaves one "&"; a last "&" goes).
struct ShownText {
    QString text;
    QList<QTextLayout::FormatRange> underlines;
    bool droppedLastAmpersand = false;

    // Whether characters [from, to) draw anything: a character other than white space, or
    // an underline.
    bool inkIn(qsizetype from, qsizetype to) const
    {
        const auto visible = [](QChar c) { return !c.isSpace(); };
        const auto underlined = [&](const QTextLayout::FormatRange& u) {
            return u.start >= from && u.start < to;
        };
        return std::any_of(text.cbegin() + from, text.cbegin() + to, visible)
               || std::any_of(underlines.cbegin(), underlines.cend(), underlined);
    }
};

ShownText showMnemonics(QString text)
{
    ShownText shown;
    QChar* const begin = text.data();
    QChar* out = begin;
    const QChar* in = begin;
    const QChar* const end = begin + text.size();
    while (in != end) {
        QChar c = *in++;
        if (c == u'&') {
            if (in == end) {
                shown.droppedLastAmpersand = true;
                break;
            }
            c = *in++;
            if (c != u'&') {
                QTextLayout::FormatRange underline;
                underline.start = static_cast<int>(out - begin);
                underline.length = 1;
                underline.format.setFontUnderline(true);
                shown.underlines.append(underline);
            }
        }
        if (c == u'\r')
            c = u' ';
        else if (c == u'\n')
            c = QChar::LineSeparator;
        *out++ = c;
    }
    text.truncate(out - begin);
    shown.text = std::move(text);
    return shown;
}

// Whether the characters of the Windows-1251 `text` from `position` on draw anything: a
// character other than white space, or an "&" before a character (shown or underlined; a
// last "&" shows nothing).
bool inkFrom(std::string_view text, std::size_t position)
{
    for (std::size_t i = position; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '&' ? i + 1 < text.size()
                     : !QChar(runtime::cp1251ToUnicode(static_cast<unsigned char>(c))).isSpace())
            return true;
    }
    return false;
}

// Whether the Windows-1251 byte is a Latin or Cyrillic letter or a digit: between two of
// them a line never breaks.
bool isWordByte(unsigned char byte)
{
    return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')
           || byte >= 0xC0 || byte == 0xA8 || byte == 0xB8; // А..я, Ё, ё
}

// Whether no line can break in the Windows-1251 `text` from `position` on: every byte is a
// word byte. A vector of bytes at a time: the text may be a word of megabytes.
bool unbreakableFrom(std::string_view text, std::size_t position)
{
    namespace stdx = std::experimental;
    using Bytes = stdx::native_simd<unsigned char>;
    const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t at = position;
    for (; at + Bytes::size() <= text.size(); at += Bytes::size()) {
        const Bytes chunk(bytes + at, stdx::element_aligned);
        const auto words = chunk >= Bytes(0xC0) || Bytes(chunk - Bytes(0x30)) < Bytes(10) // 0..9
                           || Bytes((chunk | Bytes(0x20)) - Bytes(0x61)) < Bytes(26)      // A..Z, a..z
                           || chunk == Bytes(0xA8) || chunk == Bytes(0xB8);
        if (!stdx::all_of(words))
            return false;
    }
    return std::all_of(bytes + at, bytes + text.size(), isWordByte);
}

// Enough characters for the lines that show and one more, unless the glyphs are narrower
// than half the average; when they are, the prefix grows.
qsizetype firstGuess(const QFont& font, QSize size)
{
    const QFontMetrics metrics(font);
    const qsizetype lines = size.height() / std::max(1, metrics.lineSpacing()) + 2;
    const qsizetype perLine = size.width() * 2 / std::max(1, metrics.averageCharWidth()) + 8;
    return lines * perLine + 16;
}

} // namespace

// Lays out the first n characters as the label shows them. The lines down to the one that
// crosses the bottom edge are final when one more line follows them inside the prefix: the
// characters after the prefix can then no longer move a break above.
LabelLayout layoutLabelCaption(const QFont& font, QSize size, std::string_view text)
{
    LabelLayout result;
    result.size = size;
    const auto length = static_cast<qsizetype>(text.size());
    if (!inkFrom(text, 0))
        return result; // nothing to draw, nothing to cut, no font to load

    const qreal width = std::max(0, size.width());
    const qreal leading = QFontMetricsF(font).leading();
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    option.setAlignment(Qt::AlignLeft);
    option.setTextDirection(Qt::LeftToRight);
    option.setTabStopDistance(8 * QFontMetrics(font).averageCharWidth());

    for (qsizetype n = firstGuess(font, size);; n *= 2) {
        n = std::min(n, length);
        ShownText shown = showMnemonics(toQString(text.substr(0, static_cast<std::size_t>(n))));
        if (shown.text.isEmpty())
            return result;
        auto layout = std::make_shared<QTextLayout>(shown.text, font);
        layout->setTextOption(option);
        layout->setFormats(shown.underlines);
        layout->setCacheEnabled(true);

        // Each line starts on a whole pixel, a leading below the one above.
        layout->beginLayout();
        qreal bottom = -leading;
        int lines = 0;
        bool full = false;
        bool final = n == length;
        qreal widest = 0;
        for (;;) {
            QTextLine line = layout->createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            line.setPosition(QPointF(0, std::ceil(bottom + leading)));
            if (full) {
                final = final || line.textStart() + line.textLength() < shown.text.size();
                break;
            }
            bottom = line.y() + line.ascent() + line.descent();
            widest = std::max(widest, line.naturalTextWidth());
            ++lines;
            full = bottom >= size.height();
        }
        layout->endLayout();
        // A last line that is one word running past the right edge and on to the end of the
        // text: the characters after the prefix would only lengthen it beyond the edge.
        if (!final && !full && lines > 0) {
            const QTextLine last = layout->lineAt(lines - 1);
            final = last.textStart() + last.textLength() == shown.text.size()
                    && last.naturalTextWidth() > width
                    && unbreakableFrom(text, static_cast<std::size_t>(n - 1));
        }
        if (!final)
            continue;

        // Cut: a word wider than the label, a visible line crossing the bottom edge, or
        // anything visible after the lines shown.
        const QTextLine last = layout->lineAt(lines - 1);
        const qsizetype shownEnd = last.textStart() + last.textLength();
        const qsizetype unshown = shown.droppedLastAmpersand ? n - 1 : n;
        const bool inkAfter = shown.inkIn(shownEnd, shown.text.size())
                              || (n < length && inkFrom(text, static_cast<std::size_t>(unshown)));
        result.cut = widest > width || inkAfter
                     || (bottom > size.height() && shown.inkIn(last.textStart(), shownEnd));
        result.lines = std::move(layout);
        result.shownLines = lines;
        return result;
    }
}

QString captionAsShown(std::string_view cp1251)
{
    // More characters than the largest label holds.
    constexpr std::size_t kMostShown = 4096;
    QString text = showMnemonics(toQString(cp1251.substr(0, kMostShown))).text;
    text.replace(QChar::LineSeparator, u' ');
    return text;
}

void LabelLayout::draw(QPainter& painter, QPoint topLeft) const
{
    if (!lines)
        return;
    const QRectF rect(topLeft, size);
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    lines->draw(&painter, topLeft, {}, rect);
    painter.restore();
}

} // namespace vcl

#include "vcl/LabelLayout.h"

#include "vcl/QtConvert.h"

#include "runtime/Cp1251.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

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

// Whether the characters from `position` on draw anything: a character other than white
// space, or an "&" before a character (shown or underlined; a last "&" shows nothing).
template <typename Characters, typename ToQChar>
bool inkFrom(const Characters& text, qsizetype position, ToQChar character)
{
    const auto size = static_cast<qsizetype>(text.size());
    for (qsizetype i = position; i < size; ++i) {
        const QChar c = character(text[static_cast<std::size_t>(i)]);
        if (c == u'&' ? i + 1 < size : !c.isSpace())
            return true;
    }
    return false;
}

// Where the text comes from: its length, its first n characters, and whether anything
// visible lies from a position on.
class TextSource {
public:
    virtual ~TextSource() = default;
    virtual qsizetype length() const = 0;
    virtual QString prefix(qsizetype n) const = 0;
    virtual bool inkFrom(qsizetype position) const = 0;
};

class QStringSource final : public TextSource {
public:
    explicit QStringSource(const QString& text)
        : m_text(text)
    {
    }
    qsizetype length() const override { return m_text.size(); }
    QString prefix(qsizetype n) const override { return m_text.left(n); }
    bool inkFrom(qsizetype position) const override
    {
        return vcl::inkFrom(m_text, position, [](QChar c) { return c; });
    }

private:
    const QString& m_text;
};

class Cp1251Source final : public TextSource {
public:
    explicit Cp1251Source(std::string_view text)
        : m_text(text)
    {
    }
    qsizetype length() const override { return static_cast<qsizetype>(m_text.size()); }
    QString prefix(qsizetype n) const override
    {
        return toQString(m_text.substr(0, static_cast<std::size_t>(n)));
    }
    bool inkFrom(qsizetype position) const override
    {
        return vcl::inkFrom(m_text, position, [](char byte) {
            return QChar(runtime::cp1251ToUnicode(static_cast<unsigned char>(byte)));
        });
    }

private:
    std::string_view m_text;
};

// Enough characters for the lines that show and one more, unless the glyphs are narrower
// than half the average; when they are, the prefix grows.
qsizetype firstGuess(const QFont& font, QSize size)
{
    const QFontMetrics metrics(font);
    const qsizetype lines = size.height() / std::max(1, metrics.lineSpacing()) + 2;
    const qsizetype perLine = size.width() * 2 / std::max(1, metrics.averageCharWidth()) + 8;
    return lines * perLine + 16;
}

// Lays out the first n characters as the label shows them. The lines down to the one that
// crosses the bottom edge are final when one more line follows them inside the prefix: the
// characters after the prefix can then no longer move a break above.
LabelLayout layOut(const QFont& font, QSize size, const TextSource& source)
{
    LabelLayout result;
    result.size = size;
    const qsizetype length = source.length();
    if (!source.inkFrom(0))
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
        ShownText shown = showMnemonics(source.prefix(n));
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
        if (!final)
            continue;

        // Cut: a word wider than the label, a visible line crossing the bottom edge, or
        // anything visible after the lines shown.
        const QTextLine last = layout->lineAt(lines - 1);
        const qsizetype shownEnd = last.textStart() + last.textLength();
        const qsizetype unshown = shown.droppedLastAmpersand ? n - 1 : n;
        const bool inkAfter = shown.inkIn(shownEnd, shown.text.size())
                              || (n < length && source.inkFrom(unshown));
        result.cut = widest > width || inkAfter
                     || (bottom > size.height() && shown.inkIn(last.textStart(), shownEnd));
        result.lines = std::move(layout);
        result.shownLines = lines;
        return result;
    }
}

} // namespace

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

LabelLayout layoutLabelText(const QFont& font, QSize size, const QString& text)
{
    return layOut(font, size, QStringSource(text));
}

LabelLayout layoutLabelCaption(const QFont& font, QSize size, std::string_view cp1251)
{
    return layOut(font, size, Cp1251Source(cp1251));
}

} // namespace vcl

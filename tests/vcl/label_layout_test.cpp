#include "tests/support/Files.h"
#include "vcl/LabelLayout.h"
#include "vcl/QtConvert.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using testing_support::cp1251;

const QColor kBackground(0xF0, 0xCA, 0xA6);

struct Label {
    const char* name;
    vcl::TFont font;
    QSize size;
};

// The answer labels and the headline label of the window, and a narrow one.
const Label kLabels[] = {
    {"answer", {"Times New Roman", -19, vcl::fsRegular, vcl::clWindowText}, {641, 41}},
    {"headline", {"Times New Roman", -21, vcl::fsBold, vcl::clWindowText}, {689, 185}},
    {"narrow", {"Monotype Corsiva", -21, vcl::fsBold | vcl::fsItalic, vcl::clRed}, {61, 57}},
};

QImage blank(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(kBackground);
    return image;
}

QImage drawnByLayout(const Label& label, std::string_view cp1251)
{
    QImage image = blank(label.size);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    vcl::layoutLabelCaption(vcl::toQFont(label.font), label.size, cp1251).draw(painter);
    return image;
}

// Qt's own drawing of a wrapped text with mnemonics, which the layout must match.
QImage drawnByQt(const Label& label, const QString& text)
{
    QImage image = blank(label.size);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    painter.setFont(vcl::toQFont(label.font));
    painter.setClipRect(QRect(QPoint(), label.size));
    painter.drawText(QRect(QPoint(), label.size),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic, text);
    return image;
}

std::string repeated(const std::string& piece, std::size_t times)
{
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Texts without tabs, short and far longer than any label shows.
const std::string kTexts[] = {
    "",
    "    ",
    "A",
    "<b>x</b> &lt;",
    cp1251("Столица России — Москва, а Санкт-Петербург — северная столица"),
    repeated("word ", 40),
    repeated(cp1251("длинное слово "), 30000),
    repeated("x", 300000),
    repeated(" ", 100000) + "after spaces",
    "A&B && C&& &D & E&",
    repeated("&&", 50000) + "&x",
    "&",
    "line one\r\nline two\nline three\rfour",
    repeated("\n", 20) + "far below",
    repeated("narrow ", 3) + repeated("i", 2000) + " end",
    repeated("mm ", 5000) + repeated("&", 10001),
    // One word wider than the label, to the end or followed by more lines.
    repeated(cp1251("слово"), 60000),
    cp1251("Ответ: ") + repeated(cp1251("Ёё0"), 50000),
    repeated("x", 3000) + " after a space",
    repeated("x", 3000) + "-after-hyphens",
    repeated("x", 3000) + "\nthe next line",
    repeated("x", 3000) + "&underlined",
};

TEST(LabelLayout, DrawsAsQtDrawsAWrappedMnemonicText)
{
    for (const Label& label : kLabels) {
        for (const std::string& bytes : kTexts) {
            EXPECT_EQ(drawnByLayout(label, bytes), drawnByQt(label, vcl::toQString(bytes)))
                << label.name << " label, " << bytes.size() << " bytes: " << bytes.substr(0, 40);
        }
    }
}

TEST(LabelLayout, TabStopsEveryEightAverageCharacterWidths)
{
    struct Piece {
        int stops; // how many tab stops from the left edge
        const char* text;
    };
    struct Case {
        const char* text;
        std::vector<Piece> pieces;
    };
    const Case cases[] = {
        {"ab\tc\td", {{0, "ab"}, {1, "c"}, {2, "d"}}},
        {"\t\tx", {{2, "x"}}},
        {"a\t\ty", {{0, "a"}, {2, "y"}}},
    };
    for (const Label& label : {kLabels[0], kLabels[1]}) {
        const QFont font = vcl::toQFont(label.font);
        const QFontMetrics metrics(font);
        const int stop = 8 * metrics.averageCharWidth();
        for (const Case& c : cases) {
            QImage expected = blank(label.size);
            QPainter painter(&expected);
            painter.setPen(Qt::black);
            painter.setFont(font);
            for (const Piece& piece : c.pieces)
                painter.drawText(QPoint(piece.stops * stop, metrics.ascent()), piece.text);
            painter.end();
            EXPECT_EQ(drawnByLayout(label, c.text), expected) << label.name << " label: " << c.text;
        }
    }
}

TEST(LabelLayout, TellsWhetherTheTextIsCut)
{
    struct Case {
        std::string text;
        bool cut;
    };
    // One answer label holds a line of about 70 characters and a little of a second line.
    const Case cases[] = {
        {"", false},
        {"A short answer", false},
        {"A short answer followed by spaces" + repeated(" ", 200000), false},
        {"&&", false},
        {"Trailing &", false},
        {repeated("word ", 13), false}, // one full line
        {repeated("word ", 30), true},  // a second line, shown only in part
        {repeated("x", 120), true},     // one word wider than the label
        {"first\nsecond", true},        // the second line crosses the bottom edge
        {"first" + repeated(" ", 200000) + "x", true},
        {"first" + repeated(" ", 200000) + "&", false},
        {"first" + repeated(" ", 200000) + "& ", true}, // an underlined space shows
        {"first\n" + repeated(" ", 300), false},
    };
    const Label& label = kLabels[0];
    const QFont font = vcl::toQFont(label.font);
    for (const Case& c : cases) {
        EXPECT_EQ(vcl::layoutLabelCaption(font, label.size, c.text).cut, c.cut) << c.text.substr(0, 60);
    }
    // A line that ends on the bottom edge is whole; one pixel less cuts it.
    const int lineHeight = static_cast<int>(std::ceil(QFontMetricsF(font).height()));
    EXPECT_FALSE(vcl::layoutLabelCaption(font, {641, lineHeight}, "One line").cut);
    EXPECT_TRUE(vcl::layoutLabelCaption(font, {641, lineHeight - 1}, "One line").cut);
    // A label tall enough for every line of a text does not cut it.
    const std::string lines = repeated("word ", 30);
    EXPECT_FALSE(vcl::layoutLabelCaption(font, {641, 200}, lines).cut);
    EXPECT_TRUE(vcl::layoutLabelCaption(font, {641, 200}, repeated(lines, 10)).cut);
}

// The promise of the header: a text of megabytes costs what a rectangle full of text costs,
// one word of 32 MiB too.
TEST(LabelLayout, AWordOfMegabytesIsLaidOutAsFarAsItShows)
{
    const std::string word = repeated(cp1251("слово"), (std::size_t(32) << 20) / 5);
    for (const Label& label : kLabels) {
        const vcl::LabelLayout layout = vcl::layoutLabelCaption(vcl::toQFont(label.font), label.size, word);
        ASSERT_NE(layout.lines, nullptr) << label.name;
        EXPECT_EQ(layout.shownLines, 1) << label.name;
        EXPECT_TRUE(layout.cut) << label.name;
        EXPECT_LT(layout.lines->text().size(), 100000) << label.name;
    }
}

} // namespace

// How a label lays out its text in its rectangle: plain text from the top left corner, broken
// between words at the label's width, tabs every 8 average character widths, "&" underlining
// the next character ("&&" shows one "&"), cut off at the edges. Only the lines that can show
// are laid out, so a text of megabytes costs what a rectangle full of text costs.
#pragma once

#include <QFont>
#include <QPoint>
#include <QSize>
#include <QString>

#include <memory>
#include <string_view>

class QPainter;
class QTextLayout;

namespace vcl {

struct LabelLayout {
    // The lines that show, the last one perhaps only in part (and one more below them);
    // null for a text that draws nothing.
    std::shared_ptr<const QTextLayout> lines;
    int shownLines = 0;
    // Some text falls outside the rectangle: below it, or a word wider than the label.
    bool cut = false;
    // The label's width and height.
    QSize size;

    // Draws the lines with the painter's pen, clipped to the rectangle at `topLeft`.
    void draw(QPainter& painter, QPoint topLeft = {}) const;
};

// The layout of a text in Windows-1251 in a label of `size` whose font is `font`; only the
// part that can show is converted.
LabelLayout layoutLabelCaption(const QFont& font, QSize size, std::string_view cp1251);

// The caption as a screen reader reads it: the text as drawn, without the "&" markers, line
// breaks as spaces. A caption longer than any label can show is cut to what may show.
QString captionAsShown(std::string_view cp1251);

} // namespace vcl

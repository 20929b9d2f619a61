/*
 * Lays a caption out at its label's designed size and, if the layout reports a cut, collects the
 * lines that fit whole into a Cut. Questions and answers share this measuring and differ in the
 * label chosen and the prefix left out; an empty result means nothing is cut.
 */
#include "check/LabelFit.h"

#include "quiz/core/QuestionCaption.h"
#include "vcl/LabelLayout.h"
#include "vcl/QtConvert.h"
#include "window/Form1Layout.h"

#include <QTextLayout>

#include <algorithm>

namespace check {
namespace {

// How `caption` shows in `label`, when not all of it does. A caption's own prefix, the first
// `prefix` characters, is left out of what is named.
std::optional<Cut> cutIn(const window::LabelDesign& label, const char* role, std::string_view caption,
                         qsizetype prefix)
{
    const QSize size(label.place.width, label.place.height);
    const vcl::LabelLayout layout = vcl::layoutLabelCaption(vcl::toQFont(label.font), size, caption);
    if (!layout.cut)
        return std::nullopt;
    Cut cut{role, size.width(), size.height(), {}, false};
    QString shown;
    for (int i = 0; i < layout.shownLines; ++i) {
        const QTextLine line = layout.lines->lineAt(i);
        // A line crossing the bottom edge ends the loop, so neither its text nor its width counts;
        // if the first line crosses, lastShown stays empty.
        if (line.y() + line.height() > size.height())
            break;
        cut.tooWide = cut.tooWide || line.naturalTextWidth() > size.width();
        shown += layout.lines->text().mid(line.textStart(), line.textLength());
    }
    cut.lastShown = shown.mid(std::min(prefix, shown.size())).trimmed().toStdString();
    return cut;
}

} // namespace

std::optional<Cut> LabelFit::questionCut(std::int32_t number, std::string_view question) const
{
    const std::string caption = quiz::questionCaption(number, question);
    // Windows-1251 has one byte a character, so the size difference serves as a QString position:
    // 45 bytes less 40 skips 5 characters.
    return cutIn(window::kLabel1, "поле вопроса", caption,
                 static_cast<qsizetype>(caption.size() - question.size()));
}

std::optional<Cut> LabelFit::answerCut(std::string_view answer) const
{
    // Only heights are compared; equal ones give the first label.
    const auto smallest = std::min_element(
        std::begin(window::kAnswerLabels), std::end(window::kAnswerLabels),
        [](const auto& a, const auto& b) { return a.place.height < b.place.height; });
    return cutIn(*smallest, "поле ответа", answer, 0);
}

} // namespace check

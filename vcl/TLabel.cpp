#include "vcl/TLabel.h"

#include "vcl/QtConvert.h"
#include "vcl/TForm.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

namespace vcl {
namespace {

class LabelWidget : public QWidget {
public:
    explicit LabelWidget(QWidget* parent)
        : QWidget(parent)
    {
    }

    void setText(const QString& text)
    {
        m_text = text;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), parentWidget()->palette().color(QPalette::Window));
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.setClipRect(rect());
        painter.drawText(rect(),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextExpandTabs
                             | Qt::TextShowMnemonic,
                         m_text);
    }

    // A click inside a label does nothing: it must not reach the form.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }

private:
    QString m_text;
};

} // namespace

TLabel::TLabel(TForm& owner)
    : TControl(owner, new LabelWidget(owner.clientArea()))
{
    // A label is painted on the form itself, under every windowed control.
    widget()->lower();
}

void TLabel::setCaption(const std::string& caption)
{
    m_caption = caption;
    static_cast<LabelWidget*>(widget())->setText(toQString(caption));
}

} // namespace vcl

#include "vcl/TLabel.h"

#include "vcl/LabelLayout.h"
#include "vcl/TForm.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <optional>

namespace vcl {
namespace {

class LabelWidget : public QWidget {
public:
    explicit LabelWidget(QWidget* parent)
        : QWidget(parent)
    {
    }

    const std::string& caption() const noexcept { return m_caption; }

    void setCaption(std::string_view caption)
    {
        m_caption.assign(caption);
        m_layout.reset();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_layout)
            m_layout = layoutLabelCaption(font(), size(), m_caption);
        QPainter painter(this);
        painter.fillRect(rect(), parentWidget()->palette().color(QPalette::Window));
        painter.setPen(palette().color(QPalette::WindowText));
        m_layout->draw(painter);
    }

    // The lines depend on the font and the width and height.
    void resizeEvent(QResizeEvent*) override { m_layout.reset(); }
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::FontChange)
            m_layout.reset();
        QWidget::changeEvent(event);
    }

    // A click inside a label does nothing: it must not reach the form.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }

private:
    std::string m_caption;
    std::optional<LabelLayout> m_layout;
};

LabelWidget& labelWidget(QWidget* widget)
{
    return *static_cast<LabelWidget*>(widget);
}

} // namespace

TLabel::TLabel(TForm& owner)
    : TControl(owner, new LabelWidget(owner.clientArea()))
{
    // A label is painted on the form itself, under every windowed control.
    widget()->lower();
}

void TLabel::setCaption(std::string_view caption)
{
    labelWidget(widget()).setCaption(caption);
}

const std::string& TLabel::caption() const noexcept
{
    return labelWidget(widget()).caption();
}

} // namespace vcl

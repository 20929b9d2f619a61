#include "vcl/TLabel.h"

#include "vcl/InputLog.h"
#include "vcl/LabelLayout.h"
#include "vcl/QtConvert.h"
#include "vcl/TForm.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <utility>

namespace vcl {
namespace {

class LabelWidget : public QWidget {
public:
    LabelWidget(QWidget* parent, TLabel& label)
        : QWidget(parent)
        , m_label(label)
    {
    }

    const std::string& caption() const noexcept { return m_caption; }

    void setCaption(std::string_view caption)
    {
        m_caption.assign(caption);
        m_layout.reset();
        update();
        nameChanged();
    }

    void setSpokenPrefix(QString prefix)
    {
        m_spokenPrefix = std::move(prefix);
        nameChanged();
    }

    void setLabelled(QWidget* control) { m_labelled = control; }
    QWidget* labelled() const { return m_labelled; }

    QString spokenName() const
    {
        if (m_caption.empty())
            return {};
        return m_spokenPrefix + captionAsShown(m_caption);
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

    // A click inside a label raises its OnClick; it must not reach the form. The second
    // press of a double click arrives as a double click: no click.
    void mousePressEvent(QMouseEvent* event) override
    {
        m_pressed = event->button() == Qt::LeftButton;
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        event->accept();
        if (event->button() != Qt::LeftButton || !std::exchange(m_pressed, false))
            return;
        if (rect().contains(event->position().toPoint()) && m_label.OnClick) {
            logHandler(this, "OnClick");
            raiseEvent(m_label.OnClick, &m_label);
        }
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }

private:
    // The label's name and that of the control it names, for a screen reader listening.
    // Before the window is shown there is nothing to tell, and asking whether one listens
    // would connect to the session bus before the window is mapped.
    void nameChanged()
    {
        if (!window()->isVisible() || !QAccessible::isActive())
            return;
        for (QWidget* named : {static_cast<QWidget*>(this), m_labelled.data()}) {
            if (!named)
                continue;
            QAccessibleEvent event(named, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        }
    }

    TLabel& m_label;
    bool m_pressed = false;
    std::string m_caption;
    std::optional<LabelLayout> m_layout;
    QString m_spokenPrefix;
    QPointer<QWidget> m_labelled;
};

LabelWidget& labelWidget(QWidget* widget)
{
    return *static_cast<LabelWidget*>(widget);
}

// What a screen reader gets of a label: the label role, the caption as shown as its name,
// and the control it names.
class LabelAccessible : public QAccessibleWidget {
public:
    explicit LabelAccessible(LabelWidget* label)
        : QAccessibleWidget(label, QAccessible::StaticText)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return label().spokenName();
        return QAccessibleWidget::text(kind);
    }

    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override
    {
        auto related = QAccessibleWidget::relations(match);
        if ((match & QAccessible::Labelled) && label().labelled()) {
            if (QAccessibleInterface* control = QAccessible::queryAccessibleInterface(label().labelled()))
                related.append({control, QAccessible::Labelled});
        }
        return related;
    }

private:
    const LabelWidget& label() const { return *static_cast<const LabelWidget*>(widget()); }
};

QAccessibleInterface* labelAccessible(const QString&, QObject* object)
{
    auto* label = dynamic_cast<LabelWidget*>(object);
    return label ? new LabelAccessible(label) : nullptr;
}

} // namespace

TLabel::TLabel(TForm& owner)
    : TControl(owner, new LabelWidget(owner.clientArea(), *this))
{
    QAccessible::installFactory(labelAccessible);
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

void TLabel::setSpokenPrefix(std::string_view prefix)
{
    labelWidget(widget()).setSpokenPrefix(toQString(prefix));
}

void TLabel::setLabelFor(TControl& control)
{
    control.m_label = this;
    labelWidget(widget()).setLabelled(control.widget());
}

} // namespace vcl

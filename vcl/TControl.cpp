#include "vcl/TControl.h"

#include "vcl/QtConvert.h"
#include "vcl/TForm.h"

#include <QAccessible>
#include <QPainter>
#include <QWidget>

namespace vcl {

TControl::TControl(TForm& owner, QWidget* widget)
    : m_owner(owner)
    , m_widget(widget)
{
    m_owner.insertControl(*this);
}

TControl::~TControl()
{
    m_owner.removeControl(*this);
    delete m_widget;
}

void TControl::setName(const std::string& name)
{
    m_widget->setObjectName(QString::fromStdString(name));
}

void TControl::setBounds(int left, int top, int width, int height)
{
    m_widget->setGeometry(left, top, width, height);
}

void TControl::setVisible(bool visible)
{
    if (!visible && hasFocus())
        m_owner.focusNoControl();
    m_widget->setVisible(visible);
}

bool TControl::hasFocus() const
{
    // The window's focus widget, even while the window is not active (right after a dialog
    // closes, X11 activates it again only later); Qt would pass that focus on to the next
    // control.
    return m_widget->window()->focusWidget() == m_widget;
}

void TControl::paintFocusFrame() const
{
    if (!m_owner.focusFrames() || !m_widget->hasFocus())
        return;
    constexpr int kWidth = 2;
    QPainter painter(m_widget);
    painter.setPen(QPen(m_widget->palette().color(QPalette::WindowText), kWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(m_widget->rect().adjusted(kWidth / 2, kWidth / 2, -kWidth / 2, -kWidth / 2));
}

void TControl::setFocus()
{
    m_widget->setFocus(Qt::OtherFocusReason);
}

void TControl::setFocusAnew()
{
    if (!QAccessible::isActive()) {
        setFocus();
        return;
    }
    // Dropped, its interface is made anew, under a new path, when next asked for.
    if (QAccessibleInterface* known = QAccessible::queryAccessibleInterface(m_widget))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(known));
    const bool hadFocus = hasFocus();
    setFocus();
    if (hadFocus) {
        QAccessibleEvent event(m_widget, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

bool TControl::visible() const
{
    return !m_widget->isHidden();
}

void TControl::setEnabled(bool enabled)
{
    if (!enabled && hasFocus())
        m_owner.focusNoControl();
    m_widget->setEnabled(enabled);
}

bool TControl::enabled() const
{
    return m_widget->isEnabled();
}

void TControl::setFont(const TFont& font)
{
    m_widget->setFont(toQFont(font));
    QPalette palette = m_widget->palette();
    palette.setColor(QPalette::WindowText, toQColor(font.color));
    m_widget->setPalette(palette);
}

void TControl::setColor(TColor color)
{
    // Buttons fill their background with the Button role, other widgets with Window.
    QPalette palette = m_widget->palette();
    palette.setColor(m_widget->backgroundRole(), toQColor(color));
    m_widget->setPalette(palette);
    m_widget->setAutoFillBackground(true);
}

void TControl::setCursor(TCursor cursor)
{
    m_widget->setCursor(cursor == TCursor::crHandPoint ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

} // namespace vcl

#include "vcl/TForm.h"

#include "vcl/InputLog.h"
#include "vcl/QtConvert.h"
#include "vcl/TControl.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace vcl {

// Watches the form's window, client area, viewport and controls: the window's size and
// activation, the keys the form handles itself, and clicks on the bare area.
class FormEvents : public QObject {
public:
    explicit FormEvents(TForm& form)
        : m_form(form)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Resize:
            if (watched == m_form.m_window)
                m_form.m_scrollArea->resize(static_cast<QResizeEvent*>(event)->size());
            return false;
        case QEvent::WindowActivate:
            if (watched == m_form.m_window)
                m_form.activated();
            return false;
        case QEvent::KeyPress:
            return m_form.keyPressed(watched, *static_cast<QKeyEvent*>(event));
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            if (isBareArea(watched))
                return bareAreaMouse(watched, *static_cast<QMouseEvent*>(event));
            return false;
        default:
            return false;
        }
    }

private:
    // A disabled button ignores mouse presses, so Qt hands them to its parent, the client area,
    // and they count as bare-area clicks.
    bool isBareArea(QObject* watched) const
    {
        return watched == m_form.m_client || watched == m_form.m_scrollArea->viewport();
    }

    bool bareAreaMouse(QObject* watched, const QMouseEvent& event)
    {
        if (event.button() != Qt::LeftButton)
            return true;
        if (event.type() == QEvent::MouseButtonPress) {
            m_pressedOn = watched;
            return true;
        }
        // The second press of a double click arrives as MouseButtonDblClick: no click.
        if (event.type() == QEvent::MouseButtonRelease && m_pressedOn == watched) {
            // A double click arrives as press, release, double click, release. The first release
            // clears this, so the last one matches no press and OnClick is raised once.
            m_pressedOn = nullptr;
            const auto* widget = static_cast<QWidget*>(watched);
            if (widget->rect().contains(event.position().toPoint())) {
                logHandler(m_form.m_window, "OnClick");
                raiseEvent(m_form.OnClick, &m_form);
            }
        }
        return true;
    }

    TForm& m_form;
    // The bare area a left press began on; the release goes to the same widget.
    QObject* m_pressedOn = nullptr;
};

// The event filter gets a reference to a form still under construction; it only stores it, and is
// installed at the end, when the members it reads are set.
TForm::TForm()
    : m_window(new QWidget)
    , m_scrollArea(new QScrollArea(m_window))
    , m_client(new QWidget)
    , m_events(new FormEvents(*this))
{
    m_events->setParent(m_window);
    // The scroll area fills the window; not through a layout, whose size hints would load the
    // fonts before the window is shown.
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setFocusPolicy(Qt::NoFocus);
    m_scrollArea->setWidget(m_client);
    m_client->setAutoFillBackground(true);
    m_scrollArea->viewport()->setAutoFillBackground(true);
    for (QObject* watched : {static_cast<QObject*>(m_window), static_cast<QObject*>(m_client),
                             static_cast<QObject*>(m_scrollArea->viewport())})
        watched->installEventFilter(m_events);
}

TForm::~TForm()
{
    // Takes the scroll area, client area and event filter with it. The controls must be gone by
    // now, because their destructors call removeControl() and delete their own widgets.
    delete m_window;
}

void TForm::setName(const std::string& name)
{
    m_window->setObjectName(QString::fromStdString(name));
}

void TForm::setBounds(int left, int top, int width, int height)
{
    // The given size includes the window frame. The client area keeps the remaining size for good,
    // so a window made smaller scrolls instead of squeezing the controls.
    const int clientWidth = width - kFrameWidth;
    const int clientHeight = height - kFrameHeight;
    m_client->setFixedSize(clientWidth, clientHeight);
    // The size hint of a scroll area is capped: the window's size is set explicitly.
    m_window->resize(clientWidth, clientHeight);
    m_window->move(left, top);
}

void TForm::setCaption(const std::string& caption)
{
    m_window->setWindowTitle(toQString(caption));
}

void TForm::setColor(TColor color)
{
    // The viewport shows beside the client area when the window is larger, so both need the
    // colour.
    for (QWidget* area : {m_client, m_scrollArea->viewport()}) {
        QPalette palette = area->palette();
        palette.setColor(QPalette::Window, toQColor(color));
        area->setPalette(palette);
    }
}

void TForm::setFont(const TFont& font)
{
    m_client->setFont(toQFont(font));
}

void TForm::show()
{
    const auto order = controlsInTabOrder();
    const auto first = std::find_if(order.begin(), order.end(), [](TControl* control) {
        return control->isTabStop() && control->visible() && control->enabled();
    });
    // The window is mapped before its controls are shown and polished, as a window without
    // controls is: the first show of a control is also when Qt first asks whether a screen
    // reader listens, which connects to the session bus and waits for it.
    m_scrollArea->hide();
    m_window->show();
    m_scrollArea->show();
    if (first != order.end())
        (*first)->widget()->setFocus(Qt::OtherFocusReason);
    // Without a window manager a plain show() activates nothing and typed keys are lost.
    m_window->activateWindow();
}

void TForm::close()
{
    m_window->close();
}

void TForm::insertControl(TControl& control)
{
    // Runs inside TControl's constructor, before the derived control exists: virtual methods such
    // as canFocus() must not be called on it here.
    m_controls.push_back(&control);
    control.widget()->installEventFilter(m_events);
}

void TForm::removeControl(TControl& control)
{
    std::erase(m_controls, &control);
}

void TForm::focusNoControl()
{
    // With the focus on the window itself, hasFocus() is false for the controls, and Qt does not
    // pass the focus to a neighbour of one being hidden or disabled.
    m_window->setFocus(Qt::OtherFocusReason);
}

void TForm::activated()
{
    if (m_activated)
        return;
    // The window is activated again after each dialog; setting this before the timer starts keeps
    // OnActivate to a single call.
    m_activated = true;
    // After the activation is processed, so that the window is up behind any prompt.
    QTimer::singleShot(0, m_window, [this] { raiseEvent(OnActivate, this); });
}

TControl* TForm::controlOf(QObject* widget) const
{
    const auto found = std::find_if(m_controls.begin(), m_controls.end(),
                                    [widget](TControl* control) { return control->widget() == widget; });
    return found == m_controls.end() ? nullptr : *found;
}

std::vector<TControl*> TForm::controlsInTabOrder() const
{
    // Hidden and disabled controls are included, so callers check for them. Equal tab orders keep
    // the order of creation, thanks to the stable sort.
    std::vector<TControl*> order;
    std::copy_if(m_controls.begin(), m_controls.end(), std::back_inserter(order),
                 [](TControl* control) { return control->canFocus(); });
    std::stable_sort(order.begin(), order.end(),
                     [](TControl* a, TControl* b) { return a->tabOrder() < b->tabOrder(); });
    return order;
}

template <class Predicate>
TControl* TForm::nextControl(TControl& from, bool forward, Predicate accept) const
{
    const auto order = controlsInTabOrder();
    const auto at = std::find(order.begin(), order.end(), &from);
    if (at == order.end())
        return nullptr;
    const auto size = static_cast<std::ptrdiff_t>(order.size());
    const std::ptrdiff_t start = at - order.begin();
    for (std::ptrdiff_t step = 1; step < size; ++step) {
        // Wraps round without a negative remainder. From index 2 of 4, forward tries 3, 0, 1 and
        // backward tries 1, 0, 3; the starting control itself is never tried.
        const std::ptrdiff_t index = (start + (forward ? step : size - step)) % size;
        TControl* candidate = order[static_cast<std::size_t>(index)];
        if (candidate->visible() && candidate->enabled() && accept(*candidate))
            return candidate;
    }
    return nullptr;
}

bool TForm::keyPressed(QObject* target, const QKeyEvent& event)
{
    const int key = event.key();
    if (key == Qt::Key_Escape || key == Qt::Key_F1)
        return true;
    if (m_keyHook && m_keyHook(controlOf(target), event))
        return true;
    const bool tab = key == Qt::Key_Tab || key == Qt::Key_Backtab;
    const bool forwardArrow = key == Qt::Key_Down || key == Qt::Key_Right;
    const bool backArrow = key == Qt::Key_Up || key == Qt::Key_Left;
    if (!tab && !forwardArrow && !backArrow)
        return false;

    TControl* current = controlOf(target);
    if (!current || !current->hasFocus())
        return true; // no control has the focus: nothing to move from
    if (tab) {
        const bool forward = key == Qt::Key_Tab && !(event.modifiers() & Qt::ShiftModifier);
        if (TControl* next = nextControl(*current, forward, [](TControl& c) { return c.isTabStop(); }))
            next->widget()->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    if (TControl* next = nextControl(*current, forwardArrow, [](TControl&) { return true; })) {
        next->widget()->setFocus(Qt::OtherFocusReason);
        next->selectByArrowKey();
    }
    return true;
}

} // namespace vcl

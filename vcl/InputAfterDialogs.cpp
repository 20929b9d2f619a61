#include "vcl/InputAfterDialogs.h"

#include "vcl/InputLog.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QMouseEvent>
#include <QPointer>

#include <deque>
#include <functional>
#include <memory>

namespace vcl {
namespace {

// Makes the event to deliver. A mouse event is made afresh only then: every mouse event
// shares its point with the pointing device, which moves it on with the events after it.
using EventMaker = std::function<std::unique_ptr<QEvent>()>;

struct HeldEvent {
    QPointer<QObject> receiver;
    EventMaker make;
};

// Input held back, oldest first.
std::deque<HeldEvent> g_held;
// Dialogs that have finished but whose exec() has not yet returned.
int g_finishedDialogs = 0;
// The held event being delivered now, which must pass.
QEvent* g_delivering = nullptr;

bool isMouse(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease
           || type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove;
}

bool isInput(QEvent::Type type)
{
    return isMouse(type) || type == QEvent::KeyPress || type == QEvent::KeyRelease;
}

EventMaker makerOf(const QEvent& event)
{
    if (isMouse(event.type())) {
        const auto& mouse = static_cast<const QMouseEvent&>(event);
        return [type = mouse.type(), position = mouse.position(), scene = mouse.scenePosition(),
                global = mouse.globalPosition(), button = mouse.button(), buttons = mouse.buttons(),
                modifiers = mouse.modifiers(), device = mouse.pointingDevice(),
                timestamp = mouse.timestamp()]() -> std::unique_ptr<QEvent> {
            auto made = std::make_unique<QMouseEvent>(type, position, scene, global, button, buttons,
                                                      modifiers, device);
            made->setTimestamp(timestamp);
            return made;
        };
    }
    std::shared_ptr<const QEvent> copy(event.clone());
    return [copy] { return std::unique_ptr<QEvent>(copy->clone()); };
}

void deliverNext();

void scheduleDelivery()
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), deliverNext, Qt::QueuedConnection);
}

// One event at a time, each from the event loop: one that opens a dialog leaves the rest
// to that dialog's loop, as if they had come then.
void deliverNext()
{
    if (g_finishedDialogs > 0 || g_held.empty())
        return;
    HeldEvent next = std::move(g_held.front());
    g_held.pop_front();
    if (!g_held.empty())
        scheduleDelivery();
    if (!next.receiver)
        return;
    const std::unique_ptr<QEvent> event = next.make();
    QEvent* const outer = g_delivering;
    g_delivering = event.get();
    QCoreApplication::sendEvent(next.receiver, event.get());
    g_delivering = outer;
}

} // namespace

int execHoldingLaterInput(QDialog& dialog)
{
    bool finished = false;
    QObject::connect(&dialog, &QDialog::finished, &dialog, [&finished, &dialog] {
        logDialog(&dialog, "finished");
        if (!finished)
            ++g_finishedDialogs;
        finished = true;
    });
    logDialog(&dialog, "shown");
    const int result = dialog.exec();
    logDialog(&dialog, "returned");
    if (finished)
        --g_finishedDialogs;
    if (!g_held.empty())
        scheduleDelivery();
    return result;
}

bool holdBackInput(QObject* receiver, QEvent* event)
{
    // Input reaches a window first; the window passes it on to its widgets.
    if (event == g_delivering || !receiver->isWindowType() || !isInput(event->type()))
        return false;
    // Once something is held, what comes after it waits too, to keep the order.
    if (g_finishedDialogs == 0 && g_held.empty())
        return false;
    g_held.push_back({receiver, makerOf(*event)});
    return true;
}

} // namespace vcl

#include "vcl/TApplication.h"

#include "vcl/Events.h"
#include "vcl/InputAfterDialogs.h"
#include "vcl/InputLog.h"
#include "vcl/QtConvert.h"
#include "vcl/TForm.h"
#include "vcl/X11ReplayedClicks.h"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace vcl {

TApplication* Application = nullptr;

namespace {

// The signal handler writes to [0] and the notifier reads from [1].
int g_signalSocket[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    // Only async-signal-safe work here; the event loop does the rest.
    [[maybe_unused]] const auto ignored = ::write(g_signalSocket[0], &byte, 1);
}

// Safety net: a handler's exception must never cross Qt's frames.
class GuardedApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        const bool held = holdBackInput(receiver, event);
        logDelivery(receiver, *event, held);
        if (held)
            return true;
        // Stays false when the receiver throws before giving a result.
        bool result = false;
        callEvent([&] { result = QApplication::notify(receiver, event); });
        return result;
    }
};

} // namespace

TApplication::TApplication(int& argc, char** argv)
    : m_qt(std::make_unique<GuardedApplication>(argc, argv))
{
    Application = this;
    QFont font = QApplication::font();
    font.setFamily(installedFamily(font.family()));
    QApplication::setFont(font);
}

TApplication::~TApplication()
{
    // The forms delete their widgets, which must happen while QApplication still exists.
    m_forms.clear();
    m_qt.reset();
    Application = nullptr;
}

void TApplication::initialize(OnSignal onSignal)
{
    // Never setApplicationDisplayName: it would be appended to every window title.
    QCoreApplication::setApplicationName(QString::fromStdString(applicationTitle()));
    keepReplayedClicksWhereTheyWere();
    // The last filter installed sees the X server's events first: the log, as they came.
    startInputLog();

    if (onSignal == OnSignal::EndAtOnce) // the signals' own default: the program ends
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalSocket) != 0) {
        std::perror("znanimetr: socketpair");
        return;
    }
    auto* notifier = new QSocketNotifier(g_signalSocket[1], QSocketNotifier::Read, m_qt.get());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [this] {
        char byte = 0;
        [[maybe_unused]] const auto ignored = ::read(g_signalSocket[1], &byte, 1);
        terminate();
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

int TApplication::run()
{
    if (m_forms.empty())
        return 0;
    m_forms.front()->show();
    QApplication::exec();
    return m_exitCode;
}

void TApplication::terminate(int exitCode)
{
    m_terminated = true;
    m_exitCode = exitCode;
    QCoreApplication::exit(exitCode);
}

} // namespace vcl

// The application object: initialises Qt, owns the forms, runs the event loop until the
// main form closes, and for the quiz ends the loop the same way on SIGTERM, SIGINT and
// SIGHUP.
#pragma once

#include <exception>
#include <memory>
#include <vector>

class QApplication;

namespace vcl {

class TForm;

class TApplication {
public:
    TApplication(int& argc, char** argv);
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;
    // Destroys the forms, then Qt.
    ~TApplication();

    // What SIGTERM, SIGINT and SIGHUP do: end the event loop as closing the main form does,
    // so that the quiz writes out and closes its files; or, left as they are, end the
    // program at once, as the teacher's windows must even while busy: they hold no file
    // open for writing.
    enum class OnSignal { EndTheLoop, EndAtOnce };

    // Names the application (the window class the taskbar groups by is its title) and
    // installs the signal handling.
    void initialize(OnSignal onSignal);

    // Creates a form with `factory` and keeps it; the first one created is the main form.
    template <class Factory>
    auto& createForm(Factory factory)
    {
        auto form = factory();
        auto& created = *form;
        m_forms.push_back(std::move(form));
        return created;
    }

    // Shows the main form and runs the event loop until it is closed or the application
    // terminates. Returns the exit code: 0, or the one terminate() was given.
    int run();

    // Ends the event loop, nested ones included; the dialogs then abort their handlers.
    void terminate(int exitCode = 0);
    bool terminated() const noexcept { return m_terminated; }

    // Which errors the program cannot go on after: once such an error's box is closed, the
    // application terminates with exit code 1. None unless set.
    using FatalErrorTest = bool (*)(const std::exception& error);
    void setFatalErrors(FatalErrorTest test) noexcept { m_fatalErrors = test; }
    bool isFatal(const std::exception& error) const { return m_fatalErrors && m_fatalErrors(error); }

private:
    std::unique_ptr<QApplication> m_qt;
    std::vector<std::unique_ptr<TForm>> m_forms;
    bool m_terminated = false;
    int m_exitCode = 0;
    FatalErrorTest m_fatalErrors = nullptr;
};

// The one application object, set while it exists.
extern TApplication* Application;

} // namespace vcl

#pragma once
#include <QApplication>

#include <functional>

class TerminationSignals;

// The application object: an exception that leaves an event handler is shown in the
// standard error box (silent database aborts show nothing) and the program goes on.
// SIGTERM, SIGINT and SIGHUP are blocked before the GUI or the database client start any
// thread and are read on the GUI thread: each one runs the termination handler (the main
// window's exit command), the way the user ends the program.
class TkwApplication : public QApplication {
    Q_OBJECT
public:
    TkwApplication(int &argc, char **argv);
    ~TkwApplication() override;
    bool notify(QObject *receiver, QEvent *event) override;

    // What a termination signal does; a signal that came before a handler was set runs it
    // as soon as the event loop runs. A signal that comes while the handler runs (a close
    // query waiting for its answer) is not queued again.
    void SetTerminationHandler(std::function<void()> handler);

private:
    void terminationSignal();
    void runTerminationHandler();

    TerminationSignals *m_signals = nullptr;
    std::function<void()> m_terminationHandler;
    bool m_terminationPending = false;
    bool m_terminating = false;
};

// Process-wide settings made before the program's own start-up: genitive month names
// for "mmm" in dates, the random seed, the settings store.
void InitializeUnits();

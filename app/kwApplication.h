#pragma once
#include <QApplication>
#include <QPointer>

class TAction;
class TerminationSignals;

// The application object: an exception that leaves an event handler is shown in the
// standard error box (silent database aborts show nothing) and the program goes on. Qt's own
// dialogs and buttons speak Russian.
// SIGTERM, SIGINT and SIGHUP are blocked before the GUI or the database client start any
// thread and are read on the GUI thread: each one runs the main window's exit command, as
// the user ends the program.
class TkwApplication : public QApplication {
    Q_OBJECT
public:
    TkwApplication(int &argc, char **argv);
    ~TkwApplication() override;
    bool notify(QObject *receiver, QEvent *event) override;

    // The command a termination signal executes ("Выход" of the main window). A signal that
    // came before it was set executes it as soon as the event loop runs; one that comes while
    // it runs (a close query waiting for its answer) is not queued again. A signal during the
    // start-up, before the command is set, also closes the start-up's open boxes and dialogs as
    // if cancelled (nothing of the user's is pending yet), so that the start-up goes on to its
    // end instead of waiting for an answer.
    void SetTerminationAction(TAction *exitAction);
    // Whether a termination signal came that the command has not handled yet.
    bool TerminationPending() const { return m_terminationPending; }

private:
    void terminationSignal();
    void closeStartUpDialogs();
    void runTerminationAction();

    TerminationSignals *m_signals = nullptr;
    QPointer<TAction> m_terminationAction;
    bool m_terminationPending = false;
    bool m_terminating = false;
};

// Database errors the user meets are shown with the program's own message and the server's text
// as the detail (installed by the application object; tests install it themselves).
void InstallDatabaseErrorTexts();

// Process-wide settings made before the program's own start-up: genitive month names
// for "mmm" in dates, the random seed, the settings store.
void InitializeUnits();

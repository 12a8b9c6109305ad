/*
 * Sets up the application object and leads termination signals to the main window's exit command.
 * The signals are blocked inside the base-class initializer, before QApplication's constructor
 * runs, and TerminationSignals::received is connected to terminationSignal. Before
 * SetTerminationAction a signal only marks itself pending and cancels the open modal dialogs; once
 * the action is set, a pending signal runs it from the event loop, and m_terminating keeps a
 * signal arriving during the action from starting it again. notify catches exceptions leaving
 * event handlers and shows them.
 */
#include "kwApplication.h"

#include "FIBErrors.h"
#include "FIBFormat.h"
#include "FIBUserMessages.h"
#include "actions.h"
#include "messages.h"
#include "regini.h"
#include "termsignals.h"
#include "translations.h"

#include <QDateTime>
#include <QDialog>
#include <QTimer>

#include <cstdlib>
#include <exception>

namespace {
// Blocks the termination signals before the base class starts the GUI's threads.
int &blockedFirst(int &argc) {
    BlockTerminationSignals();
    return argc;
}
} // namespace

TkwApplication::TkwApplication(int &argc, char **argv) : QApplication(blockedFirst(argc), argv) {
    // Exceptions of type EFIBAbort count as silent.
    setSilentExceptionTest([](const std::exception &e) { return dynamic_cast<const EFIBAbort *>(&e) != nullptr; });
    InstallDatabaseErrorTexts();
    LoadRussianTranslations();
    m_signals = new TerminationSignals(this);
    connect(m_signals, &TerminationSignals::received, this, &TkwApplication::terminationSignal);
}

TkwApplication::~TkwApplication() = default;

void TkwApplication::SetTerminationAction(TAction *exitAction) {
    m_terminationAction = exitAction;
    if (m_terminationAction && m_terminationPending)
        QTimer::singleShot(0, this, &TkwApplication::runTerminationAction);
}

void TkwApplication::terminationSignal() {
    if (!m_terminationAction) {
        m_terminationPending = true;
        closeStartUpDialogs();
        return;
    }
    runTerminationAction();
}

void TkwApplication::closeStartUpDialogs() {
    // Innermost first; each one's own event loop ends as the loops unwind.
    QWidget *last = nullptr;
    while (QWidget *modal = activeModalWidget()) {
        // Stops when the same modal widget is still active after its close, which would otherwise
        // loop forever.
        if (modal == last)
            break; // it refused to close
        last = modal;
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    }
}

void TkwApplication::runTerminationAction() {
    m_terminationPending = false;
    // A signal arriving while the exit command runs, for instance during its question's nested
    // event loop, is dropped here.
    if (m_terminating || !m_terminationAction)
        return;
    m_terminating = true;
    try {
        m_terminationAction->Execute();
    } catch (const std::exception &e) {
        ShowException(e);
    } catch (...) {
        ShowErrorText(QStringLiteral("Неизвестная ошибка"));
    }
    m_terminating = false;
}

bool TkwApplication::notify(QObject *receiver, QEvent *event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        ShowException(e);
    } catch (...) {
        ShowErrorText(QStringLiteral("Неизвестная ошибка"));
    }
    return false;
}

void InstallDatabaseErrorTexts() {
    setExceptionDescriber([](const std::exception &e, QString &text, QString &detail) {
        const auto *error = dynamic_cast<const EFIBError *>(&e);
        // Returns false, setting nothing, for other exceptions and for database errors
        // fib::UserMessage gives no text for.
        if (!error || !fib::UserMessage(*error, text))
            return false;
        detail = error->message();
        return true;
    });
}

void InitializeUnits() {
    fib::formatSettings().shortMonthNames = {
        QStringLiteral("января"), QStringLiteral("февраля"), QStringLiteral("марта"), QStringLiteral("апреля"),
        QStringLiteral("мая"), QStringLiteral("июня"), QStringLiteral("июля"), QStringLiteral("августа"),
        QStringLiteral("сентября"), QStringLiteral("октября"), QStringLiteral("ноября"), QStringLiteral("декабря")};
    // The millisecond clock is truncated to unsigned for the seed.
    std::srand(static_cast<unsigned>(QDateTime::currentMSecsSinceEpoch()));
    createProgramSettings();
}

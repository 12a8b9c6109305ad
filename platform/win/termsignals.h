#pragma once
// The signals that ask the program to end: SIGTERM, SIGINT and SIGHUP.
//
// They are blocked in every thread of the process and read from a signal descriptor on the
// GUI thread, so no library (the database client installs handlers of its own when it
// attaches) can take them, and the program ends in its own orderly way.
#include <QObject>

class QProcess;
class QSocketNotifier;

// Blocks the three signals in the calling thread and so in every thread it starts afterwards;
// call it before any thread exists. Child processes get back the signal mask the process
// had before (processes forked directly at once; a QProcess through PrepareChildProcess).
void BlockTerminationSignals();

// Whether the calling thread has the three signals blocked.
bool TerminationSignalsBlocked();

// Makes a process started by `process` begin with the signal mask the program started with.
void PrepareChildProcess(QProcess &process);

// Reports each of the three signals sent to the process, on the thread that created it.
// Needs BlockTerminationSignals first.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;
    bool isValid() const { return m_fd >= 0; }

signals:
    void received(int signalNumber);

private:
    void readSignals();
    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
};

/*
 * Turns SIGTERM, SIGINT and SIGHUP into Qt signals. BlockTerminationSignals blocks them in the
 * calling thread once and saves the previous mask; a TerminationSignals object then reads them
 * from a signalfd watched by a socket notifier and emits received for each one. The blocking has
 * to come before other threads start, because new threads take their creator's mask and a signalfd
 * receives only blocked signals. Child processes get the saved mask back through pthread_atfork
 * and a QProcess modifier.
 */
#include "termsignals.h"

#include <QList>
#include <QProcess>
#include <QSocketNotifier>

#include <cerrno>
#include <mutex>
#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

sigset_t g_originalMask;
bool g_blocked = false;

sigset_t terminationSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

// Runs in a forked child: async-signal-safe only.
void restoreOriginalMask() {
    if (g_blocked)
        pthread_sigmask(SIG_SETMASK, &g_originalMask, nullptr);
}

} // namespace

void BlockTerminationSignals() {
    static std::once_flag once;
    std::call_once(once, [] {
        const sigset_t set = terminationSet();
        pthread_sigmask(SIG_BLOCK, &set, &g_originalMask);
        g_blocked = true;
        pthread_atfork(nullptr, nullptr, restoreOriginalMask);
    });
}

// This reads the calling thread's mask, so the answer can differ between threads.
bool TerminationSignalsBlocked() {
    sigset_t current;
    if (pthread_sigmask(SIG_BLOCK, nullptr, &current) != 0)
        return false;
    return sigismember(&current, SIGTERM) == 1 && sigismember(&current, SIGINT) == 1
        && sigismember(&current, SIGHUP) == 1;
}

void PrepareChildProcess(QProcess &process) {
    process.setChildProcessModifier(restoreOriginalMask);
}

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent) {
    const sigset_t set = terminationSet();
    m_fd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (m_fd < 0)
        return;
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignals);
}

TerminationSignals::~TerminationSignals() {
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

void TerminationSignals::readSignals() {
    // Everything pending is read before anyone reacts: a reaction may run an event loop.
    QList<int> arrived;
    // The loop reads until the nonblocking descriptor has nothing left or fails; a read
    // interrupted by a signal handler is retried.
    for (;;) {
        signalfd_siginfo info;
        const ssize_t n = ::read(m_fd, &info, sizeof info);
        if (n == ssize_t(sizeof info)) {
            arrived.append(int(info.ssi_signo));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    for (int signalNumber : arrived)
        emit received(signalNumber);
}

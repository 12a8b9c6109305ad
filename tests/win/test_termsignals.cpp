// Termination signals: blocked, read from the signal descriptor, and not passed on blocked
// to the processes the program starts.
#include "termsignals.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <thread>

namespace {

constexpr quint64 kTermination = (1ull << (SIGTERM - 1)) | (1ull << (SIGINT - 1)) | (1ull << (SIGHUP - 1));

// The blocked signals of a process's main thread, from its status file written by grep.
quint64 blockedIn(const QString &statusLines) {
    for (const QString &l : statusLines.split('\n'))
        if (l.startsWith("SigBlk:"))
            return l.mid(7).trimmed().toULongLong(nullptr, 16);
    return ~0ull;
}

} // namespace

TEST(TerminationSignals, ReadOnTheThreadThatListensAndBlockedInNewThreads) {
    BlockTerminationSignals();
    ASSERT_TRUE(TerminationSignalsBlocked());
    bool blockedInThread = false;
    std::thread([&] { blockedInThread = TerminationSignalsBlocked(); }).join();
    EXPECT_TRUE(blockedInThread);

    TerminationSignals listener;
    ASSERT_TRUE(listener.isValid());
    QSignalSpy spy(&listener, &TerminationSignals::received);
    for (int number : {SIGTERM, SIGHUP, SIGINT})
        raise(number); // blocked: kept for the descriptor
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.count() == 3; }, 10000)) << spy.count();
    QList<int> numbers;
    for (const QList<QVariant> &args : spy)
        numbers << args.at(0).toInt();
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (QList<int>{SIGHUP, SIGINT, SIGTERM}));
}

TEST(TerminationSignals, ChildProcessesStartWithTheSignalsUnblocked) {
    BlockTerminationSignals();
    // A process started and waited for.
    QProcess child;
    PrepareChildProcess(child);
    child.start("grep", {"SigBlk", "/proc/self/status"});
    ASSERT_TRUE(child.waitForFinished());
    EXPECT_EQ(blockedIn(QString::fromUtf8(child.readAllStandardOutput())) & kTermination, 0u);

    // A process started on its own (the way a document is opened in its viewer).
    QTemporaryDir dir;
    QProcess detached;
    detached.setProgram("grep");
    detached.setArguments({"SigBlk", "/proc/self/status"});
    detached.setStandardOutputFile(dir.path() + "/status");
    ASSERT_TRUE(detached.startDetached());
    QString status;
    const bool written = QTest::qWaitFor(
        [&] {
            QFile f(dir.path() + "/status");
            status = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
            return status.contains('\n');
        },
        10000);
    ASSERT_TRUE(written);
    EXPECT_EQ(blockedIn(status) & kTermination, 0u);
}

/*
 * Supports the database benchmarks. sysdba() finds the SYSDBA credentials, taking them from
 * ISC_USER and ISC_PASSWORD or else from the local password file, and every isql-fb run (create,
 * drop, timed baseline) passes them to the child's environment. createDatabase makes a fresh
 * folder under /tmp and a WIN1251 database on localhost inside it; dropDatabase drops that
 * database and removes the folder only when its name has the prefix createDatabase uses. runIsql
 * spawns isql-fb directly so that it can measure wall time and the child's peak memory. The memory
 * helpers read this process's /proc entries, and printRow formats one comparison line.
 */
#include "benchutil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The process environment, which runIsql copies to the child after leaving out any inherited ISC
// credentials.
extern char **environ;

namespace benchdb {

Credentials sysdba() {
    Credentials c{qEnvironmentVariable("ISC_USER"), qEnvironmentVariable("ISC_PASSWORD")};
    // A password in the environment wins over the file; the user falls back to SYSDBA when only
    // the password is set.
    if (!c.password.isEmpty()) {
        if (c.user.isEmpty())
            c.user = QStringLiteral("SYSDBA");
        return c;
    }
    c.user = QStringLiteral("SYSDBA");
    QFile f(QStringLiteral("/etc/firebird/3.0/SYSDBA.password"));
    if (f.open(QIODevice::ReadOnly)) {
        // Takes lines of the form KEY=value, with the value optionally in double quotes that are
        // stripped; a later matching line overwrites an earlier one.
        const QRegularExpression line(QStringLiteral("^(ISC_USER|ISC_PASSWORD)=\"?([^\"]*)\"?$"));
        QTextStream in(&f);
        while (!in.atEnd()) {
            const auto m = line.match(in.readLine().trimmed());
            if (m.hasMatch())
                (m.captured(1) == QLatin1String("ISC_USER") ? c.user : c.password) = m.captured(2);
        }
    }
    return c;
}

namespace {

// Feeds the script to isql-fb on standard input with no database argument, so the script itself
// must create or connect. Returns false if the process does not start or exits non-zero.
bool isql(const QString &script) {
    const Credentials c = sysdba();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), c.user);
    env.insert(QStringLiteral("ISC_PASSWORD"), c.password);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("isql-fb"), {QStringLiteral("-q")});
    if (!p.waitForStarted())
        return false;
    p.write(script.toUtf8());
    p.closeWriteChannel();
    // Waits at most ten minutes; the exit code is read afterwards whatever happened.
    p.waitForFinished(600000);
    const QByteArray err = p.readAllStandardError();
    if (!err.isEmpty())
        fprintf(stderr, "%s", err.constData());
    return p.exitCode() == 0;
}

} // namespace

QString createDatabase(const QString &name) {
    // mkdtemp replaces the XXXXXX with a unique suffix and creates the folder; the buffer must be
    // writable.
    char tmpl[] = "/tmp/kalmora-bench.XXXXXX";
    const char *dir = mkdtemp(tmpl);
    if (!dir)
        return {};
    // Mode 01777 (world-writable, sticky) lets other users, such as the server process, create the
    // database file in the folder.
    chmod(dir, 01777);
    // For example, folder /tmp/kalmora-bench.ab12Cd and name "insert" give
    // localhost:/tmp/kalmora-bench.ab12Cd/insert.fdb.
    const QString db = QStringLiteral("localhost:%1/%2.fdb").arg(QString::fromLocal8Bit(dir), name);
    if (!isql(QStringLiteral("create database '%1' page_size 16384 default character set WIN1251;\n").arg(db)))
        return {};
    return db;
}

void dropDatabase(const QString &db) {
    isql(QStringLiteral("connect '%1';\ndrop database;\n").arg(db));
    // Cuts at the first colon to get the file path. A database outside the prefixed folder is
    // dropped, but its folder is left on disk.
    const QString path = db.mid(db.indexOf(QLatin1Char(':')) + 1);
    const QString dir = QFileInfo(path).absolutePath();
    if (dir.startsWith(QLatin1String("/tmp/kalmora-bench.")))
        QDir(dir).removeRecursively();
}

// Uses posix_spawnp instead of QProcess so that wait4 can report the child's resource usage. If
// the spawn fails, the result keeps seconds 0 and exitCode -1.
RunResult runIsql(const QString &db, const QString &scriptFile) {
    RunResult r;
    const Credentials c = sysdba();
    const QByteArray user = "ISC_USER=" + c.user.toUtf8();
    const QByteArray pass = "ISC_PASSWORD=" + c.password.toUtf8();
    std::vector<char *> env;
    for (char **e = environ; *e; ++e)
        if (strncmp(*e, "ISC_USER=", 9) != 0 && strncmp(*e, "ISC_PASSWORD=", 13) != 0)
            env.push_back(*e);
    env.push_back(const_cast<char *>(user.constData()));
    env.push_back(const_cast<char *>(pass.constData()));
    env.push_back(nullptr);
    const QByteArray dbName = db.toUtf8();
    const QByteArray script = scriptFile.toUtf8();
    const char *argv[] = {"isql-fb", "-q", "-ch", "WIN1251", "-i", script.constData(), dbName.constData(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Standard output goes to /dev/null, so isql's printed output neither fills a pipe nor shows
    // up in the results.
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    QElapsedTimer t;
    t.start();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "isql-fb", &fa, nullptr, const_cast<char *const *>(argv), env.data()) != 0) {
        posix_spawn_file_actions_destroy(&fa);
        return r;
    }
    int status = 0;
    rusage ru{};
    // On Linux ru_maxrss is in kilobytes, which is the unit peakKiB needs.
    wait4(pid, &status, 0, &ru);
    r.seconds = double(t.nsecsElapsed()) / 1e9;
    r.peakKiB = ru.ru_maxrss;
    // A child ended by a signal reports -1.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    posix_spawn_file_actions_destroy(&fa);
    return r;
}

namespace {

// Returns the number after the key on the first matching /proc/self/status line. Returns 0 if the
// file cannot be read or the key is absent.
long statusValue(const char *key) {
    FILE *f = fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    long v = 0;
    const size_t n = strlen(key);
    while (fgets(line, sizeof line, f))
        if (strncmp(line, key, n) == 0) {
            v = strtol(line + n, nullptr, 10);
            break;
        }
    fclose(f);
    return v;
}

} // namespace

double processorSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

long currentMemoryKiB() {
    return statusValue("VmRSS:");
}

long peakMemoryKiB() {
    return statusValue("VmHWM:");
}

// On Linux, writing 5 to clear_refs resets VmHWM to the current resident size. If the write fails,
// the peak simply stays as it was.
long resetPeakMemory() {
    if (FILE *f = fopen("/proc/self/clear_refs", "w")) {
        fputs("5", f);
        fclose(f);
    }
    return currentMemoryKiB();
}

void printRow(const char *what, double ours, double baseline, const char *unit, bool higherIsBetter,
              const char *baselineName) {
    // The ratio is printed as 0 when the baseline is not positive, for example after a failed isql
    // run.
    const double ratio = baseline > 0 ? ours / baseline : 0;
    printf("%-38s ours %12.2f %-4s  %-7s %12.2f %-4s  ratio %6.2f (%s)\n", what, ours, unit, baselineName, baseline, unit,
           ratio,
           higherIsBetter ? "higher is better" : "lower is better");
    fflush(stdout);
}

} // namespace benchdb

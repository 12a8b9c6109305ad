#pragma once
// Helpers of the database benchmarks: a scratch database on the local server, the SYSDBA
// credentials, runs of isql-fb as the baseline (wall time and peak memory of the child), and the
// memory of this process.
#include <QString>
#include <QStringList>

namespace benchdb {

struct Credentials {
    QString user;
    QString password;
};
Credentials sysdba();

// Creates "localhost:<tmp>/<name>.fdb" (WIN1251) with isql-fb; the database and its folder are
// removed by dropDatabase().
QString createDatabase(const QString &name);
void dropDatabase(const QString &db);

struct RunResult {
    double seconds = 0;
    long peakKiB = 0;
    int exitCode = -1;
};
// Runs isql-fb on a script file with standard output to /dev/null.
RunResult runIsql(const QString &db, const QString &scriptFile);

// Resets the peak resident size of this process (VmHWM) to the current one; returns the current KiB.
long resetPeakMemory();
long peakMemoryKiB();
long currentMemoryKiB();

// Processor time of this process so far (user and system, all threads), in seconds: on a shared
// machine it moves far less than wall time.
double processorSeconds();

// One line: our figure, the baseline's (named `baselineName`), their ratio.
void printRow(const char *what, double ours, double baseline, const char *unit, bool higherIsBetter,
              const char *baselineName = "isql-fb");

} // namespace benchdb

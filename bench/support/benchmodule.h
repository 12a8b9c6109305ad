#pragma once
// Helpers of the module-window benchmarks: the program started on the benchmark database in a
// home folder of its own, the time until grids have painted, a module window closed, isql-fb
// running the same selects as the baseline, and the figures printed with their ratio. The
// credentials are those of the database benchmarks (benchdb::sysdba()).
#include "benchutil.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

class QWidget;
class TDBGridEh;
class TdmCommonData;
class TfrmMain;
class TpFIBDataSet;

namespace benchmodule {

using benchdb::Credentials;

// A home folder of the benchmark's own (settings, aliases), made before the application object
// so that nothing reads or writes the user's; removed when it goes.
class PrivateHome {
public:
    PrivateHome();

private:
    QTemporaryDir m_dir;
};

// The arguments of a module benchmark: DATABASE [runs] (5 runs by default); false (and the
// usage told) when the database is missing.
bool readArguments(int argc, char **argv, QString &database, int &runs);

// The program on the database as a user starts it (the administrator when `user` is empty):
// once a process the units, the grids' command centre and the message boxes told on stderr and
// answered OK; then the alias, ISC_USER and ISC_PASSWORD, the data module and the main window
// shown at 1600 × 1000. `main` is null when the connection failed.
struct Program {
    Program(const QString &database, const Credentials &user, const QString &role = {});
    ~Program();
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;
    std::unique_ptr<TdmCommonData> data;
    std::unique_ptr<TfrmMain> main;
};

// Runs `step`, then waits until each of the grids that `grids` gives after it has painted (at
// most ten minutes); the milliseconds from the start of `step`.
double timedUntilPainted(const std::function<void()> &step, const std::function<QList<TDBGridEh *>()> &grids);

// The same with grids known before the step (at most two minutes).
double timedUntilPainted(const QList<TDBGridEh *> &grids, const std::function<void()> &step);

// The opening of module `tag`: its window opened from the main window's action `runs` times, each
// timed from the click until the grids that `grids` picks (every grid of the window when none is
// given) have painted, and closed again; beside isql-fb running the selects of a first opening
// (not timed), after which `first` may tell about the window. Printed as `what`; false when the
// window did not open.
bool benchOpening(TfrmMain &main, int tag, const QString &db, const Credentials &c, int runs, const QString &what,
                  const std::function<void(QWidget *)> &first = {},
                  const std::function<QList<TDBGridEh *>(QWidget *)> &grids = {});

// Closes a module window (its MDI frame when it has one) and lets it go.
void closeWindow(QWidget *w);

// isql-fb connected to `db` running `script` (every row fetched, output dropped): milliseconds.
// The credentials go to it in its environment, not on its command line.
double isqlOnce(const QString &db, const Credentials &c, const QByteArray &script);

// The selects of the open datasets as they run now, their parameters written in, as an isql
// script; a dataset that has not read all its rows yet is limited to those it has read.
QByteArray scriptOf(const QList<TpFIBDataSet *> &datasets);

double median(std::vector<double> v);

// Prints our median, the baseline's median and their ratio.
void report(const char *what, int runs, const std::vector<double> &ours, const std::vector<double> &base);

} // namespace benchmodule

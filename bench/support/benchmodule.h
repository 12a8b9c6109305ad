#pragma once
// Helpers of the module-window benchmarks: the time until grids have painted, a module window
// closed, isql-fb running the same selects as the baseline, and the figures printed with their
// ratio. The credentials are those of the database benchmarks (benchdb::sysdba()).
#include "benchutil.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <vector>

class QWidget;
class TDBGridEh;
class TpFIBDataSet;

namespace benchmodule {

using benchdb::Credentials;

// Runs `step`, then waits until each of the grids has painted (at most two minutes); the
// milliseconds from the start of `step`.
double timedUntilPainted(const QList<TDBGridEh *> &grids, const std::function<void()> &step);

// Closes a module window (its MDI frame when it has one) and lets it go.
void closeWindow(QWidget *w);

// isql-fb connected to `db` running `script` (every row fetched, output dropped): milliseconds.
double isqlOnce(const QString &db, const Credentials &c, const QByteArray &script);

// The selects of the open datasets as they run now, their parameters written in, as an isql
// script; a dataset that has not read all its rows yet is limited to those it has read.
QByteArray scriptOf(const QList<TpFIBDataSet *> &datasets);

double median(std::vector<double> v);

// Prints our median, the baseline's median and their ratio.
void report(const char *what, int runs, const std::vector<double> &ours, const std::vector<double> &base);

} // namespace benchmodule

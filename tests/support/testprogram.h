#pragma once
// The program inside a test: its data module connected to the run's database as a user of a
// role, the main window, module windows opened from their actions, message boxes answered,
// and the reports a window prints read back from PDF.
#include "testsupport.h"

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <memory>

class QMenu;
class QWidget;
class TDBGridEh;
class TdmCommonData;
class TfrmMain;
class TfrxPreviewForm;

namespace kalmora::test {

// Whom the program connects as: the server's administrator when `user` is empty (so also the
// login of a ServerUser not made).
struct Login {
    QString user;
    QString password;
    QString role;
};
Login loginOf(const ServerUser &user);

// Saves `alias` (the run's database when `databaseName` is empty) with the login's user, role and
// character set, and puts the login's user and password into ISC_USER and ISC_PASSWORD, where
// the program's connection takes them from.
void saveAlias(const QString &alias, const Login &login = {}, const QString &databaseName = {});

// Once a process: what the program does at start before it connects (the units' settings, the
// grids' command centre).
void prepareProgram();

// The program's data module connected through `alias` as `login`, with the report components
// set up. A failed connection is a test failure that tells the boxes shown while connecting.
std::unique_ptr<TdmCommonData> startDataModule(const QString &alias, const Login &login = {});

// The main window on the data module as the program shows it at start (/silent), 1600 × 1000;
// `normal`: out of its maximised state first.
std::unique_ptr<TfrmMain> showMainWindow(TdmCommonData *data, bool normal = false);

// Both: the data module, kept as the program's own (dmCommonData) for the rest of the process,
// and the main window, which the caller deletes; null when the connection failed.
TfrmMain *startProgram(const QString &alias, const Login &login = {}, bool normal = false);

// The module window of `tag` opened by the main window's action (null when there is none).
QWidget *openModule(TfrmMain *main, int tag);
template <class T>
T *openModule(TfrmMain *main, int tag) {
    return qobject_cast<T *>(openModule(main, tag));
}
// The same where opening must show no message box: a box shown is a test failure that tells it.
QWidget *openModuleQuietly(TfrmMain *main, int tag);
template <class T>
T *openModuleQuietly(TfrmMain *main, int tag) {
    return qobject_cast<T *>(openModuleQuietly(main, tag));
}
// Closes a module window (its MDI frame when it has one) and lets it go; false when it refused.
bool closeModule(QWidget *w);

// The grid's columns: their fields and their titles, in order.
QStringList columnFields(TDBGridEh *grid);
QStringList columnTitles(TDBGridEh *grid);

// The report preview shown now (null when none is).
TfrxPreviewForm *shownPreview();
// The preview's report exported to PDF and read back by pdftotext; the preview is closed.
QString previewText(TfrxPreviewForm *preview);
// The report that the item `reportName` of a menu prints, read back the same way: "no report
// NAME" when the menu has no such item, "no preview" when it showed none.
QString menuReportText(QMenu *menu, const QString &reportName);

} // namespace kalmora::test

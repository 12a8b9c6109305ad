#pragma once
// A clerk's session driven through the widgets on a real display (run under Xvfb), for looking
// at a window as its user does: the program started as ISC_USER, screenshots numbered in order,
// typing into grid cells, tool buttons clicked, reports exported from their preview.
#include <QString>

#include <memory>

class QAction;
class QWidget;
class TDBGridEh;
class TdmCommonData;
class TfrmMain;
class TfrxPreviewForm;

namespace kalmora::clerk {

// Lets the display catch up: `ms` of events.
void settle(int ms = 150);
// A line on the console.
void say(const QString &text);

// The folder the screenshots and exported files go to (made when missing), and a file in it.
void setOutputFolder(const QString &folder);
QString outputFile(const QString &name);

// A PNG of the whole screen where there is one (menus and drop-down lists are windows of their
// own), of the widget's window otherwise, saved as `file` and told on the console.
void saveScreen(QWidget *w, const QString &file);

// A PNG of the whole screen (drop-down lists are windows of their own), or of the widget where
// there is no screen, as "NN-name.png" in the output folder; told on the console.
QString shot(QWidget *w, const QString &name);

// The program as it starts (its names, units, grids' command centre), its data module
// connected to `database` through `alias` as ISC_USER (in `role` when given), with the report
// components. Every box is answered Yes (OK where it has no Yes) and told on the console.
std::unique_ptr<TdmCommonData> connect(const QString &alias, const QString &database, const QString &role = {});
// The main window as at start (/silent), 1580 × 960.
std::unique_ptr<TfrmMain> showMain(TdmCommonData *data);

// Opens the cell's editor (the current cell, then F2): the editor, or null.
QWidget *openEditor(TDBGridEh *grid, const QString &field);
// Types `text` into the cell key by key (a list chooses its first item starting so) and leaves
// the editor with `leave`.
void typeInto(TDBGridEh *grid, const QString &field, const QString &text, Qt::Key leave = Qt::Key_Return);
// Clicks the visible tool button of the action in `w`, or triggers it when there is none.
void clickAction(QWidget *w, QAction *a);

// The report preview shown after a moment, or null.
TfrxPreviewForm *preview();
// The preview's screenshot and its export to "<name>.pdf" in the output folder; the preview is
// closed. False when no preview was shown.
bool printToPdf(const QString &name);

} // namespace kalmora::clerk

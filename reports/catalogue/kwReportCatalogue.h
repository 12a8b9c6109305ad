#pragma once
// The report catalogue: templates kept in the table IBE$REPORTS, filed in folders whose ids are
// the Tags of the report menus. A report menu lists the reports of its folder that the current
// user may see; an item's Tag is the catalogue id of its report. Loading a template sets the
// report's Tag to that id and its file name to the catalogue name, so that saving from the
// designer writes the template back into the same row.
//
// Also the set-up of the data module's report components: the shared report frxReport1 on the
// program's connection, the six export filters and the report functions.
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QObject;
class TdmCommonData;
class TfrxReport;
class TpFIBDatabase;

// A report item's click handler; it gets the item (whose Tag is the catalogue id).
using TReportItemClick = std::function<void(QAction *item)>;

// Adds one item per visible report of the folder whose id is the menu's Tag (on the menu or on
// its menu action), sorted by name and placed above the items the menu had already. Caption and
// hint are the report's name, Tag its id; a click runs OnClick with the item for as long as Form
// lives (an error of the handler goes to the standard error box).
void BuildReportMenu(QMenu *MenuItem, TpFIBDatabase *Database, const TReportItemClick &OnClick, QObject *Form);
// The same for an explicit folder id.
void BuildReportMenu(QMenu *MenuItem, int FolderId, TpFIBDatabase *Database, const TReportItemClick &OnClick,
                     QObject *Form);

// Loads the template of the catalogue report whose id is the Item's Tag into the report (an
// empty template clears it); the report's file name becomes the catalogue name, its Tag the id,
// its print copies the row's COPIES. With ShowAtOnce the report is prepared and previewed.
// Throws EDatabaseError for database errors, EfrxError for a template that cannot be read or run.
void LoadCatalogueReport(const QObject *Item, TpFIBDatabase *Database, TfrxReport *Report, bool ShowAtOnce);

// Saves the template: to a file chosen in a save dialog when SaveAs is set or the report did not
// come from the catalogue (Tag 0), returning false; otherwise, after the user's yes, into the
// catalogue row of the report's Tag, committed, returning true. On no the report stays modified
// and the result is false.
bool SaveCatalogueReport(TpFIBDatabase *Database, TfrxReport *Report, bool SaveAs);

// The designer's save handler: SaveCatalogueReport on the data module's connection.
bool frxDesigner1SaveReport(TfrxReport *Report, bool SaveAs);

// Creates the data module's report components (owned by the data module) and plugs in the
// report menu hook; registers the report functions with the report engine. Called once, after
// the data module is created.
void SetupReportComponents(TdmCommonData &data);

// Texts and query texts of the catalogue.
namespace kwReportCatalogue {
extern const char *const menuQuery;      // parameter :PARENT_ID
extern const char *const reportQuery;    // parameter :REPORT_ID
extern const char *const updateSource;
QString saveQuestion(int tag, const QString &fileName);
extern const char *const saveDialogTitle;   // "Сохранить отчет"
extern const char *const saveDialogFilter;  // "Файлы отчетов (*.fr3)"
}   // namespace kwReportCatalogue

/*
 * Keeps report templates in the table IBE$REPORTS and links them to Qt menus and to the shared
 * report object. BuildReportMenu queries one folder's rows and turns each row into a QAction whose
 * Tag is the row id. A click later hands that action to LoadCatalogueReport, which reads the row
 * back by the same Tag and copies the id into the report's Tag. SaveCatalogueReport depends on
 * that Tag: a nonzero Tag sends the template back to its row, and zero sends it to a file.
 * SetupReportComponents wires the data module's report, its database components, the export
 * filters and the menu hook that ties these together.
 */
#include "kwReportCatalogue.h"

#include "FIBErrors.h"
#include "TpFIBDataSet.h"
#include "TpFIBDatabase.h"
#include "TpFIBTransaction.h"
#include "data.h"
#include "frxFIBComponents.h"
#include "frxclass.h"
#include "frxexport.h"
#include "kwFRFunctionsModule.h"
#include "kwReportRun.h"
#include "messages.h"
#include "tag.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QFileDialog>
#include <QMenu>
#include <QPointer>

namespace kwReportCatalogue {
// Lists the reports with a source under :PARENT_ID that have no rights set, or whose rights
// contain the current role, or all of them for SYSDBA; BuildReportMenu's way of inserting items
// turns the descending name order into an ascending one.
const char *const menuQuery =
    "select * from ibe$reports r where IBE$REPORT_SOURCE is not null and r.ibe$report_parent_id=:PARENT_ID and "
    "((ibe$report_rights is null) or (current_user='SYSDBA')or  (r.ibe$report_rights containing current_role))"
    "order by IBE$REPORT_NAME desc";
const char *const reportQuery = "select * from ibe$reports r where r.ibe$report_id=:REPORT_ID";
// Used as the dataset's update statement in SaveCatalogueReport; the OLD_ parameter takes the key
// of the row as it was fetched, so only the source column of that one row changes.
const char *const updateSource =
    "UPDATE IBE$REPORTS SET  IBE$REPORT_SOURCE = :IBE$REPORT_SOURCE WHERE IBE$REPORT_ID = :OLD_IBE$REPORT_ID";
const char *const saveDialogTitle = "Сохранить отчет";
const char *const saveDialogFilter = "Файлы отчетов (*.fr3)";

// With tag 17 and file name "Ведомость" the question ends in "номером 17 и именем "Ведомость"?".
QString saveQuestion(int tag, const QString &fileName) {
    return QStringLiteral("Сохранить отчет в базе c номером %1 и именем \"%2\"?").arg(tag).arg(fileName);
}
}   // namespace kwReportCatalogue

using namespace kwReportCatalogue;

namespace {

// The folder of a report menu: the Tag of the menu, else of its menu action.
int folderOf(const QMenu *menu) {
    // A menu whose own Tag is 0 falls back to the Tag of the action that shows it in its parent
    // menu, so a submenu can carry the folder id on either object.
    const int tag = Tag(menu);
    return tag ? tag : Tag(menu->menuAction());
}

// Save dialogs and the confirmation get whatever window is active as their parent, which is null
// when no window is active.
QWidget *dialogParent() { return QApplication::activeWindow(); }

}   // namespace

void BuildReportMenu(QMenu *MenuItem, TpFIBDatabase *Database, const TReportItemClick &OnClick, QObject *Form) {
    BuildReportMenu(MenuItem, folderOf(MenuItem), Database, OnClick, Form);
}

void BuildReportMenu(QMenu *MenuItem, int FolderId, TpFIBDatabase *Database, const TReportItemClick &OnClick,
                     QObject *Form) {
    // The dataset is local and is closed at the end; only the menu's actions outlive the call.
    TpFIBDataSet ds;
    ds.setDatabase(Database);
    ds.setSelectSQL(QString::fromUtf8(menuQuery));
    ds.setParamValue(QStringLiteral("PARENT_ID"), FolderId);
    ds.open();
    // Columns are read by position: column 0 is taken as the report id and column 2 as its name,
    // so every reader here depends on the column order of IBE$REPORTS.
    for (ds.first(); !ds.eof(); ds.next()) {
        const QString name = ds.field(2)->asString();
        auto *item = new QAction(name, MenuItem);
        item->setStatusTip(name);
        item->setToolTip(name);
        SetTag(item, ds.field(0)->value().toInt());
        // Without a handler the item is still added with its caption and Tag, but triggering it
        // does nothing.
        if (OnClick) {
            // The guard becomes null if the action is deleted, so the handler is never given a
            // dangling pointer.
            QPointer<QAction> guard(item);
            // The context object ends the connection when Form is destroyed; with no Form the
            // action itself is the context, so the connection lasts as long as the item.
            QObject::connect(item, &QAction::triggered, Form ? Form : item, [OnClick, guard] {
                if (!guard)
                    return;
                // Only std::exception is caught; the handler's error is shown in the standard box
                // rather than propagating out of the slot.
                try {
                    OnClick(guard);
                } catch (const std::exception &e) {
                    ShowException(e);
                }
            });
        }
        // Each new item goes before the current first action. Rows arrive by name descending, so
        // for B then A the menu ends up A, B, then the items it already had. An empty menu has no
        // first action, so the item is appended.
        const QList<QAction *> existing = MenuItem->actions();
        MenuItem->insertAction(existing.isEmpty() ? nullptr : existing.first(), item);
    }
    ds.close();
}

void LoadCatalogueReport(const QObject *Item, TpFIBDatabase *Database, TfrxReport *Report, bool ShowAtOnce) {
    // A row that is not found leaves the report cleared with an empty file name, but the report's
    // Tag is still set to this id.
    const int id = Tag(Item);
    TpFIBDataSet ds;
    ds.setDatabase(Database);
    ds.setSelectSQL(QString::fromUtf8(reportQuery));
    ds.setParamValue(QStringLiteral("REPORT_ID"), id);
    ds.open();
    // isEmpty is checked first so that no field is read from an empty result.
    const QByteArray source = ds.isEmpty() ? QByteArray() : ds.fieldByName(QStringLiteral("IBE$REPORT_SOURCE")).asBytes();
    if (!source.isEmpty())
        Report->loadFromBytes(source);
    else
        Report->clear();
    Report->setFileName(ds.isEmpty() ? QString() : ds.field(2)->asString());
    Report->setTag(id);
    // COPIES is optional: the copy count changes only when the query returns that column and a row
    // exists; otherwise the previous count stays.
    if (TFIBField *copies = ds.findField(QStringLiteral("COPIES")); copies && !ds.isEmpty())
        Report->printOptions()->setCopies(copies->value().toInt());
    ds.close();
    if (ShowAtOnce)
        Report->showReport();
}

bool SaveCatalogueReport(TpFIBDatabase *Database, TfrxReport *Report, bool SaveAs) {
    // A report with Tag 0 has no catalogue row to go to, so it can only be saved to a file.
    if (SaveAs || Report->tag() == 0) {
        QFileDialog dialog(dialogParent(), QString::fromUtf8(saveDialogTitle));
        dialog.setObjectName(QStringLiteral("SaveReportDialog"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilter(QString::fromUtf8(saveDialogFilter));
        dialog.setDefaultSuffix(QStringLiteral("fr3"));
        // Cancelling saves nothing; for an accepted path the dialog adds the .fr3 suffix when the
        // user typed none.
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            const QString path = dialog.selectedFiles().first();
            if (!path.isEmpty())
                Report->saveToFile(path);
        }
        // Returns false even after a file save, because no catalogue row was written.
        return false;
    }
    // Declining keeps the report marked as modified, so the designer still treats its changes as
    // unsaved.
    if (!Confirm(saveQuestion(Report->tag(), Report->fileName()), dialogParent())) {
        Report->setModified(true);
        return false;
    }
    QByteArray bytes;
    {
        QBuffer stream(&bytes);
        stream.open(QIODevice::WriteOnly);
        Report->saveToStream(stream);
    }
    TpFIBDataSet ds;
    ds.setDatabase(Database);
    ds.setSelectSQL(QString::fromUtf8(reportQuery));
    ds.setUpdateSQL(QString::fromUtf8(updateSource));
    ds.setParamValue(QStringLiteral("REPORT_ID"), Report->tag());
    ds.open();
    // Editing a row that is not there would write nothing and still report success.
    if (ds.isEmpty())
        throw EDatabaseError(QStringLiteral("Отчет с номером %1 не найден в базе; он не сохранен").arg(Report->tag()));
    // The edit, set, post sequence runs updateSource for the fetched row inside the dataset's
    // update transaction.
    ds.edit();
    ds.fieldByName(QStringLiteral("IBE$REPORT_SOURCE")).setAsBytes(bytes);
    ds.post();
    // commitRetaining commits the write and keeps the transaction open for later work; when there
    // is no open update transaction, nothing is committed here.
    if (TpFIBTransaction *tr = ds.updateTransaction(); tr && tr->inTransaction())
        tr->commitRetaining();
    ds.close();
    Report->setModified(false);
    return true;
}

bool frxDesigner1SaveReport(TfrxReport *Report, bool SaveAs) {
    // Without the data module there is no connection to save into, so the designer receives an
    // error.
    if (!dmCommonData)
        throw EfrxError(QStringLiteral("Отчет сохранить нельзя: модуль данных не создан"));
    return SaveCatalogueReport(dmCommonData->pFIBDatabase1, Report, SaveAs);
}

void SetupReportComponents(TdmCommonData &data) {
    RegisterReportFunctions();

    // Each component is created only while its slot is still null. A second call therefore reuses
    // the existing objects and reapplies only the links and settings outside these checks.
    if (!data.frxFIBComponents1) {
        data.frxFIBComponents1 = new TfrxFIBComponents(&data);
        data.frxFIBComponents1->setObjectName(QStringLiteral("frxFIBComponents1"));
    }
    data.frxFIBComponents1->setDefaultDatabase(data.pFIBDatabase1);

    if (!data.frxReport1) {
        data.frxReport1 = new TfrxReport(&data);
        data.frxReport1->setName(QStringLiteral("frxReport1"));
    }
    data.frxReport1->setDefaultConnection(data.frxFIBComponents1);
    data.frxReport1->printOptions()->setPrinter(QString());   // the default printer
    data.frxReport1->printOptions()->setShowDialog(true);
    // The program's runs never put a template's sample value into a document.
    data.frxReport1->allowSampleValues = false;

    // Gives each filter the data module as its parent, so the module owns and deletes it, sets a
    // fixed object name, and returns the same pointer with the type it was passed.
    auto named = [&data](auto *filter, const char *name) {
        filter->setParent(&data);
        filter->setObjectName(QString::fromLatin1(name));
        return filter;
    };
    // Export settings are set only when a filter is first created here; an existing filter keeps
    // its own.
    if (!data.frxSimpleTextExport1) {
        auto *f = named(new TfrxSimpleTextExport, "frxSimpleTextExport1");
        f->setShowProgress(true);
        f->setOverwritePrompt(false);
        f->setDeleteEmptyColumns(true);
        f->setFrames(false);
        f->setEmptyLines(false);
        f->setOemCodepage(false);
        data.frxSimpleTextExport1 = f;
    }
    if (!data.frxCSVExport1) {
        auto *f = named(new TfrxCSVExport, "frxCSVExport1");
        f->setSeparator(QStringLiteral(";"));
        f->setOemCodepage(false);
        f->setUtf8(false);
        f->setNoSysSymbols(true);
        f->setForcedQuotes(false);
        data.frxCSVExport1 = f;
    }
    if (!data.frxPDFExport1) {
        auto *f = named(new TfrxPDFExport, "frxPDFExport1");
        f->setQuality(95);
        f->setOutline(false);
        f->setBackground(false);
        data.frxPDFExport1 = f;
    }
    if (!data.frxRTFExport1) {
        auto *f = named(new TfrxRTFExport, "frxRTFExport1");
        f->setExportPictures(true);
        f->setWysiwyg(true);
        f->setHeadersFootersAsText(true);
        data.frxRTFExport1 = f;
    }
    if (!data.frxXLSExport1) {
        auto *f = named(new TfrxXLSExport, "frxXLSExport1");
        f->setAsText(false);
        f->setBackground(true);
        f->setFastExport(true);
        f->setPageBreaks(true);
        f->setEmptyLines(true);
        data.frxXLSExport1 = f;
    }
    if (!data.frxHTMLExport1) {
        auto *f = named(new TfrxHTMLExport, "frxHTMLExport1");
        f->setFixedWidth(true);
        f->setExportPictures(true);
        f->setBackground(false);
        f->setCentered(false);
        f->setEmptyLines(true);
        data.frxHTMLExport1 = f;
    }

    // "Общие отчеты" of the main window: each item runs its report and shows it at once. The main
    // window has no rows to give: a template that reads a variable is refused with a warning.
    TdmCommonData *module = &data;
    // The hook captures the module's address, so each call uses the module's current report and
    // database. The menu is the connection context, so item clicks stop working once the menu is
    // destroyed.
    data.BuildReportMenu = [module](QMenu *menu, int parentId) {
        BuildReportMenu(
            menu, parentId, module->pFIBDatabase1,
            [module](QAction *item) {
                // The run loads the template in its constructor, and show prepares and previews
                // it; the active window is where datasets are searched and is the parent of the
                // warning.
                TkwReportRun run(item, qobject_cast<QWidget *>(QApplication::activeWindow()), module->frxReport1,
                                 module->pFIBDatabase1);
                run.show();
            },
            menu);
    };
}

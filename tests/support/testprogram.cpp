/*
 * Drives the program from inside a test. prepareProgram() runs the start-up steps once,
 * saveAlias() stores the connection alias and puts the login into the environment, and
 * startDataModule() then builds the connected data module. showMainWindow() puts the main window
 * on that module, and startProgram() chains these calls. Module windows are opened by executing
 * the main window's actions and closed through their MDI frames, with pending deletions flushed.
 * Reports are read by triggering a menu item, finding the visible preview, exporting it to a
 * temporary PDF and reading its text back.
 */
#include "testprogram.h"

#include "DBGridEh.h"
#include "FIBAliasStore.h"
#include "Main.h"
#include "actions.h"
#include "data.h"
#include "frxclass.h"
#include "frxpreview.h"
#include "kwApplication.h"
#include "kwReportCatalogue.h"
#include "kwUtilsEh.h"
#include "launcher.h"

#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kalmora::test {

Login loginOf(const ServerUser &user) {
    return {user.name, user.password, user.role};
}

void saveAlias(const QString &alias, const Login &login, const QString &databaseName) {
    const Credentials &admin = administrator();
    // An empty user stands for the administrator: user and password then both come from
    // administrator(), whatever the login's password holds. The role is still added when one is
    // given.
    const QString user = login.user.isEmpty() ? admin.user : login.user;
    const QString password = login.user.isEmpty() ? admin.password : login.password;
    // The password is not stored in the alias; it travels through ISC_PASSWORD, which is set
    // below.
    QStringList params{"user_name=" + user, "lc_ctype=WIN1251"};
    if (!login.role.isEmpty())
        params << "sql_role_name=" + login.role;
    FIBAliasStore::save(alias, TFIBAlias{databaseName.isEmpty() ? database() : databaseName, params});
    qputenv("ISC_USER", user.toUtf8());
    qputenv("ISC_PASSWORD", password.toUtf8());
}

void prepareProgram() {
    // The flag makes the start-up steps run at most once per process, however many data modules
    // the tests start.
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    InitializeUnits();
    InstallKwDBGridEhCenter();
}

std::unique_ptr<TdmCommonData> startDataModule(const QString &alias, const Login &login) {
    prepareProgram();
    saveAlias(alias, login);
    std::unique_ptr<TdmCommonData> data;
    {
        // While the data module connects, every box is answered with OK and its text kept, so that
        // a failed connection reports what the program said. The previous hook comes back at the
        // end of this block.
        Answers boxes;
        data = std::make_unique<TdmCommonData>(QStringList{alias});
        if (!data->Connected())
            ADD_FAILURE() << "the program did not connect as " << login.user.toStdString() << ": "
                          << boxes.seen.join("\n").toStdString();
    }
    // Report components are set up only once a connection exists, and only when the data module
    // has none yet.
    if (data->Connected() && !data->frxReport1)
        SetupReportComponents(*data);
    return data;
}

std::unique_ptr<TfrmMain> showMainWindow(TdmCommonData *data, bool normal) {
    auto main = std::make_unique<TfrmMain>(data, QStringList{"/silent"});
    main->show();
    // show() comes first, then showNormal(), so the window leaves its maximised state before the
    // fixed size is applied.
    if (normal)
        main->showNormal();
    main->resize(1600, 1000);
    return main;
}

TfrmMain *startProgram(const QString &alias, const Login &login, bool normal) {
    // The data module's ownership is given up here. On a failed connection null is returned and no
    // main window is made.
    TdmCommonData *data = startDataModule(alias, login).release();
    if (!data->Connected())
        return nullptr;
    return showMainWindow(data, normal).release();
}

QWidget *openModule(TfrmMain *main, int tag) {
    TAction *a = main ? main->moduleAction(tag) : nullptr;
    EXPECT_TRUE(a) << "no module action " << tag;
    if (!a)
        return nullptr;
    a->Execute();
    // Lets the action's posted work run, so that the module window exists before its instance is
    // looked up. The result is null when the action made no window.
    QApplication::processEvents();
    return ModuleWindowInstance(tag);
}

QWidget *openModuleQuietly(TfrmMain *main, int tag) {
    Answers boxes;
    QWidget *w = openModule(main, tag);
    EXPECT_TRUE(boxes.seen.isEmpty()) << boxes.seen.join("\n").toStdString();
    return w;
}

bool closeModule(QWidget *w) {
    // A module window that lives in an MDI frame is closed through the frame, so the frame goes
    // with it.
    auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
    const bool closed = sub ? sub->close() : w->close();
    // Runs pending deleteLater() deletions now, so the closed window is gone before the caller's
    // next step. w must not be used after this call.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    return closed;
}

QStringList columnFields(TDBGridEh *grid) {
    QStringList out;
    for (TColumnEh *c : grid->Columns().toList())
        out << c->FieldName();
    return out;
}

QStringList columnTitles(TDBGridEh *grid) {
    QStringList out;
    for (TColumnEh *c : grid->Columns().toList())
        out << c->TitleCaption();
    return out;
}

TfrxPreviewForm *shownPreview() {
    TfrxPreviewForm *preview = nullptr;
    // When several previews are visible, the last one in the top-level list is returned.
    for (QWidget *tw : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<TfrxPreviewForm *>(tw); p && p->isVisible())
            preview = p;
    return preview;
}

QString previewText(TfrxPreviewForm *preview) {
    // The temporary folder, and the PDF in it, is removed when this function returns, after
    // pdfText() has read the file.
    QTemporaryDir dir;
    const QString pdf = dir.filePath("report.pdf");
    preview->exportTo("Файл PDF", pdf);
    preview->close();
    return pdfText(pdf);
}

QString menuReportText(QMenu *menu, const QString &reportName) {
    QAction *item = nullptr;
    // When several items share the text, the last of them is used.
    for (QAction *i : menu->actions())
        if (i->text() == reportName)
            item = i;
    if (!item)
        return "no report " + reportName;
    // The preview is made non-modal so that triggering the item returns with the preview still
    // open, and shownPreview() can then find it.
    dmCommonData->frxReport1->previewOptions()->setModal(false);
    item->trigger();
    QApplication::processEvents();
    TfrxPreviewForm *preview = shownPreview();
    if (!preview)
        return "no preview";
    return previewText(preview);
}

} // namespace kalmora::test

// The record edit dialog, the main window's dataset actions (Ctrl+S, F5), the drop-down text
// editor and the placement of drop-down windows, offscreen on the run's database.
#include "kwfixture.h"

#include "DBCtrlsEh.h"
#include "kwBlobEditor.h"
#include "kwEditDlg.h"
#include "tag.h"

#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace kwtest;

namespace {

const auto *env = ::testing::AddGlobalTestEnvironment(new Env);

QString stored(int id, const char *field) {
    return dmCommonData->pFIBDatabase1->queryValue(QStringLiteral("select %1 from STUDENT where ID = :ID").arg(field), {{"ID", id}})
        .toString();
}

std::unique_ptr<TkwEditDialog> buildDialog(TDBGridEh *grid) {
    auto dlg = std::make_unique<TkwEditDialog>(frmMain);
    dlg->Build(grid);
    return dlg;
}

QStringList tabs(TkwEditDialog *d) {
    QStringList l;
    for (int i = 0; i < d->PageControl1->count(); ++i)
        l << d->PageControl1->tabText(i);
    return l;
}

void grab(QWidget *w, const QString &name) {
    const QString dir = screenshotDir();
    if (!dir.isEmpty())
        w->grab().save(dir + "/" + name + ".png");
}

} // namespace

TEST(EditDialog, PagesByTitleGroupEditorKindsAndLabels) {
    TfrmKwTest *w = openModule();
    ASSERT_TRUE(w);
    auto dlg = buildDialog(w->DBGridStudents);
    EXPECT_EQ(dlg->windowTitle(), "Редактор");
    EXPECT_EQ(dlg->minimumWidth(), 520);
    // Ungrouped columns on the first page; a group named like the first page gets a page of its own.
    EXPECT_EQ(tabs(dlg.get()), QStringList({"Основные сведения", "ФИО", "Даты", "Основные сведения", "Группа", "Отметки"}));
    EXPECT_EQ(dlg->GroupPage("Основные сведения"), dlg->PageControl1->widget(3));
    // The hidden column gets no editor.
    EXPECT_EQ(dlg->EditorOf(col(w, "O")), nullptr);

    struct Case {
        const char *field;
        const char *kind;
        QWidget *page;
        const char *label;
    };
    const Case cases[] = {
        {"ID", "TDBNumberEditEh", dlg->TabSheet1, "Код:"},
        {"F", "TDBEditEh", dlg->PageControl1->widget(1), "Фамилия:"},
        {"I", "TDBEditEh", dlg->PageControl1->widget(1), "Имя:"},
        {"OK$IN_01", "TDBComboBoxEh", dlg->TabSheet1, "Пол:"},
        {"BIRTHDAY", "TDBDateTimeEditEh", dlg->PageControl1->widget(2), "Рождение:"},
        {"REG_ADRESS", "TDBMemoEh", dlg->TabSheet1, "Адрес:"},
        {"RATE", "TDBNumberEditEh", dlg->PageControl1->widget(3), "Ставка:"},
        {"FLAG_B", "TDBCheckBoxEh", dlg->TabSheet1, "Признак:"},
        {"GROUP_SPEC", "TDBLookupComboboxEh", dlg->PageControl1->widget(4), "Специальность:"},
        {"GROUP_CODE", "TDBEditEh", dlg->PageControl1->widget(4), "Код группы:"},
        {"STAMP", "TDBEditEh", dlg->PageControl1->widget(5), "Записано:"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        QWidget *e = dlg->EditorOf(col(w, c.field));
        ASSERT_TRUE(e);
        EXPECT_STREQ(e->metaObject()->className(), c.kind);
        EXPECT_EQ(e->parentWidget(), c.page);
        QLabel *l = dlg->LabelOf(col(w, c.field));
        ASSERT_TRUE(l);
        EXPECT_EQ(l->text(), QString::fromUtf8(c.label));
        EXPECT_EQ(l->parentWidget(), c.page);
        EXPECT_EQ(l->geometry(), QRect(10, e->y(), 110, 24));
        EXPECT_TRUE(l->wordWrap());
        EXPECT_TRUE(l->alignment() & Qt::AlignRight);
        EXPECT_EQ(e->x(), 124);
        // Required fields (NOT NULL columns and F, made required by the module): bold labels.
        TFIBField *f = col(w, c.field)->Field();
        EXPECT_EQ(l->font().bold(), f->required());
        if (QByteArray(c.field) == "F" || QByteArray(c.field) == "ID") {
            EXPECT_TRUE(l->font().bold());
        }
        if (QByteArray(c.field) == "I" || QByteArray(c.field) == "BIRTHDAY") {
            EXPECT_FALSE(l->font().bold());
        }
    }
    // Editors one under another: 10, then + height + 4.
    QWidget *first = dlg->EditorOf(col(w, "ID"));
    QWidget *sex = dlg->EditorOf(col(w, "OK$IN_01"));
    EXPECT_EQ(first->y(), 10);
    EXPECT_EQ(sex->y(), 10 + first->height() + 4);

    // Number edits: spin buttons for integers, the calculator for floats; the hint is the field class.
    auto *idEdit = qobject_cast<TDBNumberEditEh *>(dlg->EditorOf(col(w, "ID")));
    auto *rateEdit = qobject_cast<TDBNumberEditEh *>(dlg->EditorOf(col(w, "RATE")));
    EXPECT_TRUE(idEdit->SpinButtons());
    EXPECT_FALSE(rateEdit->SpinButtons());
    EXPECT_TRUE(idEdit->EditButtonVisible() && rateEdit->EditButtonVisible());
    EXPECT_EQ(idEdit->toolTip(), "TFIBIntegerField");
    EXPECT_EQ(rateEdit->toolTip(), "TFIBFloatField");
    // The key list of the classifier column: names shown, codes stored.
    auto *sexBox = qobject_cast<TDBComboBoxEh *>(sex);
    EXPECT_EQ(sexBox->Items(), col(w, "OK$IN_01")->PickList());
    EXPECT_EQ(sexBox->KeyItems(), col(w, "OK$IN_01")->KeyList());
    EXPECT_EQ(sexBox->currentText(), w->DBGridStudents->CellText(w->fdsStudent->currentRow(), col(w, "OK$IN_01")));
    // The lookup column lists the lookup dataset's result field and shows the record's value.
    auto *spec = qobject_cast<TDBLookupComboboxEh *>(dlg->EditorOf(col(w, "GROUP_SPEC")));
    EXPECT_EQ(spec->count(), w->fdsGroups->recordCount());
    EXPECT_EQ(spec->itemText(0), w->fdsGroups->displayText(0, w->fdsGroups->fieldByName("SPEC").index()));
    EXPECT_EQ(spec->currentText(), w->fdsStudent->fieldByName("GROUP_SPEC").asString());
    EXPECT_EQ(spec->DataField(), "GROUP_CODE");
    EXPECT_EQ(spec->KeyField(), "CODE");
    EXPECT_EQ(spec->ListField(), "SPEC");
    // The other editors show the current record.
    EXPECT_EQ(qobject_cast<TDBEditEh *>(dlg->EditorOf(col(w, "F")))->text(), w->fdsStudent->fieldByName("F").asString());
    EXPECT_EQ(qobject_cast<TDBDateTimeEditEh *>(dlg->EditorOf(col(w, "BIRTHDAY")))->date(),
              w->fdsStudent->fieldByName("BIRTHDAY").asDate());
    EXPECT_EQ(qobject_cast<TDBMemoEh *>(dlg->EditorOf(col(w, "REG_ADRESS")))->toPlainText(),
              w->fdsStudent->fieldByName("REG_ADRESS").asString());
    EXPECT_EQ(qobject_cast<TDBCheckBoxEh *>(dlg->EditorOf(col(w, "FLAG_B")))->isChecked(),
              w->fdsStudent->fieldByName("FLAG_B").asBoolean());
    EXPECT_EQ(dlg->DBNavigator1->DataSource(), w->dsStudent);
    dlg.reset();
    closeModule(w);
}

TEST(EditDialog, ReadOnlyColumnAndBoldTitleAndLookupChoice) {
    TfrmKwTest *w = openModule();
    col(w, "GROUP_CODE")->SetReadOnly(true);
    col(w, "I")->Title().Bold = true;
    auto dlg = buildDialog(w->DBGridStudents);
    auto *group = qobject_cast<TDBEditEh *>(dlg->EditorOf(col(w, "GROUP_CODE")));
    EXPECT_TRUE(group->isReadOnly());
    auto *surname = qobject_cast<TDBEditEh *>(dlg->EditorOf(col(w, "F")));
    EXPECT_FALSE(surname->isReadOnly());
    // A field that takes no typing looks so.
    EXPECT_NE(group->palette().color(QPalette::Base), surname->palette().color(QPalette::Base));
    EXPECT_EQ(group->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Window));
    EXPECT_TRUE(dlg->LabelOf(col(w, "I"))->font().bold());
    EXPECT_FALSE(dlg->LabelOf(col(w, "BIRTHDAY"))->font().bold());
    // Choosing in the lookup list writes the key into the record.
    auto *spec = qobject_cast<TDBLookupComboboxEh *>(dlg->EditorOf(col(w, "GROUP_SPEC")));
    const QString before = w->fdsStudent->fieldByName("GROUP_CODE").asString();
    int other = -1;
    for (int r = 0; r < w->fdsGroups->recordCount() && other < 0; ++r)
        if (w->fdsGroups->value(r, 0).toString() != before)
            other = r;
    ASSERT_GE(other, 0);
    spec->setCurrentIndex(other);
    emit spec->activated(other);
    EXPECT_TRUE(w->fdsStudent->isEditing());
    EXPECT_EQ(w->fdsStudent->fieldByName("GROUP_CODE").asString(), w->fdsGroups->value(other, 0).toString());
    w->fdsStudent->cancel();
    EXPECT_EQ(w->fdsStudent->fieldByName("GROUP_CODE").asString(), before);
    dlg.reset();
    // A new record's column that the grid keeps from typing takes its value in the dialog.
    w->fdsStudent->insert();
    dlg = buildDialog(w->DBGridStudents);
    group = qobject_cast<TDBEditEh *>(dlg->EditorOf(col(w, "GROUP_CODE")));
    EXPECT_FALSE(group->isReadOnly());
    group->selectAll();
    typeText(group, "НОВ-1");
    EXPECT_EQ(w->fdsStudent->fieldByName("GROUP_CODE").asString(), "НОВ-1");
    w->fdsStudent->cancel();
    dlg.reset();
    closeModule(w);
}

TEST(EditDialog, GrowsWithTheLongestPageAndCannotShrinkBelowIt) {
    TfrmKwTest *w = openModule();
    // Twenty more ungrouped columns on the first page.
    for (int i = 0; i < 20; ++i)
        w->DBGridStudents->Columns().Add("F")->Title().Caption = QStringLiteral("Копия %1").arg(i);
    auto dlg = buildDialog(w->DBGridStudents);
    const int tag = Tag(dlg->TabSheet1);
    EXPECT_GT(tag, 600);
    EXPECT_EQ(dlg->height(), tag + 100);
    EXPECT_EQ(dlg->minimumHeight(), tag + 100);
    dlg->resize(dlg->width(), 200);
    EXPECT_EQ(dlg->height(), tag + 100);
    dlg.reset();
    closeModule(w);
}

TEST(EditDialog, OpensOnThePageAndEditorOfTheSelectedColumn) {
    TfrmKwTest *w = openModule();
    w->DBGridStudents->SetSelectedColumn(col(w, "BIRTHDAY"));
    whileModal([&] { EditGridRecord(w->DBGridStudents); },
               [&](QWidget *m) {
                   auto *d = qobject_cast<TkwEditDialog *>(m);
                   ASSERT_TRUE(d);
                   EXPECT_EQ(d->PageControl1->tabText(d->PageControl1->currentIndex()), "Даты");
                   EXPECT_EQ(d->fFocusEditor(), d->EditorOf(col(w, "BIRTHDAY")));
                   QWidget *f = d->focusWidget();
                   EXPECT_TRUE(f && (f == d->fFocusEditor() || d->fFocusEditor()->isAncestorOf(f)));
                   grab(d, "edit-dialog-dates");
                   d->PageControl1->setCurrentIndex(0);
                   grab(d, "edit-dialog-main");
               });
    closeModule(w);
}

TEST(EditDialog, OkApplyAndCancelPostOrCancelTheRecord) {
    TfrmKwTest *w = openModule();
    TpFIBDataSet *ds = w->fdsStudent;
    ds->setRecNo(2);
    const int id = ds->fieldByName("ID").asInteger();
    const QString original = ds->fieldByName("I").asString();
    w->DBGridStudents->SetSelectedColumn(col(w, "I"));
    auto type = [&](TkwEditDialog *d, const QString &text) {
        auto *e = qobject_cast<TDBEditEh *>(d->EditorOf(col(w, "I")));
        d->PageControl1->setCurrentWidget(e->parentWidget());
        e->selectAll();
        typeText(e, text);
    };
    // "Применить": posted, the dialog stays open.
    whileModal([&] { EditGridRecord(w->DBGridStudents); },
               [&](QWidget *m) {
                   auto *d = qobject_cast<TkwEditDialog *>(m);
                   EXPECT_FALSE(d->Button1->isEnabled());
                   type(d, "Прохор");
                   EXPECT_TRUE(ds->isEditing());
                   EXPECT_TRUE(d->Button1->isEnabled() && d->Button3->isEnabled());
                   d->Button3->click();
                   EXPECT_FALSE(ds->isEditing());
                   EXPECT_EQ(stored(id, "I"), "Прохор");
                   EXPECT_TRUE(d->isVisible());
                   // "Отмена" (Esc) drops a pending change and closes.
                   type(d, "Сидор");
                   EXPECT_EQ(ds->fieldByName("I").asString(), "Сидор");
                   QTest::keyClick(d, Qt::Key_Escape);
                   EXPECT_FALSE(d->isVisible());
               });
    EXPECT_FALSE(ds->isEditing());
    EXPECT_EQ(ds->fieldByName("I").asString(), "Прохор");
    EXPECT_EQ(stored(id, "I"), "Прохор");
    // "Ok": posts and closes; the navigator moves the record the editors show.
    whileModal([&] { EditGridRecord(w->DBGridStudents); },
               [&](QWidget *m) {
                   auto *d = qobject_cast<TkwEditDialog *>(m);
                   auto *e = qobject_cast<TDBEditEh *>(d->EditorOf(col(w, "I")));
                   d->DBNavigator1->BtnClick(TDBNavigator::nbNext);
                   EXPECT_EQ(ds->recNo(), 3);
                   EXPECT_EQ(e->text(), ds->fieldByName("I").asString());
                   d->DBNavigator1->BtnClick(TDBNavigator::nbPrior);
                   EXPECT_EQ(e->text(), "Прохор");
                   type(d, original);
                   d->Button1->click();
                   EXPECT_FALSE(d->isVisible());
               });
    EXPECT_FALSE(ds->isEditing());
    EXPECT_EQ(stored(id, "I"), original);
    closeModule(w);
}

TEST(EditDialog, FailedPostShowsTheErrorAndKeepsTheRecordInEdit) {
    TfrmKwTest *w = openModule();
    TpFIBDataSet *ds = w->fdsStudent;
    const int id = ds->fieldByName("ID").asInteger();
    const QString group = stored(id, "GROUP_CODE");
    w->DBGridStudents->SetSelectedColumn(col(w, "GROUP_CODE"));
    // "Применить": the error box, the dialog stays open, the record stays in edit.
    Answers answers(QMessageBox::Ok);
    whileModal([&] { EditGridRecord(w->DBGridStudents); },
               [&](QWidget *m) {
                   auto *d = qobject_cast<TkwEditDialog *>(m);
                   auto *e = qobject_cast<TDBEditEh *>(d->EditorOf(col(w, "GROUP_CODE")));
                   e->selectAll();
                   typeText(e, "НЕТ-ГРУППЫ");
                   d->Button3->click();
                   EXPECT_EQ(answers.seen.size(), 1);
                   EXPECT_TRUE(ds->isEditing());
                   EXPECT_TRUE(d->isVisible());
                   // "Ok": the error again, and the dialog closes all the same.
                   d->Button1->click();
                   EXPECT_EQ(answers.seen.size(), 2);
                   EXPECT_FALSE(d->isVisible());
               });
    EXPECT_TRUE(ds->isEditing());
    ds->cancel();
    EXPECT_EQ(stored(id, "GROUP_CODE"), group);
    closeModule(w);
}

TEST(EditDialog, DateEditorTakesTypedDatesAndKeepsTheDialogOpenOnATextThatIsNoDate) {
    TfrmKwTest *w = openModule();
    TpFIBDataSet *ds = w->fdsStudent;
    ds->setRecNo(3);
    const int id = ds->fieldByName("ID").asInteger();
    const QVariant original = ds->fieldByName("BIRTHDAY").value();
    w->DBGridStudents->SetSelectedColumn(col(w, "BIRTHDAY"));
    Answers answers(QMessageBox::Ok);
    whileModal([&] { EditGridRecord(w->DBGridStudents); },
               [&](QWidget *m) {
                   auto *d = qobject_cast<TkwEditDialog *>(m);
                   auto *e = qobject_cast<TDBDateTimeEditEh *>(d->EditorOf(col(w, "BIRTHDAY")));
                   ASSERT_TRUE(e);
                   d->PageControl1->setCurrentWidget(e->parentWidget());
                   // Typed without separators, two-digit year: "Применить" stores it.
                   e->setFocus();
                   e->selectAll();
                   typeText(e, "150385");
                   d->Button3->click();
                   EXPECT_TRUE(answers.seen.isEmpty());
                   EXPECT_EQ(stored(id, "BIRTHDAY"), "1985-03-15");
                   // Not a date: "Ok" says so, nothing is posted, the dialog and the text stay.
                   e->setFocus();
                   e->selectAll();
                   typeText(e, "31.02.2020");
                   d->Button1->click();
                   ASSERT_EQ(answers.seen.size(), 1);
                   EXPECT_TRUE(answers.seen.first().contains("31.02.2020"));
                   EXPECT_TRUE(d->isVisible());
                   EXPECT_EQ(e->text(), "31.02.2020");
                   EXPECT_EQ(stored(id, "BIRTHDAY"), "1985-03-15");
                   // Corrected: "Ok" posts and closes.
                   e->selectAll();
                   typeText(e, "1.3.1985");
                   d->Button1->click();
                   EXPECT_FALSE(d->isVisible());
               });
    EXPECT_EQ(answers.seen.size(), 1);
    EXPECT_FALSE(ds->isEditing());
    EXPECT_EQ(stored(id, "BIRTHDAY"), "1985-03-01");
    ds->edit();
    ds->fieldByName("BIRTHDAY").setValue(original);
    ds->post();
    closeModule(w);
}

// ---------------------------------------------------------------------------------------------

TEST(DatasetActions, CtrlSFollowsTheFocusedGridAndKeepsItWhenFocusMoves) {
    TfrmKwTest *w = openModule();
    TkwDatasetPost *post = kwDatasetPost1();
    ASSERT_TRUE(post);
    EXPECT_EQ(post->text(), "Сохранить");
    EXPECT_EQ(post->toolTip(), "Сохранить изменения");
    EXPECT_EQ(post->shortcut(), QKeySequence("Ctrl+S"));
    EXPECT_TRUE(frmMain->editMenu->actions().contains(post));
    EXPECT_TRUE(frmMain->editMenu->actions().contains(kwDatasetReload1()));
    TpFIBDataSet *ds = w->fdsStudent;
    ds->setRecNo(4);
    const int id = ds->fieldByName("ID").asInteger();
    const QString original = ds->fieldByName("O").asString();
    w->DBGridStudents->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(FocusedGrid(), w->DBGridStudents);
    ds->edit();
    ds->fieldByName("O").setAsString("Ильич");
    post->Update();
    EXPECT_TRUE(post->isEnabled());
    EXPECT_EQ(post->DataSource(), w->dsStudent);
    QTest::keyClick(w->DBGridStudents, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(ds->isEditing());
    EXPECT_EQ(stored(id, "O"), "Ильич");
    // Focus on a control that is not a grid: Ctrl+S still posts that grid's record.
    ds->edit();
    ds->fieldByName("O").setAsString(original);
    w->edtNote->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), w->edtNote);
    QTest::keyClick(w->edtNote, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(ds->isEditing());
    EXPECT_EQ(stored(id, "O"), original);
    // A value still in the cell's editor (typed, or picked from a list), the record not in edit
    // yet: Ctrl+S gives it to the record and saves it.
    w->DBGridStudents->setFocus();
    w->DBGridStudents->setCurrentIndex(w->DBGridStudents->model()->index(
        ds->currentRow(), w->DBGridStudents->logicalOf(w->DBGridStudents->Columns().ColumnByName("O"))));
    ASSERT_TRUE(w->DBGridStudents->ShowEditor());
    auto *cell = qobject_cast<QLineEdit *>(w->DBGridStudents->InplaceEditor());
    ASSERT_TRUE(cell);
    cell->setText("Кузьмич");
    QTest::keyClick(cell, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(ds->isEditing());
    EXPECT_EQ(stored(id, "O"), "Кузьмич");
    ds->edit();
    ds->fieldByName("O").setAsString(original);
    ds->post();
    // Nothing to post: disabled, and the key goes on to the focused control.
    post->Update();
    EXPECT_FALSE(post->isEnabled());
    closeModule(w);
}

TEST(DatasetActions, F5RereadsKeepingTheRecordAndIsDisabledAfterTheWindowCloses) {
    TfrmKwTest *w = openModule();
    TkwDatasetReload *reload = kwDatasetReload1();
    ASSERT_TRUE(reload);
    EXPECT_EQ(reload->text(), "Обновить");
    EXPECT_EQ(reload->toolTip(), "Перечитать данные в таблице");
    EXPECT_EQ(reload->shortcut(), QKeySequence("F5"));
    TpFIBDataSet *ds = w->fdsStudent;
    ds->setRecNo(5);
    const int id = ds->fieldByName("ID").asInteger();
    const QString original = stored(id, "F");
    w->DBGridStudents->setFocus();
    QApplication::processEvents();
    // Another user changes the record; F5 shows it and stays on the same record.
    dmCommonData->pFIBDatabase1->execute("update STUDENT set F = 'Перечитанов' where ID = :ID", {{"ID", id}});
    ds->first();
    ds->setRecNo(5);
    QTest::keyClick(w->DBGridStudents, Qt::Key_F5);
    EXPECT_EQ(ds->fieldByName("ID").asInteger(), id);
    EXPECT_EQ(ds->fieldByName("F").asString(), "Перечитанов");
    dmCommonData->pFIBDatabase1->execute("update STUDENT set F = :F where ID = :ID", {{"ID", id}, {"F", original}});
    // A row deleted meanwhile: the cursor stays where the locate ends (the same row number).
    // A new student first in the list (the smallest ID), removed again by "another user".
    const int newId = -777;
    dmCommonData->pFIBDatabase1->execute(
        "insert into STUDENT (ID, GROUP_CODE, F, I) select :ID, GROUP_CODE, 'Временный', 'Тест' from STUDENT where ID = :OLD",
        {{"ID", newId}, {"OLD", id}});
    reload->Execute();
    ASSERT_TRUE(ds->locate("ID", newId));
    const int row = ds->currentRow();
    dmCommonData->pFIBDatabase1->execute("delete from STUDENT where ID = :ID", {{"ID", newId}});
    QTest::keyClick(w->DBGridStudents, Qt::Key_F5);
    EXPECT_EQ(ds->currentRow(), std::min(row, ds->recordCount() - 1));
    EXPECT_NE(ds->fieldByName("ID").asInteger(), newId);
    // The window whose grid was remembered closes: "Обновить" is disabled until a grid gets focus.
    frmMain->setFocus();
    closeModule(w);
    reload->Update();
    EXPECT_EQ(reload->DataSource(), nullptr);
    EXPECT_FALSE(reload->isEnabled());
    EXPECT_FALSE(kwDatasetPost1()->isEnabled() && kwDatasetPost1()->DataSource());
}

// ---------------------------------------------------------------------------------------------

TEST(DropDown, BelowAboveAndCutToTheWorkArea) {
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect wa = screen->availableGeometry();
    QWidget host(nullptr, Qt::FramelessWindowHint);
    host.setGeometry(wa.left() + 100, wa.top() + 100, 200, 30);
    QWidget control(&host);
    control.setGeometry(0, 0, 120, 20);
    host.show();
    QApplication::processEvents();
    const QPoint at = control.mapToGlobal(QPoint(0, 0));
    QWidget form;
    // Room below: right under the control.
    form.resize(300, 200);
    DropDownFormUnder(&form, &control);
    EXPECT_EQ(form.geometry(), QRect(at.x(), at.y() + 20, 300, 200));
    // Near the bottom of the screen with more room above: above the control.
    host.move(wa.left() + 100, wa.bottom() - 40);
    QApplication::processEvents();
    const QPoint low = control.mapToGlobal(QPoint(0, 0));
    form.resize(300, 200);
    DropDownFormUnder(&form, &control);
    EXPECT_EQ(form.geometry(), QRect(low.x(), low.y() - 200, 300, 200));
    // Wider than the work area: as wide as it, from its left edge.
    form.resize(wa.width() + 300, 100);
    host.move(wa.left() + 100, wa.top() + 100);
    QApplication::processEvents();
    DropDownFormUnder(&form, &control);
    EXPECT_EQ(form.width(), wa.width());
    EXPECT_EQ(form.x(), wa.left());
    // Past the right edge: moved left until the edges meet.
    host.move(wa.right() - 60, wa.top() + 100);
    QApplication::processEvents();
    form.resize(300, 100);
    DropDownFormUnder(&form, &control);
    EXPECT_EQ(form.x() + form.width(), wa.left() + wa.width());
    // Taller than the room on either side: above, cut at the top of the work area.
    host.move(wa.left() + 100, wa.top() + wa.height() / 2 + 20);
    QApplication::processEvents();
    const QPoint mid = control.mapToGlobal(QPoint(0, 0));
    form.resize(300, wa.height() + 100);
    DropDownFormUnder(&form, &control);
    EXPECT_EQ(form.y(), wa.top());
    EXPECT_EQ(form.height(), mid.y() - wa.top());
}

TEST(TextEditor, EditsTheColumnFieldDroppedUnderTheCell) {
    TfrmKwTest *w = openModule();
    TpFIBDataSet *ds = w->fdsStudent;
    ds->setRecNo(6);
    const int id = ds->fieldByName("ID").asInteger();
    const QString original = stored(id, "REG_ADRESS");
    TColumnEh *address = col(w, "REG_ADRESS");
    w->DBGridStudents->SetSelectedColumn(address);
    whileModal([&] { EditSelectedColumnText(w->DBGridStudents); },
               [&](QWidget *m) {
                   auto *f = qobject_cast<TdlgFormEditor *>(m);
                   ASSERT_TRUE(f);
                   EXPECT_EQ(f->windowTitle(), "Редактор поля");
                   EXPECT_EQ(f->width(), address->Width() + 66);
                   EXPECT_EQ(f->DBMemo1->toPlainText(), original);
                   EXPECT_EQ(f->DBMemo1->font(), w->DBGridStudents->font());
                   // Under the cell.
                   const QRect cell = w->DBGridStudents->visualRect(w->DBGridStudents->currentIndex());
                   const QPoint cellAt = w->DBGridStudents->viewport()->mapToGlobal(cell.topLeft());
                   EXPECT_TRUE(f->y() == cellAt.y() + cell.height() || f->y() + f->height() == cellAt.y());
                   f->DBMemo1->selectAll();
                   typeText(f->DBMemo1, "г. Кострома,");
                   QTest::keyClick(f->DBMemo1, Qt::Key_Return);
                   typeText(f->DBMemo1, "ул. Мира, 1");
                   EXPECT_TRUE(ds->isEditing());
                   grab(f, "text-editor");
                   EXPECT_EQ(f->DBMemo1->toPlainText().toStdString(), "г. Кострома,\nул. Мира, 1");
                   EXPECT_TRUE(f->Button1->isEnabled());
                   f->Button1->click();
               });
    EXPECT_FALSE(ds->isEditing());
    EXPECT_EQ(stored(id, "REG_ADRESS").toStdString(), "г. Кострома,\nул. Мира, 1");
    // Esc cancels.
    whileModal([&] { EditColumnText(address); },
               [&](QWidget *m) {
                   auto *f = qobject_cast<TdlgFormEditor *>(m);
                   typeText(f->DBMemo1, " кв. 5");
                   EXPECT_TRUE(ds->isEditing());
                   QTest::keyClick(f->DBMemo1, Qt::Key_Escape);
               });
    EXPECT_FALSE(ds->isEditing());
    EXPECT_EQ(stored(id, "REG_ADRESS").toStdString(), "г. Кострома,\nул. Мира, 1");
    dmCommonData->pFIBDatabase1->execute("update STUDENT set REG_ADRESS = :A where ID = :ID",
                                         {{"ID", id}, {"A", original.isEmpty() ? QVariant() : QVariant(original)}});
    closeModule(w);
}

TEST(NumberEdit, SpinButtonsAndTheCalculatorWriteTheField) {
    TfrmKwTest *w = openModule();
    TpFIBDataSet *ds = w->fdsStudent;
    ds->first();
    const int sex = ds->fieldByName("OK$IN_01").asInteger();
    auto &edit = *new TDBNumberEditEh(w);  // freed with the window
    edit.SetDataSource(w->dsStudent);
    edit.SetDataField("OK$IN_01");
    edit.SetSpinButtons(true);
    EXPECT_EQ(edit.Edit()->text(), QString::number(sex));
    edit.UpButton()->click();
    EXPECT_TRUE(ds->isEditing());
    EXPECT_EQ(ds->fieldByName("OK$IN_01").asInteger(), sex + 1);
    EXPECT_EQ(edit.Edit()->text(), QString::number(sex + 1));
    edit.DownButton()->click();
    EXPECT_EQ(ds->fieldByName("OK$IN_01").asInteger(), sex);
    // The calculator: 3 + 4 * 2 = 14 (left to right, as a pocket calculator), "=" writes the result.
    edit.SetSpinButtons(false);
    QWidget *calc = edit.DropDownCalculator();
    ASSERT_TRUE(calc);
    for (const char *k : {"C", "3", "+", "4", "*", "2", "="})
        calc->findChild<QPushButton *>(QStringLiteral("CalcKey_") + QString::fromUtf8(k))->click();
    EXPECT_EQ(ds->fieldByName("OK$IN_01").asInteger(), 14);
    EXPECT_EQ(edit.Edit()->text(), "14");
    // Typed text goes into the field as it is typed.
    edit.Edit()->selectAll();
    typeText(edit.Edit(), "2");
    EXPECT_EQ(ds->fieldByName("OK$IN_01").asInteger(), 2);
    ds->cancel();
    EXPECT_EQ(edit.Edit()->text(), QString::number(sex));
    closeModule(w);
}

// Yes/no columns (check boxes with the key values "1\r0" or "-1\r0") are check boxes in the
// dialog too, writing the column's own values.
TEST(EditDialog, YesNoColumnsAreCheckBoxesStoringTheirKeyValues) {
    struct Case {
        const char *keys;
        int checked;
        int unchecked;
    };
    for (const Case &c : {Case{"1\r0", 1, 0}, Case{"-1\r0", -1, 0}}) {
        SCOPED_TRACE(c.keys);
        TfrmKwTest *w = openModule();
        TColumnEh *budget = w->DBGridStudents->Columns().Add("BUGET");
        budget->Title().Caption = "Бюджет";
        budget->SetCheckboxes(true);
        budget->SetKeyListText(QString::fromLatin1(c.keys));
        TpFIBDataSet *ds = w->fdsStudent;
        ds->setRecNo(1);
        auto dlg = buildDialog(w->DBGridStudents);
        auto *box = qobject_cast<TDBCheckBoxEh *>(dlg->EditorOf(budget));
        ASSERT_TRUE(box) << dlg->EditorOf(budget)->metaObject()->className();
        EXPECT_EQ(box->isChecked(), ds->fieldByName("BUGET").asInteger() == c.checked);
        box->setChecked(!box->isChecked());
        EXPECT_TRUE(ds->isEditing());
        EXPECT_EQ(ds->fieldByName("BUGET").asInteger(), box->isChecked() ? c.checked : c.unchecked);
        ds->cancel();
        EXPECT_EQ(box->isChecked(), ds->fieldByName("BUGET").asInteger() == c.checked);
        dlg.reset();
        closeModule(w);
    }
}

// A label is never cut: the label column takes the longest word of any label, a label of several
// lines takes their height and the next editor starts below it.
TEST(EditDialog, LabelsAreNeverCut) {
    TfrmKwTest *w = openModule();
    col(w, "ID")->Title().Caption = "Продолжительность";
    col(w, "OK$IN_01")->Title().Caption = "Пол студента по документу, удостоверяющему его личность";
    auto dlg = buildDialog(w->DBGridStudents);
    dlg->show();
    QLabel *longWord = dlg->LabelOf(col(w, "ID"));
    QLabel *longText = dlg->LabelOf(col(w, "OK$IN_01"));
    const QFontMetrics bold(longWord->font());
    EXPECT_GE(longWord->width(), bold.horizontalAdvance("Продолжительность:"));
    for (QLabel *l : dlg->findChildren<QLabel *>()) {
        if (l->objectName().startsWith("Label_")) {
            SCOPED_TRACE(l->text().toStdString());
            EXPECT_EQ(l->width(), longWord->width());  // one label column
            EXPECT_GE(l->height(), l->heightForWidth(l->width()));
        }
    }
    // Editors start after the labels and keep the dialog's right margin.
    QWidget *idEditor = dlg->EditorOf(col(w, "ID"));
    EXPECT_GT(idEditor->x(), longWord->geometry().right());
    EXPECT_GT(dlg->minimumWidth(), 520);
    // The wrapped label is taller than one line, and the next editor on its page starts below it.
    EXPECT_GT(longText->height(), 24);
    QWidget *next = dlg->EditorOf(col(w, "REG_ADRESS"));
    ASSERT_EQ(next->parentWidget(), longText->parentWidget());
    EXPECT_GE(next->y(), longText->geometry().bottom());
    grab(dlg.get(), "editdlg-long-labels");
    dlg.reset();
    closeModule(w);
}

// Every command that deletes asks "Удалить запись «…»?" first; a record never posted is dropped
// without a question.
TEST(DeleteCommand, AsksBeforeDeletingAndDropsAnUnpostedRecordWithoutAsking) {
    TfrmKwTest *w = openModule();
    TpFIBDataSet *ds = w->fdsStudent;
    w->DBGridStudents->setFocus();
    ds->setRecNo(2);
    const int id = ds->fieldByName("ID").asInteger();
    const int count = ds->recordCount();
    QList<TMessageInfo> asked;
    setMessageHook([&asked](const TMessageInfo &m) {
        asked << m;
        return QMessageBox::No;
    });
    w->DatasetDelete1->Update();
    ASSERT_TRUE(w->DatasetDelete1->isEnabled());
    w->DatasetDelete1->trigger();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].text.startsWith("Удалить запись «" + QString::number(id) + ", ")) << asked[0].text.toStdString();
    EXPECT_EQ(asked[0].type, TMsgDlgType::mtConfirmation);
    EXPECT_EQ(asked[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(ds->recordCount(), count);
    EXPECT_EQ(ds->fieldByName("ID").asInteger(), id);
    EXPECT_EQ(stored(id, "ID"), QString::number(id));
    // An inserted record that was never posted goes without a question.
    asked.clear();
    ds->insert();
    w->DatasetDelete1->trigger();
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(ds->isEditing());
    EXPECT_EQ(ds->recordCount(), count);
    setMessageHook(kalmora::test::answerUnattended);
    closeModule(w);
}

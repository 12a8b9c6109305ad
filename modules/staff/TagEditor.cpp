/*
 * Lets the user put one more load row into the stream of the current row of the load window. The
 * constructor copies the current row's values into the MAS_ parameters of a read-only query,
 * switches on the hour conditions that match that row, and shows the rows found in a grid. "Да"
 * calls JoinChosen, which writes the stream number to LOAD in a transaction of its own. The dialog
 * closes only when that succeeds; otherwise the error is shown and the dialog stays open.
 */
#include "TagEditor.h"

#include "DBGridEh.h"
#include "DataSource.h"
#include "TpFIBDataSet.h"
#include "TpFIBDatabase.h"
#include "TpFIBQuery.h"
#include "TpFIBTransaction.h"
#include "data.h"
#include "messages.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The last clause keeps out rows already in the current stream. When the current row has no tag,
// tag<>null is never true in SQL, so only rows without any stream are listed.
const char *const kSelect = "select\nyear_, dis_code, lesson_form, audience,s, tag,\nh1, h2\nfrom load\nwhere\n"
                            "year_=:MAS_year_\nand lesson_form=:MAS_lesson_form\nand dis_code=:MAS_dis_code\n"
                            "and fo=:MAS_fo\nand AUDIENCE<>:MAS_AUDIENCE\nand\n((tag is null) or (tag<>:MAS_tag))";

// A load row is identified by these five columns. JoinChosen fills them from whichever row it
// writes.
const char *const kKey = "YEAR_ = :YEAR_ and DIS_CODE = :DIS_CODE and LESSON_FORM = :LESSON_FORM and AUDIENCE = :AUDIENCE "
                         "and S = :S";

} // namespace

TfrmTagEditor::TfrmTagEditor(TpFIBDataSet &load, QWidget *parent) : QDialog(parent), m_load(load) {
    setObjectName(QStringLiteral("frmTagEditor"));
    setWindowTitle(QStringLiteral("Редактор потоков"));
    resize(560, 360);

    fdsTags = new TpFIBDataSet(this);
    fdsTags->setObjectName(QStringLiteral("fdsTags"));
    fdsTags->setDatabase(dmCommonData->pFIBDatabase1);
    fdsTags->setSelectSQL(QString::fromUtf8(kSelect));
    fdsTags->setReadOnly(true);
    // Each hours condition is switched on only when the current row has hours in that column. With
    // H1 = 36 and H2 = 0, only rows with h1>0 are listed, and h2 puts no limit on them.
    fdsTags->conditions().add(QStringLiteral("H1"), QStringLiteral("h1>0"), load.fieldByName(QStringLiteral("H1")).asDouble() > 0);
    fdsTags->conditions().add(QStringLiteral("H2"), QStringLiteral("h2>0"), load.fieldByName(QStringLiteral("H2")).asDouble() > 0);
    // The parameters are set once from the current row, before the single open below. The list
    // therefore reflects the row as it was when the dialog was made.
    for (const char *f : {"YEAR_", "LESSON_FORM", "DIS_CODE", "FO", "AUDIENCE", "TAG"})
        fdsTags->setParamValue(QStringLiteral("MAS_") + QString::fromLatin1(f), load.fieldValue(QString::fromLatin1(f)));
    fdsTags->applyConditions(false);
    fdsTags->open();

    auto *source = new TDataSource(fdsTags, this);
    auto *lay = new QVBoxLayout(this);
    DBGridEh1 = new TDBGridEh(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->SetReadOnly(true);
    for (const auto &[f, title] : {std::pair{"AUDIENCE", "С кем"}, {"S", "Семестр"}, {"TAG", "Поток"}, {"H1", "Часы|1"},
                                   {"H2", "Часы|2"}})
        DBGridEh1->Columns().Add(QString::fromLatin1(f))->Title().Caption = QString::fromUtf8(title);
    DBGridEh1->SetDataSource(source);
    lay->addWidget(DBGridEh1);
    Buttons = new QDialogButtonBox(this);
    QPushButton *yes = Buttons->addButton(QStringLiteral("Да"), QDialogButtonBox::AcceptRole);
    yes->setObjectName(QStringLiteral("btnYes"));
    Buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("btnCancel"));
    lay->addWidget(Buttons);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // accept is reached only after JoinChosen returns. On an exception the message is shown and
    // the dialog stays open.
    connect(Buttons, &QDialogButtonBox::accepted, this, [this] {
        try {
            JoinChosen();
            accept();
        } catch (const std::exception &e) {
            ShowException(e, this);
        }
    });
    // With nothing to join, "Да" is disabled. JoinChosen still refuses an empty list when it is
    // called directly.
    yes->setEnabled(!fdsTags->isEmpty());
}

int TfrmTagEditor::JoinChosen() {
    if (fdsTags->isEmpty())
        throw std::runtime_error("Нет строк, которые можно объединить в поток");
    TpFIBDatabase *db = dmCommonData->pFIBDatabase1;
    int tag = 0;
    // In a transaction of its own: every row joins the stream, or none, and nothing else that
    // the windows keep in the common transaction is committed or rolled back with it.
    TpFIBTransaction::RunOwn(db, [&](TpFIBTransaction &own) {
        TpFIBQuery update;
        update.setDatabase(db);
        update.setTransaction(&own);
        update.setSQL(QStringLiteral("update LOAD set TAG = :TAG where ") + QString::fromLatin1(kKey));
        // Writes stream t to the row of ds by its five key columns. It is used both for the load
        // window's row and for the chosen row.
        auto join = [&update](const TpFIBDataSet &ds, int t) {
            update.paramByName(QStringLiteral("TAG")).setValue(t);
            for (const char *f : {"YEAR_", "DIS_CODE", "LESSON_FORM", "AUDIENCE", "S"})
                update.paramByName(QString::fromLatin1(f)).setValue(ds.fieldValue(QString::fromLatin1(f)));
            update.execQuery();
        };
        // A null or zero TAG counts as no stream. The current row then gets a new number first, so
        // that both rows share it. For example, TAG null gives the next GEN_TAG value, which is
        // written to the current row and then to the chosen one.
        const QVariant current = m_load.fieldValue(QStringLiteral("TAG"));
        tag = current.isNull() ? 0 : current.toInt();
        if (tag == 0) {
            tag = int(db->genId(QStringLiteral("GEN_TAG"), 1));
            join(m_load, tag);
        }
        // Only the current row of fdsTags is written, which is the row selected in the grid.
        join(*fdsTags, tag);
    });
    // This is the stream number both rows now carry.
    return tag;
}

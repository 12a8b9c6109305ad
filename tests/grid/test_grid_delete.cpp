// The grid's and the navigator's delete commands on a record that another user changed since it
// was read: the user is asked, with the record as stored now, whether to delete it anyway.
#include "DBCtrlsEh.h"
#include "DBGridEh.h"
#include "DataSource.h"
#include "dbtest.h"
#include "messages.h"

#include <QApplication>
#include <QVBoxLayout>

using dbtest::Connection;

namespace {

// Answers the delete question ("Удалить запись «…»?") with Yes and the question about a changed record with `changed`,
// keeping the texts of both.
class DeleteAnswers {
public:
    explicit DeleteAnswers(QMessageBox::StandardButton changed) {
        m_previous = setMessageHook([this, changed](const TMessageInfo &box) {
            seen << box.text;
            return box.text.startsWith(QStringLiteral("Удалить запись")) ? QMessageBox::Yes : changed;
        });
    }
    ~DeleteAnswers() { setMessageHook(m_previous); }
    QStringList seen;

private:
    TMessageHook m_previous;
};

} // namespace

TEST(GridDelete, ChangedRecordIsDeletedOnlyAfterTheUserSawItAndAgreed) {
    Connection c;
    c.exec(QStringLiteral("recreate table GD_CARD (ID integer not null primary key, F varchar(30), N integer)"));
    for (int id = 1; id <= 3; ++id)
        c.exec(QStringLiteral("insert into GD_CARD values (:ID, 'Иванова', :ID)"), {{"ID", id}});
    Connection other;

    QWidget window;
    TpFIBDataSet ds(&window);
    ds.setDatabase(c.db.get());
    ds.setSelectSQL(QStringLiteral("select ID, F, N from GD_CARD order by ID"));
    ds.autoUpdateOptions().UpdateTableName = QStringLiteral("GD_CARD");
    ds.autoUpdateOptions().KeyFields = QStringLiteral("ID");
    ds.setAutoCommit(true);
    ds.fieldDef(QStringLiteral("F")).setDisplayLabel(QStringLiteral("Фамилия"));
    TDataSource source(&ds, &window);
    auto *lay = new QVBoxLayout(&window);
    auto *grid = new TDBGridEh(&window);
    auto *navigator = new TDBNavigator(&window);
    lay->addWidget(navigator);
    lay->addWidget(grid);
    grid->SetDataSource(&source);
    navigator->SetDataSource(&source);
    window.show();
    ds.open();
    auto stored = [&] {
        return other.db->queryValue(QStringLiteral("select list(ID, ',') from (select ID from GD_CARD order by ID)")).toString();
    };

    // Both commands, each answered No and then Yes.
    const std::function<void()> commands[] = {[&] { grid->DeleteRecord(); },
                                              [&] { navigator->BtnClick(TDBNavigator::nbDelete); }};
    int id = 1;
    for (const auto &command : commands) {
        ASSERT_TRUE(ds.locate(QStringLiteral("ID"), id));
        other.exec(QStringLiteral("update GD_CARD set F = 'Сидорова' where ID = :ID"), {{"ID", id}});
        {
            DeleteAnswers no(QMessageBox::No);
            command();
            ASSERT_EQ(no.seen.size(), 2) << no.seen.join('\n').toStdString();
            EXPECT_EQ(no.seen[1], QStringLiteral("Запись не удалена: её изменил другой пользователь после того, как вы её "
                                                 "прочитали.\n\nСейчас в базе данных:\nID: %1\nФамилия: Сидорова (было: "
                                                 "Иванова)\nN: %1\n\nВсё равно удалить запись?")
                                      .arg(id));
            EXPECT_EQ(ds.fieldByName(QStringLiteral("ID")).asInteger(), id);
            EXPECT_TRUE(stored().contains(QString::number(id)));
        }
        {
            DeleteAnswers yes(QMessageBox::Yes);
            command();
            EXPECT_EQ(yes.seen.size(), 2);
            EXPECT_FALSE(stored().contains(QString::number(id)));
        }
        ++id;
    }
    // An unchanged record asks only the delete question, which names the record by its cells.
    ASSERT_TRUE(ds.locate(QStringLiteral("ID"), 3));
    DeleteAnswers yes(QMessageBox::Yes);
    grid->DeleteRecord();
    EXPECT_EQ(yes.seen, QStringList{QStringLiteral("Удалить запись «3, Иванова, 3»?")});
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_EQ(ds.recordCount(), 0);
}

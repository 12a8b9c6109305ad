// Report datasets on the program's connection: SQL with parameters taken from variables and
// from master rows, run on a real Firebird database with the demo data.
#include "TpFIBDatabase.h"
#include "TpFIBQuery.h"
#include "TpFIBTransaction.h"
#include "frxFIBComponents.h"
#include "reportfixture.h"
#include "testsupport.h"

#include <gtest/gtest.h>

using namespace rt;

namespace {
// Opens the test database with the credentials from kalmora::test::sysdba(); the transaction is
// attached to the database both ways before open(), so queries made through this object run on
// that one transaction.
struct Connection {
    TpFIBDatabase db;
    TpFIBTransaction tr;
    Connection() {
        const auto c = kalmora::test::sysdba();
        db.setDatabaseName(kalmora::test::database());
        db.setConnectParams({"user_name=" + c.user, "password=" + c.password, "lc_ctype=WIN1251"});
        tr.setDefaultDatabase(&db);
        // One snapshot for the whole program: other test programs add students to the run's
        // database meanwhile, and a report's rows are compared with counts read after it.
        tr.setTRParams({"write", "nowait", "concurrency"});
        db.setDefaultTransaction(&tr);
        db.open();
    }
    // Runs one query and returns the first column of its first row; parameters are bound by name,
    // e.g. {{"G", code}} fills :G.
    QVariant scalar(const QString &sql, const QVariantMap &params = {}) {
        TpFIBQuery q;
        q.setDatabase(&db);
        q.setSQL(sql);
        for (auto it = params.begin(); it != params.end(); ++it)
            q.setParamValue(it.key(), it.value());
        q.execQuery();
        return q.field(0).value();
    }
};
}   // namespace

TEST(ReportFIB, GroupsWithStudentCountsAndAVariableParameter) {
    Connection c;
    TfrxFIBComponents frxFIBComponents1;
    frxFIBComponents1.setDefaultDatabase(&c.db);
    TfrxReport r;
    r.setDefaultConnection(&frxFIBComponents1);
    // Picks the smallest code among groups that have at least one student, so the title's count
    // below is above zero and this group also gets a footer line.
    const QString firstGroup = c.scalar("select min(CODE) from STUDENT_GROUP where exists (select * from STUDENT s where s.GROUP_CODE = CODE)").toString();
    ASSERT_FALSE(firstGroup.isEmpty()) << "the demo database has groups with students";
    r.setVariable(QStringLiteral("Группа"), QVariant(firstGroup));   // arrives quoted

    auto groups = new TfrxFIBQuery(&r);
    groups->setName("Groups");
    groups->setSql("select CODE from STUDENT_GROUP order by CODE");
    auto people = new TfrxFIBQuery(&r);
    people->setName("People");
    people->setSql("select F, I from STUDENT where GROUP_CODE = :CODE order by F, I, ID");
    // People's :CODE is filled from the current Groups row, so each master row runs the detail
    // query for its own group.
    people->addParam("CODE", "<Groups.\"CODE\">");
    auto chosen = new TfrxFIBQuery(&r);
    chosen->setName("Chosen");
    chosen->setSql("select count(*) N from STUDENT where GROUP_CODE = :G");
    // Chosen's :G comes from the report variable rather than from a data row, so the title shows
    // the count for firstGroup only.
    chosen->addParam("G", "<Группа>");

    auto page = rt::page(r);
    memo(band<TfrxReportTitle>(page, "T", 0, 20), "Title", 0, 0, 500, 20, "Группа [Группа]: [Chosen.\"N\"] чел.");
    auto md = band<TfrxMasterData>(page, "MasterData1", 100, 20);
    md->setDataSetName("Groups");
    // With empty details not printed, groups without students give no footer; this is why the
    // number of Count texts is compared with the number of groups that have students.
    md->setPrintIfDetailEmpty(false);
    auto dd = band<TfrxDetailData>(page, "DetailData1", 150, 1);
    dd->setDataSetName("People");
    dd->setVisible(true);
    auto gf = band<TfrxFooter>(page, "Footer1", 200, 20);
    memo(gf, "Count", 0, 0, 500, 20, "[Groups.\"CODE\"]=[COUNT(DetailData1)]");
    ASSERT_TRUE(r.prepareReport());

    const qint64 n = c.scalar("select count(*) from STUDENT where GROUP_CODE = :G", {{"G", firstGroup}}).toLongLong();
    EXPECT_EQ(allTexts(r, "Title").join(""), QStringLiteral("Группа %1: %2 чел.").arg(firstGroup).arg(n));
    const QStringList counts = allTexts(r, "Count");
    const qint64 groupsWithStudents =
        c.scalar("select count(*) from STUDENT_GROUP g where exists (select * from STUDENT s where s.GROUP_CODE = g.CODE)").toLongLong();
    EXPECT_EQ(counts.size(), groupsWithStudents);
    // Each footer reads CODE=number; the line for firstGroup must show the same count n as the
    // title.
    EXPECT_TRUE(counts.contains(QStringLiteral("%1=%2").arg(firstGroup).arg(n))) << counts.join(", ").toStdString();

    // Pointing the detail SQL at a missing table makes the next prepareReport throw EfrxError
    // whose message names the table; reaching ADD_FAILURE means nothing was thrown.
    people->setSql("select F from NO_SUCH_TABLE where 1 = :CODE");
    try {
        r.prepareReport();
        ADD_FAILURE() << "no error";
    } catch (const EfrxError &e) {
        EXPECT_TRUE(e.message().contains("NO_SUCH_TABLE")) << e.message().toStdString();
    }
}

// The program offers a role only what the server grants it. The program runs as a server user of
// one role (KALMORA_RIGHTS_ROLE; see CMakeLists.txt) on the run's demo database, opens every module
// window that the role's ROLE_INTERFACE rows give it, and walks each window: every dataset, every
// write a dataset offers, every column it lets the user type into, and every command that declares
// the rights of its own statements. Each is put to the server itself: the dataset's own insert,
// update (column by column) and delete statement for one representative row, run as the role's
// user in a transaction that is rolled back, and the select of a dataset that stayed empty. Nothing
// here knows the grants: the server is the judge, so the test holds while they change.
#include "DBGridEh.h"
#include "DataSource.h"
#include "FIBErrors.h"
#include "Main.h"
#include "TFIBField.h"
#include "TpFIBDataSet.h"
#include "TpFIBDatabase.h"
#include "TpFIBQuery.h"
#include "TpFIBTransaction.h"
#include "actions.h"
#include "kwChildForm.h"
#include "launcher.h"
#include "serverrights.h"
#include "staffmodules.h"
#include "studentmodules.h"
#include "tag.h"
#include "testprogram.h"

#include <QApplication>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <ibase.h>
#include <iberror.h>

#include <algorithm>
#include <iostream>
#include <map>

namespace {

using Admin = kalmora::test::AdminConnection;

QString role() { return qEnvironmentVariable("KALMORA_RIGHTS_ROLE"); }

kalmora::test::ServerUser g_user;
QPointer<TfrmMain> g_main;

// The user's unit is read from characters 5 to 7 of its name (a faculty for the dean's office, a
// chair for a department or a teacher).
QString userName(const QString &r) {
    return QStringLiteral("R%1%2_%3").arg(r.left(3)).arg(r == QLatin1String("SECRETARY") ? 100 : 101).arg(QCoreApplication::applicationPid());
}

class Env : public ::testing::Environment {
public:
    void SetUp() override {
        if (role().isEmpty())
            return;
        Admin a;
        g_user = kalmora::test::createUser(a, userName(role()), role());
        g_main = kalmora::test::startProgram("KWRIGHTS", kalmora::test::loginOf(g_user), true);
        ASSERT_TRUE(g_main);
        RegisterStudentModules();
        RegisterStaffModules();
    }
    void TearDown() override {
        delete g_main;
        if (!g_user.name.isEmpty()) {
            Admin a;
            kalmora::test::dropUser(a, g_user.name);
        }
    }
};
const auto *g_env = ::testing::AddGlobalTestEnvironment(new Env);

// The server's answer: a connection of the role's user of its own, whose every statement is
// rolled back.
class Judge {
public:
    Judge() {
        m_db.setDatabaseName(kalmora::test::database());
        m_db.setConnectParams({QStringLiteral("user_name=") + g_user.name, QStringLiteral("password=") + g_user.password,
                               QStringLiteral("sql_role_name=") + role(), QStringLiteral("lc_ctype=WIN1251")});
        m_tr.setTRParams({QStringLiteral("write"), QStringLiteral("nowait"), QStringLiteral("rec_version"),
                          QStringLiteral("read_committed")});
        m_tr.setDefaultDatabase(&m_db);
        m_db.open();
    }
    ~Judge() {
        if (m_tr.inTransaction())
            m_tr.rollback();
    }
    // False when the server refuses the statement for lack of privileges; any other outcome (it
    // ran, or failed on a constraint, a trigger's check, a lock) is true. `execute`: run it with
    // the values, else only prepare it (the server checks the privileges when it prepares).
    bool runs(const QString &sql, const std::function<QVariant(const QString &)> &value, bool execute, QString *why) {
        TpFIBQuery q;
        q.setDatabase(&m_db);
        q.setTransaction(&m_tr);
        q.setSQL(sql);
        bool ok = true;
        try {
            q.prepare();
            if (execute) {
                for (const QString &p : q.paramNames())
                    q.setParamValue(p, value ? value(p) : QVariant());
                q.execQuery();
                q.close();
            }
        } catch (const EFIBError &e) {
            ok = !e.hasCode(isc_no_priv);
            if (why)
                *why = e.message();
            // A refusal of another object than the statement's own (an exception or a table
            // that a trigger uses) is a grant missing in the database, not the role's right on
            // the table: noted for the table printed at the end.
            const QString object = writtenObjectOf(sql);
            if (!ok && !object.isEmpty() && !e.message().contains(QLatin1Char(' ') + object, Qt::CaseInsensitive)) {
                ok = true;
                s_gaps << QStringLiteral("%1: %2").arg(object, e.message());
            }
        } catch (const std::exception &) {
            // Refused for another reason than privileges (a constraint, a trigger's check).
        }
        if (m_tr.inTransaction())
            m_tr.rollback();
        return ok;
    }

    // Refusals of objects that the statements' triggers use, seen so far.
    static inline QStringList s_gaps;

private:
    static QString writtenObjectOf(const QString &sql);
    TpFIBDatabase m_db;
    TpFIBTransaction m_tr;
};

// The table a write statement names ("update STUDENT set ...", "insert into PAY ...").
QString writtenTable(const QString &sql) {
    static const QRegularExpression re(QStringLiteral("^\\s*(?:insert\\s+into|update|delete\\s+from)\\s+(\"[^\"]+\"|[\\w$]+)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(sql);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString Judge::writtenObjectOf(const QString &sql) {
    static const QRegularExpression re(
        QStringLiteral("^\\s*(?:insert\\s+into|update|delete\\s+from|execute\\s+procedure)\\s+(\"[^\"]+\"|[\\w$]+)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = re.match(sql);
    return m.hasMatch() ? m.captured(1).toUpper() : QString();
}

// The value of a statement parameter in the dataset's current record (OLD_, NEW_, MAS_ as the
// dataset reads them), else a parameter of the dataset.
QVariant recordValue(TpFIBDataSet *ds, const QString &param) {
    QString name = param;
    TpFIBDataSet *source = ds;
    for (const char *prefix : {"OLD_", "NEW_"})
        if (name.startsWith(QLatin1String(prefix), Qt::CaseInsensitive) && !ds->findField(name))
            name = name.mid(4);
    if (name.startsWith(QLatin1String("MAS_"), Qt::CaseInsensitive) && ds->master() && !ds->findField(name)) {
        name = name.mid(4);
        source = ds->master();
    }
    if (TFIBField *f = source->findField(name))
        return source->isEmpty() ? QVariant() : f->value();
    if (ds->master())
        if (TFIBField *f = ds->master()->findField(param))
            return f->value();
    return ds->paramNames().contains(param, Qt::CaseInsensitive) ? ds->paramValue(param) : QVariant();
}

// What one window showed, for the table printed at the end.
struct WindowSummary {
    int dataSets = 0;
    int readRefused = 0;
    int writesOffered = 0;  // inserts, edits and deletes the datasets offer
    int writesRefused = 0;  // ... and those they do not, because the server refuses them
    int columnsReadOnly = 0;  // columns read-only only because the server refuses their update
    int commandsEnabled = 0;
    int commandsRefused = 0;
};

std::map<int, WindowSummary> g_table;

// The statement a declared right needs, alone.
QString statementOfRight(const TServerRight &r) {
    switch (r.right) {
    case TFIBRight::Select:
        return QStringLiteral("select * from %1").arg(r.object);
    case TFIBRight::Insert:
        return QStringLiteral("insert into %1 default values").arg(r.object);
    case TFIBRight::Update:
        return QStringLiteral("update %1 set %2 = %2").arg(r.object, r.column);
    case TFIBRight::Delete:
        return QStringLiteral("delete from %1").arg(r.object);
    case TFIBRight::Execute: {
        Admin a;
        const int inputs = a.count(QStringLiteral("select count(*) from rdb$procedure_parameters where rdb$procedure_name = "
                                                  ":P and rdb$parameter_type = 0"),
                                   {{"P", r.object.toUpper()}});
        QStringList nulls;
        for (int i = 0; i < inputs; ++i)
            nulls << QStringLiteral("null");
        return QStringLiteral("execute procedure %1%2").arg(r.object, inputs ? QLatin1Char('(') + nulls.join(',') + QLatin1Char(')') : QString());
    }
    case TFIBRight::Usage:
        return QStringLiteral("select gen_id(%1, 0) from rdb$database").arg(r.object);
    }
    return {};
}

// Every command with declared rights: enabled only where the server grants every one of them,
// refused (disabled, its hint telling why) only where it refuses one.
void checkCommands(QObject *owner, Judge &judge, WindowSummary &sum) {
    for (TAction *a : owner->findChildren<TAction *>()) {
        const QList<TServerRight> rights = ServerRightsOf(a);
        if (rights.isEmpty())
            continue;
        a->Update();
        bool allGranted = true;
        for (const TServerRight &r : rights) {
            QString why;
            const bool granted = judge.runs(statementOfRight(r), {}, r.right != TFIBRight::Execute, &why);
            allGranted = allGranted && granted;
        }
        SCOPED_TRACE(QStringLiteral("command %1 «%2»").arg(a->objectName(), a->text()).toStdString());
        if (a->isEnabled()) {
            EXPECT_TRUE(allGranted) << "enabled, but the server refuses it";
            ++sum.commandsEnabled;
        }
        EXPECT_EQ(a->RefusalText().isEmpty(), allGranted) << a->RefusalText().toStdString();
        if (!a->RefusalText().isEmpty()) {
            EXPECT_FALSE(a->isEnabled());
            EXPECT_TRUE(a->RefusalText().startsWith(QStringLiteral("Нет прав на сервере: ")));
            EXPECT_EQ(a->toolTip(), a->RefusalText());
            ++sum.commandsRefused;
        }
    }
}

void checkDataSet(TkwChildForm *w, TpFIBDataSet *ds, Judge &judge, WindowSummary &sum) {
    SCOPED_TRACE(QStringLiteral("dataset %1").arg(ds->objectName()).toStdString());
    ++sum.dataSets;
    const QList<TDBGridEh *> grids = [&] {
        QList<TDBGridEh *> out;
        for (TDBGridEh *g : w->findChildren<TDBGridEh *>())
            if (g->DataSet() == ds)
                out << g;
        return out;
    }();
    if (!ds->active()) {
        if (ds->readRefusal().isEmpty())
            return;  // a dataset that opens later (a page not shown, a detail of an empty master)
        ++sum.readRefused;
        QString why;
        EXPECT_FALSE(judge.runs(ds->effectiveSelectSQL(), {}, false, &why)) << "refused to read, but the server reads it";
        if (!grids.isEmpty()) {
            EXPECT_EQ(TDBGridEh::ReadRefusalText(*ds), QStringLiteral("Нет прав на чтение: ") + ds->readRefusal());
        }
        return;
    }
    EXPECT_TRUE(ds->readRefusal().isEmpty());
    auto value = [ds](const QString &p) { return recordValue(ds, p); };
    struct Kind {
        TUpdateKind kind;
        const char *name;
        QString sql;
    };
    const Kind kinds[] = {{TUpdateKind::ukInsert, "insert", ds->effectiveInsertSQL()},
                          {TUpdateKind::ukModify, "update", ds->effectiveUpdateSQL()},
                          {TUpdateKind::ukDelete, "delete", ds->effectiveDeleteSQL()}};
    for (const Kind &k : kinds) {
        if (k.sql.trimmed().isEmpty())
            continue;
        SCOPED_TRACE(std::string(k.name) + ": " + k.sql.toStdString());
        const bool allows = ds->serverAllows(k.kind);
        bool runs = true;
        QString why;
        const QString table = writtenTable(k.sql);
        if (k.kind == TUpdateKind::ukModify && !table.isEmpty()) {
            // Column by column: the dataset may be edited where some column it writes may be.
            bool some = false, any = false;
            QStringList keys;
            for (const QString &key : fib::splitFieldNames(ds->autoUpdateOptions().KeyFields))
                if (TFIBField *f = ds->findField(key); f && !f->originName().isEmpty())
                    keys << QStringLiteral("%1 = :OLD_%2").arg(f->originName(), f->fieldName());
            for (int i = 0; i < ds->fieldCount(); ++i) {
                TFIBField *f = ds->field(i);
                const QString column = ds->writtenColumn(f);
                if (column.isEmpty())
                    continue;
                any = true;
                const QString sql = QStringLiteral("update %1 set %2 = %2 where %3")
                                        .arg(table, column, keys.isEmpty() ? QStringLiteral("1 = 0") : keys.join(" and "));
                QString columnWhy;
                const bool columnRuns = judge.runs(sql, value, true, &columnWhy);
                some = some || columnRuns;
                EXPECT_EQ(ds->serverRefusesUpdateOf(f), !columnRuns) << f->fieldName().toStdString() << ": "
                                                                     << columnWhy.toStdString();
                if (ds->serverRefusesUpdateOf(f)) {
                    EXPECT_TRUE(f->readOnly()) << f->fieldName().toStdString();
                    ++sum.columnsReadOnly;
                }
            }
            runs = any ? some : judge.runs(k.sql, value, true, &why);
        } else {
            runs = judge.runs(k.sql, value, true, &why);
        }
        EXPECT_EQ(allows, runs) << "the dataset's answer against the server's: " << why.toStdString() << " / "
                                << ds->serverRefusal(k.kind).toStdString();
        (allows ? sum.writesOffered : sum.writesRefused)++;
        // What the window offers follows: the record commands of a grid of the dataset.
        if (!allows)
            for (TDBGridEh *g : grids) {
                w->activateWindow();
                g->setFocus(Qt::OtherFocusReason);
                QApplication::processEvents();
                if (!g->hasFocus())
                    continue;
                TAction *a = k.kind == TUpdateKind::ukInsert ? w->DatasetInsert1 : k.kind == TUpdateKind::ukDelete ? w->DatasetDelete1 : nullptr;
                if (a) {
                    a->Update();
                    EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString() << " on " << g->objectName().toStdString();
                }
            }
    }
    if (!ds->serverAllows(TUpdateKind::ukInsert)) {
        EXPECT_FALSE(ds->canInsert());
    }
    if (!ds->serverAllows(TUpdateKind::ukModify)) {
        EXPECT_FALSE(ds->canEdit());
    }
    if (!ds->serverAllows(TUpdateKind::ukDelete)) {
        EXPECT_FALSE(ds->canDelete());
    }
}

TEST(ServerRights, EveryWindowOfTheRoleOffersOnlyWhatTheServerGrants) {
    ASSERT_FALSE(role().isEmpty()) << "runs as a role's user (KALMORA_RIGHTS_ROLE)";
    ASSERT_TRUE(g_main);
    Judge judge;
    Admin admin;
    QList<int> tags;
    for (const QString &t : admin.value(QStringLiteral("select list(distinct ACTION_TAG) from ROLE_INTERFACE where ROLE_NAME = :R"),
                                        {{"R", role()}})
                                .toString()
                                .split(',', Qt::SkipEmptyParts))
        tags << t.trimmed().toInt();
    std::sort(tags.begin(), tags.end());
    ASSERT_FALSE(tags.isEmpty()) << "the role has no module windows";
    // The main window's own commands.
    WindowSummary mainSum;
    checkCommands(g_main, judge, mainSum);
    g_table[0] = mainSum;
    for (int tag : tags) {
        if (!g_main->moduleAction(tag))
            continue;  // a module of another program
        SCOPED_TRACE(QStringLiteral("role %1, window %2").arg(role()).arg(tag).toStdString());
        QWidget *shown = kalmora::test::openModuleQuietly(g_main, tag);
        auto *w = qobject_cast<TkwChildForm *>(shown);
        if (!w) {
            // A command of the main menu rather than a window (nothing stays open).
            EXPECT_FALSE(shown);
            std::cout << "  " << tag << ": no module window\n";
            continue;
        }
        WindowSummary &sum = g_table[tag];
        for (TpFIBDataSet *ds : w->findChildren<TpFIBDataSet *>())
            checkDataSet(w, ds, judge, sum);
        checkCommands(w, judge, sum);
        EXPECT_TRUE(kalmora::test::closeModule(w));
    }
    // The table of this role's windows.
    std::cout << "\n" << role().toStdString() << ": window  datasets  read-refused  writes offered/refused  "
              << "columns read-only  commands enabled/refused\n";
    for (const auto &[tag, s] : g_table)
        std::cout << "  " << (tag == 0 ? std::string("main") : std::to_string(tag)) << "  " << s.dataSets << "  "
                  << s.readRefused << "  " << s.writesOffered << "/" << s.writesRefused << "  " << s.columnsReadOnly << "  "
                  << s.commandsEnabled << "/" << s.commandsRefused << "\n";
    Judge::s_gaps.removeDuplicates();
    // A write the program offers must not fail on a right the database's own code lacks.
    for (const QString &gap : std::as_const(Judge::s_gaps))
        ADD_FAILURE() << "grant missing in the database for a trigger: " << gap.toStdString();
}

// Every server role of the database has a run of the test above (the runs are listed in
// CMakeLists.txt and passed here as KALMORA_RIGHTS_ROLES).
TEST(ServerRights, EveryRoleOfTheDatabaseHasARun) {
    const QStringList runs = qEnvironmentVariable("KALMORA_RIGHTS_ROLES").split(';', Qt::SkipEmptyParts);
    Admin admin;
    const QStringList roles = admin.value(QStringLiteral("select list(distinct trim(ROLE_NAME)) from ROLE_INTERFACE r "
                                                         "where exists (select 1 from rdb$roles x where x.rdb$role_name = r.ROLE_NAME)"))
                                  .toString()
                                  .split(',', Qt::SkipEmptyParts);
    EXPECT_FALSE(roles.isEmpty());
    for (const QString &r : roles)
        EXPECT_TRUE(runs.contains(r.trimmed())) << "no run for the role " << r.toStdString();
}

} // namespace

// What the server's row checks of the offices (db/rights/objects.sql: the triggers LOAD_ROWS,
// PR_ROWS, PDH_ROWS, DISCIPLINE_ROWS and SM_ROWS, and MAY_WRITE_UNIT in UPDATE_LOAD2) cost, on the
// scaled benchmark database, as real users of the roles: the same work with the checks in place
// ("ours") beside the same work with them switched off ("without"), in the same run:
//
//  * the load window's writes: the department user assigns a teacher to each of its load rows of
//    the current year, one prepared "update LOAD set PERSON_ID = ..." per row as the window posts,
//    in one transaction rolled back;
//  * the recount: UPDATE_LOAD2(current year) as a RECTOR user and as the department user, each in
//    a transaction rolled back; the hours it rebuilds are set to zero first (the RECTOR user's in
//    the same transaction; the department's, which the role may not write, once before the runs
//    and rebuilt at the end), so the merge rewrites them. Without the checks it is the same body
//    without the MAY_WRITE_UNIT conditions, created for the run as UPDATE_LOAD2_PLAIN;
//  * the marks sheets: the teacher sets every mark of his sheets one by one, a prepared
//    "update SM set MARK = ..." per mark as the sheet scan posts, rolled back (a short piece of
//    work: five passes in each measurement, the median one counted).
//
// The checks are switched off as SYSDBA (the five triggers made inactive, committed) and on again,
// the runs alternating between the two; each measurement opens its own connection, and each first
// makes sure that a write of another department's or teacher's row is refused with the checks and
// goes through without them. Users of the roles KAFEDRA (characters 5 to 7 of the name are the
// unit with the most load rows of the year), PREP (set as the LOGIN of the teacher whose sheets hold
// the most marks) and RECTOR are created for the run with a password of the run and dropped at the
// end; the teacher's LOGIN, the triggers and the department's hours are restored. The load of the
// year is rebuilt (UPDATE_LOAD2 as SYSDBA, committed) before the runs. Ctrl+C stops a run after the
// statement under way, with all of that put back.
//
//   bench_rights DATABASE [runs]
//
// DATABASE: the scaled benchmark database ("localhost:/path/big.fdb", made by kalmora-bigdata).
// ISC_USER / ISC_PASSWORD, else the local SYSDBA password file. Runs: 5, after a pass not counted.
// Printed for each operation, with the rows it writes: the median milliseconds with and without
// the checks and their ratio, the fastest run of each, and the median pages the connection
// fetched (the engine's work, which other programs on the machine do not disturb).
#include "benchutil.h"
#include "fib.h"
#include "termsignals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr qint64 kUserException = 335544517;  // isc_except: an exception raised by a trigger

const QStringList kRowTriggers = {QStringLiteral("LOAD_ROWS"), QStringLiteral("PR_ROWS"), QStringLiteral("PDH_ROWS"),
                                  QStringLiteral("DISCIPLINE_ROWS"), QStringLiteral("SM_ROWS")};
const QString kPlain = QStringLiteral("UPDATE_LOAD2_PLAIN");

// Ctrl+C, SIGTERM or SIGHUP stop the run after the statement under way, and what it changed is put
// back: the signals are blocked in every thread (the database client would otherwise take them and
// close the connections at once) and looked for between statements.
void stopIfRequested() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    const timespec now{};
    if (sigtimedwait(&set, nullptr, &now) > 0)
        throw std::runtime_error("stopped; what the run changed is put back");
}

// The load window's and the sheet's generated statements (only the assigned column is written).
const QString kAssignTeacher = QStringLiteral(
    "UPDATE LOAD\nSET\nPERSON_ID = :PERSON_ID\nWHERE\nDIS_CODE = :OLD_DIS_CODE\nand LESSON_FORM = :OLD_LESSON_FORM\n"
    "and S = :OLD_S\nand YEAR_ = :OLD_YEAR_\nand AUDIENCE = :OLD_AUDIENCE");
const QString kSetMark =
    QStringLiteral("update SM set MARK = :MARK where SHEET_ID = :OLD_SHEET_ID and STUDENT_ID = :OLD_STUDENT_ID");
// The units a department user may write: its own and those directly under it.
const QString kDepartmentUnits = QStringLiteral("(CHAIR = :C or CHAIR in (select ID from UNIT where PARENT_ID = :C))");

bool plainIdentifier(const QString &s) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_$]+$"));
    return re.match(s).hasMatch();
}

// A connection as a server user (in a role), with one write transaction.
class Connection {
public:
    Connection(const QString &database, const QString &user, const QString &password, const QString &role = {}) {
        QStringList params{QStringLiteral("user_name=") + user, QStringLiteral("password=") + password,
                           QStringLiteral("lc_ctype=WIN1251")};
        if (!role.isEmpty())
            params << QStringLiteral("sql_role_name=") + role;
        db.setDatabaseName(database);
        db.setConnectParams(params);
        tr.setTRParams({QStringLiteral("write"), QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                        QStringLiteral("nowait")});
        tr.setDefaultDatabase(&db);
        db.open();
    }

    // Runs a statement in the transaction (started when none is); its rows, every one fetched.
    QList<QVariantList> rows(const QString &sql, const QVariantMap &params = {}) {
        TpFIBQuery q;
        run(q, sql, params);
        QList<QVariantList> out;
        while (q.open() && !q.eof()) {
            QVariantList row;
            for (int i = 0; i < q.fieldCount(); ++i)
                row << q.field(i).value();
            out << row;
            q.next();
        }
        q.close();
        return out;
    }
    QVariant value(const QString &sql, const QVariantMap &params = {}) {
        const QList<QVariantList> r = rows(sql, params);
        return r.isEmpty() || r.first().isEmpty() ? QVariant() : r.first().first();
    }
    // Rows inserted, updated or deleted.
    int exec(const QString &sql, const QVariantMap &params = {}) {
        TpFIBQuery q;
        run(q, sql, params);
        const int n = q.rowsAffected();
        q.close();
        return n;
    }
    void begin() {
        if (!tr.inTransaction())
            tr.startTransaction();
    }
    void commit() {
        if (tr.inTransaction())
            tr.commit();
    }
    void rollback() {
        if (tr.inTransaction())
            tr.rollback();
    }

    // The pages this connection has fetched so far (read in a transaction of its own).
    qint64 fetches() {
        TpFIBTransaction stats;
        stats.setTRParams({QStringLiteral("read"), QStringLiteral("concurrency"), QStringLiteral("nowait")});
        stats.setDefaultDatabase(&db);
        TpFIBQuery q;
        q.setDatabase(&db);
        q.setTransaction(&stats);
        stats.startTransaction();
        q.setSQL(QStringLiteral("select i.MON$PAGE_FETCHES from MON$ATTACHMENTS a join MON$IO_STATS i on i.MON$STAT_ID = a.MON$STAT_ID "
                                "where a.MON$ATTACHMENT_ID = current_connection"));
        q.execQuery();
        const qint64 n = q.eof() ? 0 : q.field(0).value().toLongLong();
        q.close();
        stats.commit();
        return n;
    }

    TpFIBDatabase db;
    TpFIBTransaction tr;

private:
    void run(TpFIBQuery &q, const QString &sql, const QVariantMap &params) {
        begin();
        q.setDatabase(&db);
        q.setTransaction(&tr);
        q.setSQL(sql);
        for (auto it = params.begin(); it != params.end(); ++it)
            q.setParamValue(it.key(), it.value());
        q.execQuery();
    }
};

struct Account {
    QString name, password, role;
};

double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double msSince(const QElapsedTimer &t) {
    return double(t.nsecsElapsed()) / 1e6;
}

// Whether `write` (one row of another department or teacher) is refused by a row check; it is
// rolled back. Any other error goes on.
bool refused(Connection &c, const QString &sql, const QVariantMap &params) {
    bool out = false;
    try {
        if (c.exec(sql, params) != 1)
            throw std::runtime_error("the check's write found no row");
    } catch (const EFIBError &e) {
        if (!e.hasCode(kUserException))
            throw;
        out = true;
    }
    c.rollback();
    return out;
}

// The procedure body of UPDATE_LOAD2 as the database holds it, without its MAY_WRITE_UNIT
// conditions, created as UPDATE_LOAD2_PLAIN with the same rights of its own.
void createPlainRecount(Connection &admin) {
    const QList<QVariantList> params = admin.rows(QStringLiteral(
        "select trim(RDB$PARAMETER_NAME), RDB$PARAMETER_TYPE from RDB$PROCEDURE_PARAMETERS "
        "where RDB$PROCEDURE_NAME = 'UPDATE_LOAD2'"));
    if (params.size() != 1 || params[0][0].toString() != QLatin1String("Y") || params[0][1].toInt() != 0)
        throw std::runtime_error("UPDATE_LOAD2 takes other parameters than (Y integer)");
    QString body = admin.value(QStringLiteral("select RDB$PROCEDURE_SOURCE from RDB$PROCEDURES "
                                              "where RDB$PROCEDURE_NAME = 'UPDATE_LOAD2'"))
                       .toString();
    static const QRegularExpression condition(QStringLiteral("\\s+and\\s+MAY_WRITE_UNIT\\s*\\([^()]*\\)"),
                                              QRegularExpression::CaseInsensitiveOption);
    auto count = [&](const QRegularExpression &re) {
        int n = 0;
        for (auto it = re.globalMatch(body); it.hasNext(); it.next())
            ++n;
        return n;
    };
    const int calls = count(QRegularExpression(QStringLiteral("MAY_WRITE_UNIT"), QRegularExpression::CaseInsensitiveOption));
    if (calls == 0 || calls != count(condition))
        throw std::runtime_error("UPDATE_LOAD2 calls MAY_WRITE_UNIT otherwise than as \"and MAY_WRITE_UNIT(...)\"");
    body.replace(condition, QString());
    admin.exec(QStringLiteral("create or alter procedure %1 (Y integer)\nas\n%2").arg(kPlain, body));
    admin.commit();
    // The rights of the procedure's own code, as UPDATE_LOAD2 has them (MAY_WRITE_UNIT aside).
    const QList<QVariantList> own = admin.rows(QStringLiteral(
        "select trim(RDB$PRIVILEGE), trim(RDB$RELATION_NAME), RDB$OBJECT_TYPE, trim(RDB$FIELD_NAME) "
        "from RDB$USER_PRIVILEGES where RDB$USER = 'UPDATE_LOAD2' and RDB$USER_TYPE = 5"));
    admin.commit();
    for (const QVariantList &p : own) {
        const QString right = p[0].toString(), object = p[1].toString(), column = p[3].toString();
        const int type = p[2].toInt();
        if (object == QLatin1String("MAY_WRITE_UNIT"))
            continue;
        if (!plainIdentifier(object) || (!column.isEmpty() && !plainIdentifier(column)))
            throw std::runtime_error("an unexpected name in the rights of UPDATE_LOAD2");
        QString grant;
        if (right == QLatin1String("X"))
            grant = QStringLiteral("execute on %1 %2").arg(type == 15 ? QStringLiteral("function") : QStringLiteral("procedure"), object);
        else if (right == QLatin1String("G"))
            grant = QStringLiteral("usage on %1 %2").arg(type == 7 ? QStringLiteral("exception") : QStringLiteral("sequence"), object);
        else if (right == QLatin1String("S"))
            grant = QStringLiteral("select on ") + object;
        else if (right == QLatin1String("I"))
            grant = QStringLiteral("insert on ") + object;
        else if (right == QLatin1String("D"))
            grant = QStringLiteral("delete on ") + object;
        else if (right == QLatin1String("U"))
            grant = column.isEmpty() ? QStringLiteral("update on ") + object : QStringLiteral("update (%1) on %2").arg(column, object);
        else if (right == QLatin1String("R"))
            grant = column.isEmpty() ? QStringLiteral("references on ") + object
                                     : QStringLiteral("references (%1) on %2").arg(column, object);
        else
            throw std::runtime_error("an unexpected right of UPDATE_LOAD2");
        admin.exec(QStringLiteral("grant %1 to procedure %2").arg(grant, kPlain));
    }
    admin.commit();
}

void setChecks(Connection &admin, bool on) {
    for (const QString &t : kRowTriggers) {
        admin.exec(QStringLiteral("alter trigger %1 %2").arg(t, on ? QStringLiteral("active") : QStringLiteral("inactive")));
        admin.commit();
    }
}

// What the run changed, put back whatever happens: the checks on, the plain procedure and the users
// dropped, the teacher's LOGIN and the department's hours restored.
struct Restore {
    explicit Restore(Connection &c) : admin(c) {}
    Restore(const Restore &) = delete;
    Restore &operator=(const Restore &) = delete;

    Connection &admin;
    int year = 0;
    bool checksOff = false, plain = false, hoursZeroed = false, loginSet = false;
    int teacher = 0;
    QVariant login;
    QList<Account> users;

    void step(const char *what, const std::function<void()> &f) {
        try {
            f();
        } catch (const std::exception &e) {
            admin.rollback();
            std::fprintf(stderr, "bench_rights: %s: %s\n", what, e.what());
        }
    }
    ~Restore() {
        admin.rollback();
        if (checksOff)
            step("switching the row checks on again", [&] { setChecks(admin, true); });
        if (plain)
            step("dropping UPDATE_LOAD2_PLAIN", [&] {
                admin.exec(QStringLiteral("drop procedure ") + kPlain);
                admin.commit();
            });
        if (hoursZeroed)
            step("rebuilding the department's hours", [&] {
                admin.exec(QStringLiteral("execute procedure UPDATE_LOAD2(:Y)"), {{QStringLiteral("Y"), year}});
                admin.commit();
            });
        if (loginSet)
            step("restoring the teacher's LOGIN", [&] {
                admin.exec(QStringLiteral("update PERSON set LOGIN = :L where ID = :P"),
                           {{QStringLiteral("L"), login}, {QStringLiteral("P"), teacher}});
                admin.commit();
            });
        for (const Account &u : users)
            step("dropping a user of the run", [&] {
                admin.exec(QStringLiteral("revoke %1 from %2").arg(u.role, u.name));
                admin.commit();
                admin.exec(QStringLiteral("drop user ") + u.name);
                admin.commit();
            });
    }
};

struct Key {
    QVariantMap params;
};

int usage() {
    std::fprintf(stderr, "usage: bench_rights DATABASE [runs]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    BlockTerminationSignals();  // before any thread exists
    QCoreApplication app(argc, argv);
    TFIBClientShutdown dbClient;  // the database client ends in order before statics and libraries go
    if (argc < 2)
        return usage();
    const QString database = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    if (runs < 1)
        return usage();
    const benchdb::Credentials sysdba = benchdb::sysdba();
    int rc = 0;
    try {
        Connection admin(database, sysdba.user, sysdba.password);
        Restore restore(admin);
        // A run cut short may have left the checks off.
        setChecks(admin, true);
        const int year = admin.value(QStringLiteral("select ACADEMIC_YEAR() from rdb$database")).toInt();
        restore.year = year;
        const QVariantMap y{{QStringLiteral("Y"), year}};
        QElapsedTimer t;
        t.start();
        admin.exec(QStringLiteral("execute procedure UPDATE_LOAD2(:Y)"), y);
        admin.commit();
        const int loadRows = admin.value(QStringLiteral("select count(*) from LOAD where YEAR_ = :Y and H1 + H2 > 0"), y).toInt();
        std::printf("database: %s, %d students, year %d: %d load rows with hours (rebuilt in %.1f s)\n",
                    qPrintable(database), admin.value(QStringLiteral("select count(*) from STUDENT")).toInt(), year,
                    loadRows, double(t.elapsed()) / 1000);

        // The department with the most load rows of the year, and its rows as the window lists them.
        const int chair = admin.value(QStringLiteral("select first 1 CHAIR from LOAD where YEAR_ = :Y and CHAIR between 0 and 999 "
                                                     "group by CHAIR order by count(*) desc"),
                                      y)
                              .toInt();
        const QVariantMap yc{{QStringLiteral("Y"), year}, {QStringLiteral("C"), chair}};
        std::vector<Key> loadKeys;
        for (const QVariantList &r : admin.rows(QStringLiteral("select YEAR_, DIS_CODE, LESSON_FORM, AUDIENCE, S from LOAD "
                                                              "where YEAR_ = :Y and CHAIR = :C and H1 + H2 > 0"),
                                                yc))
            loadKeys.push_back({{{QStringLiteral("OLD_YEAR_"), r[0]}, {QStringLiteral("OLD_DIS_CODE"), r[1]},
                                 {QStringLiteral("OLD_LESSON_FORM"), r[2]}, {QStringLiteral("OLD_AUDIENCE"), r[3]},
                                 {QStringLiteral("OLD_S"), r[4]}}});
        const QVariant assigned = admin.value(
            QStringLiteral("select first 1 PERSON_ID from POST where UNIT_ID = :C and PERSON_ID is not null order by PERSON_ID"), yc);
        const QList<QVariantList> otherLoad = admin.rows(
            QStringLiteral("select first 1 YEAR_, DIS_CODE, LESSON_FORM, AUDIENCE, S from LOAD where YEAR_ = :Y and CHAIR is not null "
                           "and not ") + kDepartmentUnits,
            yc);
        if (loadKeys.empty() || otherLoad.isEmpty() || assigned.isNull())
            throw std::runtime_error("the database has no load of the year in two departments, or no teacher in the largest one");
        QVariantMap otherLoadKey{{QStringLiteral("OLD_YEAR_"), otherLoad[0][0]}, {QStringLiteral("OLD_DIS_CODE"), otherLoad[0][1]},
                                 {QStringLiteral("OLD_LESSON_FORM"), otherLoad[0][2]}, {QStringLiteral("OLD_AUDIENCE"), otherLoad[0][3]},
                                 {QStringLiteral("OLD_S"), otherLoad[0][4]}, {QStringLiteral("PERSON_ID"), assigned}};

        // The teacher whose sheets hold the most marks, his marks and another teacher's.
        const QList<QVariantList> top = admin.rows(QStringLiteral(
            "select first 1 s.PERSON_ID, count(*), count(distinct s.ID) from SHEET s join SM m on m.SHEET_ID = s.ID "
            "where s.PERSON_ID is not null group by s.PERSON_ID order by 2 desc, 1"));
        if (top.isEmpty())
            throw std::runtime_error("no marks sheet of the database has a teacher");
        const int teacher = top[0][0].toInt();
        std::vector<Key> marks;
        for (const QVariantList &r : admin.rows(QStringLiteral("select m.SHEET_ID, m.STUDENT_ID, m.MARK from SM m join SHEET s on s.ID = m.SHEET_ID "
                                                              "where s.PERSON_ID = :P order by m.SHEET_ID, m.STUDENT_ID"),
                                                {{QStringLiteral("P"), teacher}}))
            // The scan's marks: 3 to 5; each becomes another one.
            marks.push_back({{{QStringLiteral("OLD_SHEET_ID"), r[0]}, {QStringLiteral("OLD_STUDENT_ID"), r[1]},
                              {QStringLiteral("MARK"), r[2].isNull() || r[2].toInt() != 5 ? 5 : 4}}});
        const QList<QVariantList> otherMark = admin.rows(
            QStringLiteral("select first 1 m.SHEET_ID, m.STUDENT_ID from SM m join SHEET s on s.ID = m.SHEET_ID "
                           "where s.PERSON_ID is distinct from :P"),
            {{QStringLiteral("P"), teacher}});
        if (otherMark.isEmpty())
            throw std::runtime_error("every mark of the database is the teacher's");
        const QVariantMap otherMarkKey{{QStringLiteral("OLD_SHEET_ID"), otherMark[0][0]},
                                       {QStringLiteral("OLD_STUDENT_ID"), otherMark[0][1]}, {QStringLiteral("MARK"), 5}};
        admin.commit();

        // The users of the run.
        const QString pid = QString::number(QCoreApplication::applicationPid());
        auto account = [&](const QString &name, const QString &role) {
            Account a{name, QString::number(QRandomGenerator::system()->generate64(), 36), role};
            if (!plainIdentifier(a.name))
                throw std::runtime_error("a user name of the run is not a plain name");
            admin.exec(QStringLiteral("create or alter user %1 password '%2'").arg(a.name, a.password));
            admin.commit();
            restore.users << a;
            admin.exec(QStringLiteral("grant %1 to %2").arg(a.role, a.name));
            admin.commit();
            return a;
        };
        const Account department = account(QStringLiteral("RBK_%1_%2").arg(chair, 3, 10, QLatin1Char('0')).arg(pid), QStringLiteral("KAFEDRA"));
        const Account prep = account(QStringLiteral("RBP_") + pid, QStringLiteral("PREP"));
        const Account rector = account(QStringLiteral("RBR_") + pid, QStringLiteral("RECTOR"));
        restore.teacher = teacher;
        restore.login = admin.value(QStringLiteral("select LOGIN from PERSON where ID = :P"), {{QStringLiteral("P"), teacher}});
        admin.exec(QStringLiteral("update PERSON set LOGIN = :L where ID = :P"),
                   {{QStringLiteral("L"), prep.name}, {QStringLiteral("P"), teacher}});
        admin.commit();
        restore.loginSet = true;

        createPlainRecount(admin);
        restore.plain = true;
        for (const Account &a : {department, rector})
            admin.exec(QStringLiteral("grant execute on procedure %1 to %2").arg(kPlain, a.name));
        admin.commit();

        // The department's hours, which its recount rebuilds (the role may not write them itself).
        restore.hoursZeroed = true;
        const int departmentRows = admin.exec(QStringLiteral("update LOAD set H1 = 0, H2 = 0 where YEAR_ = :Y and ") + kDepartmentUnits
                                                  + QStringLiteral(" and (H1 <> 0 or H2 <> 0)"),
                                              yc);
        admin.commit();

        std::printf("department %d (user %s): %zu load rows of its own, %d with the units under it; "
                    "teacher %d (user %s): %zu marks on %d sheets\n",
                    chair, qPrintable(department.name), loadKeys.size(), departmentRows, teacher, qPrintable(prep.name),
                    marks.size(), top[0][2].toInt());

        // One measurement: the milliseconds of the timed work, the pages the connection fetched in
        // it, and the rows it wrote (or rebuilt).
        struct Sample {
            double ms = 0;
            qint64 fetches = 0;
            int rows = 0;
        };
        bool checksOn = true;
        auto switchChecks = [&](bool on) {
            if (on == checksOn)
                return;
            restore.checksOff = true;
            setChecks(admin, on);
            checksOn = on;
        };
        // Runs `statement` once per key through one prepared statement, in a transaction rolled back.
        auto posts = [&](Connection &c, const QString &statement, const std::vector<Key> &keys, const QVariantMap &fixed) {
            TpFIBQuery q;
            c.begin();
            q.setDatabase(&c.db);
            q.setTransaction(&c.tr);
            q.setSQL(statement);
            q.prepare();
            Sample s;
            const qint64 before = c.fetches();
            QElapsedTimer t;
            t.start();
            for (const Key &k : keys) {
                stopIfRequested();
                for (auto it = k.params.begin(); it != k.params.end(); ++it)
                    q.setParamValue(it.key(), it.value());
                for (auto it = fixed.begin(); it != fixed.end(); ++it)
                    q.setParamValue(it.key(), it.value());
                q.execQuery();
                s.rows += q.rowsAffected();
            }
            s.ms = msSince(t);
            s.fetches = c.fetches() - before;
            c.rollback();
            if (s.rows != int(keys.size()))
                throw std::runtime_error("a row of the user's was not written");
            return s;
        };
        auto recount = [&](Connection &c, bool checks, const QString &count, const QVariantMap &params) {
            Sample s;
            c.begin();
            const qint64 before = c.fetches();
            QElapsedTimer t;
            t.start();
            c.exec(QStringLiteral("execute procedure %1(:Y)").arg(checks ? QStringLiteral("UPDATE_LOAD2") : kPlain), y);
            s.ms = msSince(t);
            s.fetches = c.fetches() - before;
            s.rows = c.value(count, params).toInt();
            c.rollback();
            return s;
        };

        struct Operation {
            Operation(QString w, std::function<Sample(bool checks)> r) : what(std::move(w)), run(std::move(r)) {}
            QString what;
            std::function<Sample(bool checks)> run;
            std::vector<Sample> with, without;
        };
        std::vector<Operation> operations;
        operations.emplace_back(QStringLiteral("load: teacher set"), [&](bool checks) {
                                  Connection c(database, department.name, department.password, department.role);
                                  if (refused(c, kAssignTeacher, otherLoadKey) != checks)
                                      throw std::runtime_error("another department's load row was written against the checks' state");
                                  return posts(c, kAssignTeacher, loadKeys, {{QStringLiteral("PERSON_ID"), assigned}});
                              });
        operations.emplace_back(QStringLiteral("recount as RECTOR"), [&](bool checks) {
                                  Connection c(database, rector.name, rector.password, rector.role);
                                  // Every hour of the year to zero first, in the same transaction.
                                  c.exec(QStringLiteral("update LOAD set H1 = 0, H2 = 0 where YEAR_ = :Y and (H1 <> 0 or H2 <> 0)"), y);
                                  return recount(c, checks, QStringLiteral("select count(*) from LOAD where YEAR_ = :Y and H1 + H2 > 0"), y);
                              });
        operations.emplace_back(QStringLiteral("recount as department"), [&](bool checks) {
                                  // Its hours are zero (committed before the runs).
                                  Connection c(database, department.name, department.password, department.role);
                                  return recount(c, checks,
                                                 QStringLiteral("select count(*) from LOAD where YEAR_ = :Y and H1 + H2 > 0 and ") + kDepartmentUnits,
                                                 yc);
                              });
        operations.emplace_back(QStringLiteral("marks: set one by one"), [&](bool checks) {
                                  Connection c(database, prep.name, prep.password, prep.role);
                                  if (refused(c, kSetMark, otherMarkKey) != checks)
                                      throw std::runtime_error("another teacher's mark was written against the checks' state");
                                  // A short piece of work: five passes, each rolled back, the middle one kept.
                                  std::vector<Sample> passes;
                                  for (int k = 0; k < 5; ++k)
                                      passes.push_back(posts(c, kSetMark, marks, {}));
                                  std::sort(passes.begin(), passes.end(), [](const Sample &a, const Sample &b) { return a.ms < b.ms; });
                                  return passes[passes.size() / 2];
                              });

        // A first pass of each, not counted, then the runs; each operation with and without the
        // checks back to back, which first alternating.
        for (int r = -1; r < runs; ++r) {
            std::printf(r < 0 ? "warm-up, ms with / without the checks:" : "run %d:", r + 1);
            for (Operation &o : operations) {
                Sample both[2];
                for (const bool checks : {r % 2 == 0, r % 2 != 0}) {
                    stopIfRequested();
                    switchChecks(checks);
                    const Sample s = o.run(checks);
                    std::vector<Sample> &samples = checks ? o.with : o.without;
                    if (!samples.empty() && samples.back().rows != s.rows) {
                        std::fprintf(stderr, "%s: %d rows, %d before\n", qPrintable(o.what), s.rows, samples.back().rows);
                        rc = 1;
                    }
                    if (r >= 0)
                        samples.push_back(s);
                    both[checks ? 0 : 1] = s;
                }
                std::printf(" %s %.0f / %.0f;", qPrintable(o.what), both[0].ms, both[1].ms);
            }
            std::printf("\n");
            std::fflush(stdout);
        }
        switchChecks(true);
        restore.checksOff = false;

        std::printf("%d runs, medians; ours: the row checks in place; without: the same work with them switched off\n", runs);
        for (const Operation &o : operations) {
            if (o.with.back().rows != o.without.back().rows) {
                std::fprintf(stderr, "%s: %d rows with the checks, %d without\n", qPrintable(o.what), o.with.back().rows,
                             o.without.back().rows);
                rc = 1;
            }
            auto med = [](const std::vector<Sample> &v, auto field) {
                std::vector<double> x;
                for (const Sample &s : v)
                    x.push_back(double(s.*field));
                return median(x);
            };
            auto fastest = [](const std::vector<Sample> &v) {
                double best = v.front().ms;
                for (const Sample &s : v)
                    best = std::min(best, s.ms);
                return best;
            };
            const QByteArray what = QStringLiteral("%1, %2 rows").arg(o.what).arg(o.with.back().rows).toUtf8();
            benchdb::printRow(what.constData(), med(o.with, &Sample::ms), med(o.without, &Sample::ms), "ms", false, "without");
            // On a machine shared with other work the fastest run is the one least disturbed.
            benchdb::printRow("  fastest run", fastest(o.with), fastest(o.without), "ms", false, "without");
            // The engine's own work, which other programs on the machine do not change.
            benchdb::printRow("  page fetches", med(o.with, &Sample::fetches), med(o.without, &Sample::fetches), "", false,
                              "without");
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_rights: %s\n", e.what());
        rc = 1;
    }
    return rc;
}

// The large-data generator: the demo database at a scale for benchmarks, built through the access
// layer. It creates the database with the database tool (schema, reference data and the small demo
// institution), then adds, through prepared statements sent in blocks, study groups and students,
// payment-account entries (PAY) and marks sheets with marks (SHEET, SM).
//
//   kalmora-bigdata DATABASE [--students N] [--pays N] [--marks N] [--seed N]
//
// Defaults: 50,000 students, 2,000,000 PAY rows, 500,000 marks. DATABASE is "host:path" or
// "host/port:path" on a server (ISC_USER / ISC_PASSWORD, else the local SYSDBA password file) and
// must not exist yet. The data is drawn from a fixed seed, so every run builds the same database.
#include "benchutil.h"
#include "fib.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cstdio>
#include <deque>

namespace {

// Names drawn at random for the students. Female surnames and the patronymics are built in main by
// adding endings to these forms.
const char *const kMale[] = {"Александр", "Алексей", "Андрей", "Антон", "Артём", "Богдан", "Вадим", "Виктор",
                             "Владимир", "Георгий", "Даниил", "Денис", "Дмитрий", "Егор", "Иван", "Игорь",
                             "Илья", "Кирилл", "Максим", "Михаил", "Никита", "Олег", "Павел", "Роман",
                             "Сергей", "Степан", "Фёдор", "Юрий", "Ярослав"};
const char *const kFemale[] = {"Алина", "Анастасия", "Анна", "Арина", "Валерия", "Вера", "Виктория", "Дарья",
                               "Диана", "Евгения", "Екатерина", "Елена", "Ирина", "Ксения", "Мария", "Марина",
                               "Надежда", "Наталья", "Ольга", "Полина", "Светлана", "София", "Татьяна", "Юлия"};
const char *const kSurnames[] = {"Иванов", "Смирнов", "Кузнецов", "Попов", "Васильев", "Петров", "Соколов",
                                 "Михайлов", "Новиков", "Фёдоров", "Морозов", "Волков", "Алексеев", "Лебедев",
                                 "Семёнов", "Егоров", "Павлов", "Козлов", "Степанов", "Николаев", "Орлов",
                                 "Андреев", "Макаров", "Никитин", "Захаров", "Зайцев", "Соловьёв", "Борисов",
                                 "Яковлев", "Григорьев", "Романов", "Воробьёв", "Сергеев", "Кузьмин", "Фролов"};
const char *const kPatronymic[] = {"Александров", "Алексеев", "Андреев", "Викторов", "Владимиров", "Дмитриев",
                                   "Иванов", "Игорев", "Михайлов", "Николаев", "Олегов", "Павлов", "Петров",
                                   "Сергеев", "Юрьев"};

// Uniform pick from a fixed array. N comes from the array type, so a list can grow without a
// separate count.
template <size_t N>
QString pick(QRandomGenerator &rng, const char *const (&list)[N]) {
    return QString::fromUtf8(list[rng.bounded(int(N))]);
}

// Inserts rows into one table through an EXECUTE BLOCK with many rows per statement: the block is
// prepared once and sent with the values of `rowsPerBlock` rows as parameters.
class BlockInserter {
public:
    struct Column {
        QString name;
        // The type is used in the EXECUTE BLOCK parameter declarations, so the server converts
        // each value to it.
        QString type;  // SQL type of the parameter
    };

    // Prepares the full-size block and looks up its parameters once, so each later add only stores
    // values.
    BlockInserter(TpFIBDatabase &db, TpFIBTransaction &tr, const QString &table, QList<Column> columns, int rowsPerBlock)
        : m_db(db), m_tr(tr), m_table(table), m_columns(std::move(columns)), m_rows(rowsPerBlock) {
        m_full = prepare(m_rows);
        m_fullParams = paramsOf(*m_full, m_rows);
    }

    // Adds one row (values in column order); sends a block when it is full.
    void add(const QVariantList &values) {
        // Each values list must have one entry per column, in column order, because send indexes
        // it by column position.
        m_pending.push_back(values);
        ++m_total;
        if (int(m_pending.size()) == m_rows)
            send(*m_full, m_fullParams, m_rows);
    }

    // Does nothing when no rows are pending. A partial last block gets its own statement prepared
    // for exactly n rows; for example, 2,550 rows in blocks of 100 leave 50 rows, which are sent
    // as a 50-row block.
    void flush() {
        if (m_pending.empty())
            return;
        const int n = int(m_pending.size());
        std::unique_ptr<TpFIBQuery> tail = prepare(n);
        send(*tail, paramsOf(*tail, n), n);
    }

    qint64 total() const { return m_total; }

private:
    // For two rows of columns A and B this builds: execute block (P0_0 typeA = :P0_0, P0_1 typeB =
    // :P0_1, P1_0 ..., P1_1 ...) as begin insert into T (A,B) values (:P0_0,:P0_1); insert into T
    // (A,B) values (:P1_0,:P1_1); end.
    std::unique_ptr<TpFIBQuery> prepare(int rows) {
        QStringList decl, body;
        QStringList cols;
        for (const Column &c : m_columns)
            cols << c.name;
        for (int r = 0; r < rows; ++r) {
            QStringList vals;
            for (int k = 0; k < m_columns.size(); ++k) {
                const QString p = QStringLiteral("P%1_%2").arg(r).arg(k);
                decl << QStringLiteral("%1 %2 = :%1").arg(p, m_columns[k].type);
                vals << QLatin1Char(':') + p;
            }
            body << QStringLiteral("insert into %1 (%2) values (%3);").arg(m_table, cols.join(QLatin1Char(',')),
                                                                          vals.join(QLatin1Char(',')));
        }
        auto q = std::make_unique<TpFIBQuery>();
        q->setDatabase(&m_db);
        // The statement runs in the loader's shared transaction, so its rows commit together with
        // everything else that transaction holds.
        q->setTransaction(&m_tr);
        q->setSQL(QStringLiteral("execute block (%1) as begin %2 end").arg(decl.join(QLatin1Char(',')), body.join(QLatin1Char(' '))));
        q->prepare();
        return q;
    }

    // The parameters of a block in row order, found once per statement (their addresses stay).
    std::vector<TFIBParam *> paramsOf(TpFIBQuery &q, int rows) const {
        // The r-then-k order here must match the order send uses when it fills the values.
        std::vector<TFIBParam *> out;
        out.reserve(size_t(rows) * size_t(m_columns.size()));
        for (int r = 0; r < rows; ++r)
            for (int k = 0; k < m_columns.size(); ++k)
                out.push_back(&q.paramByName(QStringLiteral("P%1_%2").arg(r).arg(k)));
        return out;
    }

    // Called with rows equal to the number of pending rows. Both the full statement and a tail
    // statement go through here.
    void send(TpFIBQuery &q, const std::vector<TFIBParam *> &params, int rows) {
        size_t i = 0;
        for (int r = 0; r < rows; ++r)
            for (int k = 0; k < m_columns.size(); ++k)
                params[i++]->setValue(m_pending[size_t(r)][k]);
        q.execQuery();
        m_pending.clear();
        m_sinceCommit += rows;
        // The counter is kept per inserter. Every 100,000 rows it makes the rows so far durable
        // with commitRetaining, which keeps the transaction and the prepared statements open.
        if (m_sinceCommit >= 100000) {
            m_tr.commitRetaining();
            m_sinceCommit = 0;
        }
    }

    TpFIBDatabase &m_db;
    TpFIBTransaction &m_tr;
    QString m_table;
    QList<Column> m_columns;
    int m_rows;
    std::unique_ptr<TpFIBQuery> m_full;
    // These point into m_full's parameters and stay valid for as long as m_full lives.
    std::vector<TFIBParam *> m_fullParams;
    std::vector<QVariantList> m_pending;
    qint64 m_total = 0;
    int m_sinceCommit = 0;
};

// Returns the first column of every row as a trimmed string. Trimming matters for fixed-width
// values such as the blank-padded trigger names in the system tables.
QStringList column(TpFIBDatabase &db, const QString &sql) {
    TpFIBQuery q;
    q.setDatabase(&db);
    q.setSQL(sql);
    q.execQuery();
    QStringList out;
    while (!q.eof()) {
        out << q.field(0).asString().trimmed();
        q.next();
    }
    return out;
}

// Switches the change-history triggers (H$<table>) of the given tables off, and on again by
// restore() or, after a failure, when it goes.
class HistoryOff {
public:
    HistoryOff(TpFIBDatabase &db, TpFIBTransaction &load, const QStringList &tables) : m_db(db), m_load(load) {
        // Both table and trigger names are spliced into SQL text, so only plain uppercase
        // identifiers are kept; any other name is silently skipped.
        static const QRegularExpression plain(QStringLiteral("^[A-Z0-9_$]{1,31}$"));
        QStringList quoted;
        for (const QString &t : tables)
            if (plain.match(t).hasMatch())
                quoted << QLatin1Char('\'') + t + QLatin1Char('\'');
        // Only H$ triggers that are active now are taken, so a trigger that was already inactive
        // stays inactive after restore.
        const QStringList names = column(
            db, QStringLiteral("select rdb$trigger_name from rdb$triggers where rdb$trigger_name starting with 'H$' "
                               "and rdb$relation_name in (%1) and coalesce(rdb$trigger_inactive, 0) = 0")
                    .arg(quoted.join(QLatin1Char(','))));
        for (const QString &n : names)
            if (plain.match(n).hasMatch())
                m_triggers << n;
        set(false);
    }
    // Acts only if some triggers are still off, that is, when restore() was not reached. It rolls
    // back the open load transaction first. Errors are printed instead of thrown, because this can
    // run while an exception is unwinding.
    ~HistoryOff() {
        if (m_off.isEmpty())
            return;
        try {
            if (m_load.inTransaction())
                m_load.rollback();
            restore();
        } catch (const std::exception &e) {
            fprintf(stderr, "kalmora-bigdata: the change history could not be switched on again: %s\n", e.what());
        }
    }
    HistoryOff(const HistoryOff &) = delete;
    HistoryOff &operator=(const HistoryOff &) = delete;

    void restore() { set(true); }

private:
    // m_off lists the triggers actually switched off. A trigger is altered only when its state
    // differs from the wanted one, so repeated calls do nothing. If a failure stops the loop
    // midway, m_off names just the switched ones, and only those are turned back on.
    void set(bool on) {
        for (const QString &t : m_triggers) {
            if (on != m_off.contains(t))
                continue;
            m_db.execute(QStringLiteral("alter trigger %1 %2").arg(t, on ? QStringLiteral("active") : QStringLiteral("inactive")));
            if (on)
                m_off.removeAll(t);
            else
                m_off << t;
        }
    }

    TpFIBDatabase &m_db;
    TpFIBTransaction &m_load;
    QStringList m_triggers;
    QStringList m_off;
};

void usage() {
    fprintf(stderr, "usage: kalmora-bigdata DATABASE [--students N] [--pays N] [--marks N] [--seed N]\n");
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    TFIBClientShutdown dbClient;  // the database client ends in order before statics and libraries go
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        usage();
        return 2;
    }
    const QString database = args[1];
    qint64 students = 50000, pays = 2000000, marks = 500000;
    // A fixed default seed, so runs without --seed build the same data.
    quint32 seed = 20261212;
    // Options come as flag-value pairs with non-negative integer values. A missing value, a bad or
    // negative number, or an unknown flag prints the usage and exits with 2. --students is raised
    // to at least 1 because later divisions depend on it.
    for (int i = 2; i < args.size(); ++i) {
        if (i + 1 >= args.size()) {
            usage();
            return 2;
        }
        bool ok = false;
        const qint64 v = args[i + 1].toLongLong(&ok);
        if (!ok || v < 0) {
            usage();
            return 2;
        }
        if (args[i] == QLatin1String("--students"))
            students = qMax<qint64>(1, v);
        else if (args[i] == QLatin1String("--pays"))
            pays = v;
        else if (args[i] == QLatin1String("--marks"))
            marks = v;
        else if (args[i] == QLatin1String("--seed"))
            seed = quint32(v);
        else {
            usage();
            return 2;
        }
        ++i;
    }

    QElapsedTimer total;
    total.start();
    // The database tool makes the schema, the reference data and the small demo institution.
    const QString tool = QStringLiteral(KALMORA_DB_TOOL);
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        const benchdb::Credentials c = benchdb::sysdba();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ISC_USER"), c.user);
        env.insert(QStringLiteral("ISC_PASSWORD"), c.password);
        p.setProcessEnvironment(env);
        p.start(tool, {QStringLiteral("create"), database, QStringLiteral("--demo")});
        // Fails if the tool does not start, runs longer than fifteen minutes or exits non-zero.
        // Nothing has been loaded at that point.
        if (!p.waitForFinished(900000) || p.exitCode() != 0) {
            fprintf(stderr, "kalmora-bigdata: the database tool failed\n");
            return 1;
        }
    }
    printf("schema and demo institution: %.1f s\n", double(total.elapsed()) / 1000);
    // Pages are written without waiting for the disk while the rows go in (gfix -write async);
    // the database's synchronous writes are switched on again at the end.
    auto writeMode = [&](const char *mode) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        const benchdb::Credentials c = benchdb::sysdba();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ISC_USER"), c.user);
        env.insert(QStringLiteral("ISC_PASSWORD"), c.password);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("gfix"), {QStringLiteral("-write"), QLatin1String(mode), database});
        return p.waitForFinished(60000) && p.exitCode() == 0;
    };
    if (!writeMode("async"))
        fprintf(stderr, "kalmora-bigdata: gfix could not switch to asynchronous writes; loading with synchronous ones\n");

    try {
        const benchdb::Credentials c = benchdb::sysdba();
        TpFIBDatabase db;
        db.setDatabaseName(database);
        db.setConnectParams({QStringLiteral("user_name=") + c.user, QStringLiteral("password=") + c.password,
                             QStringLiteral("lc_ctype=WIN1251")});
        TpFIBTransaction tr;
        // no_auto_undo tells the server not to keep an undo log for this transaction, which saves
        // work across a load of millions of rows.
        tr.setTRParams({QStringLiteral("write"), QStringLiteral("concurrency"), QStringLiteral("nowait"),
                        QStringLiteral("no_auto_undo")});
        tr.setDefaultDatabase(&db);
        db.open();
        // The change history of the tables loaded here stays off while the rows go in: generated
        // rows, like the demo's own, are nobody's changes (with it on, every row wrote a HISTORY
        // row and a HISTORY_FIELD row per column, ten times the rows and most of the time).
        HistoryOff history(db, tr, {QStringLiteral("STUDENT_GROUP"), QStringLiteral("STUDENT"), QStringLiteral("PAY"),
                                    QStringLiteral("SHEET"), QStringLiteral("SM")});
        // One generator is drawn in a fixed order. Changing how many draws happen, or their order,
        // changes every later value for the same seed.
        QRandomGenerator rng(seed);

        // Groups: about 25 students each, shaped like the demo's groups.
        QElapsedTimer t;
        t.start();
        TpFIBQuery proto;
        proto.setDatabase(&db);
        // Each new group copies these five columns from a randomly chosen demo group.
        proto.setSQL(QStringLiteral("select SPEC, FORM, DURATION, START_YEAR, CITY from STUDENT_GROUP where SPEC is not null"));
        proto.execQuery();
        std::vector<QVariantList> shapes;
        while (!proto.eof()) {
            shapes.push_back({proto.field(0).value(), proto.field(1).value(), proto.field(2).value(),
                              proto.field(3).value(), proto.field(4).value()});
            proto.next();
        }
        proto.close();
        if (shapes.empty())
            throw EDatabaseError(QStringLiteral("the demo institution has no study groups"));
        // For example, 50,000 students give 2,000 groups, and fewer than 25 students still give
        // one group.
        const int groupCount = int(qMax<qint64>(1, students / 25));
        QStringList groups;
        {
            BlockInserter ins(db, tr, QStringLiteral("STUDENT_GROUP"),
                              {{"CODE", "varchar(10)"}, {"SPEC", "varchar(3)"}, {"FORM", "varchar(2)"},
                               {"DURATION", "varchar(2)"}, {"START_YEAR", "smallint"}, {"CITY", "varchar(2)"},
                               {"MAX_COUNT", "smallint"}},
                              50);
            for (int g = 0; g < groupCount; ++g) {
                const QVariantList &s = shapes[size_t(rng.bounded(int(shapes.size())))];
                // Codes run from Б000001, zero-padded to six digits. The same Б prefix is what the
                // later ST_COUNT update matches.
                const QString code = QStringLiteral("Б%1").arg(g + 1, 6, 10, QLatin1Char('0'));
                groups << code;
                ins.add({code, s[0], s[1], s[2], s[3], s[4], 30});
            }
            ins.flush();
        }
        // Students: keys reserved from GEN_PERSON_ID in one step.
        const qint64 lastId = db.genId(QStringLiteral("GEN_PERSON_ID"), students);
        const qint64 firstId = lastId - students + 1;
        {
            BlockInserter ins(db, tr, QStringLiteral("STUDENT"),
                              {{"ID", "integer"}, {"GROUP_CODE", "varchar(10)"}, {"F", "varchar(30)"},
                               {"I", "varchar(30)"}, {"O", "varchar(30)"}, {"BIRTHDAY", "date"},
                               {"OK$IN_01", "smallint"}, {"RECORD_BOOK", "integer"}, {"PHONE_CELL", "varchar(50)"},
                               {"INFOCHECK", "smallint"}, {"BUGET", "smallint"}},
                              100);
            for (qint64 i = 0; i < students; ++i) {
                const bool girl = rng.bounded(2) == 1;
                const QString f = pick(rng, kSurnames) + (girl ? QStringLiteral("а") : QString());
                const QString first = girl ? pick(rng, kFemale) : pick(rng, kMale);
                const QString o = pick(rng, kPatronymic) + (girl ? QStringLiteral("на") : QStringLiteral("ич"));
                const QDate born = QDate(1998, 1, 1).addDays(rng.bounded(3650));
                // Student i goes to group i % groupCount, round-robin; the marks loop relies on
                // this to find a group's students. OK$IN_01 is 2 for girls and 1 otherwise, and
                // RECORD_BOOK is 100000 + i.
                ins.add({firstId + i, groups[int(i % groupCount)], f, first, o, born, girl ? 2 : 1, int(100000 + i),
                         QStringLiteral("8-9%1-%2").arg(rng.bounded(100), 2, 10, QLatin1Char('0')).arg(rng.bounded(10000000), 7, 10, QLatin1Char('0')),
                         rng.bounded(20) == 0 ? 0 : 1, rng.bounded(3) == 0 ? 0 : 1});
            }
            ins.flush();
        }
        tr.commitRetaining();
        printf("%d groups and %lld students: %.1f s\n", groupCount, students, double(t.elapsed()) / 1000);

        // Payment account: charges (negative) and payments spread over three academic years.
        t.restart();
        {
            BlockInserter ins(db, tr, QStringLiteral("PAY"),
                              {{"STUDENT_ID", "integer"}, {"PAY_DATE", "timestamp"}, {"AMOUNT", "double precision"},
                               {"DOC", "varchar(100)"}, {"TO_DATE", "date"}, {"KIND_ID", "smallint"}},
                              100);
            // The rows are spread evenly. For example, 2,000,000 rows over 50,000 students gives
            // 40 each; 10 rows over 4 students gives perStudent 2 and extra 2, so the first two
            // students get 3.
            const qint64 perStudent = pays / students, extra = pays % students;
            const QDateTime start(QDate(2023, 9, 1), QTime(9, 0));
            for (qint64 s = 0; s < students && pays > 0; ++s) {
                const qint64 n = perStudent + (s < extra ? 1 : 0);
                // Entries are spaced over 1,095 days. The k*61 seconds plus a random 0 to 59 keep
                // moments distinct even on the same day: k=1 falls at 61 to 120 s and k=2 at 122
                // to 181 s.
                for (qint64 k = 0; k < n; ++k) {
                    // Distinct moments per student: the key is (STUDENT_ID, PAY_DATE).
                    const QDateTime when = start.addDays(k * 1095 / qMax<qint64>(1, n)).addSecs(k * 61 + rng.bounded(60));
                    // Entries k = 0, 4, 8 and so on are charges from -30,000 to -89,999 with
                    // TO_DATE six months on; the rest are payments from 1,000 to 40,999.
                    const bool charge = k % 4 == 0;
                    const double amount = charge ? -double(30000 + rng.bounded(60000)) : double(1000 + rng.bounded(40000));
                    ins.add({firstId + s, when, amount,
                             charge ? QStringLiteral("Начисление за обучение") : QStringLiteral("Платёж №%1").arg(rng.bounded(1000000)),
                             when.date().addMonths(charge ? 6 : 0), 1});
                }
            }
            ins.flush();
            printf("%lld PAY rows: %.1f s\n", ins.total(), double(t.elapsed()) / 1000);
        }
        tr.commitRetaining();

        // Marks sheets: one per group and discipline, with a mark of every student of the group.
        t.restart();
        if (marks > 0) {
            // Mark ids from 2 upward; if there are none, MARK is inserted as null.
            const QStringList markIds = column(db, QStringLiteral("select ID from DIC$MARK where ID >= 2 order by ID"));
            // Uses the disciplines of the demo's sheets, or three fixed codes when the demo has
            // none.
            QStringList disciplines = column(db, QStringLiteral("select distinct DIS_CODE from SHEET where DIS_CODE is not null"));
            if (disciplines.isEmpty())
                disciplines = {QStringLiteral("Б1.О.01"), QStringLiteral("Б1.О.02"), QStringLiteral("Б1.О.03")};
            // For example, 50,000 students in 2,000 groups gives 25 per group, so 500,000 marks
            // need 20,000 sheets. The division rounds up, so 10 marks still give 1 sheet.
            const int perGroup = int(qMax<qint64>(1, students / groupCount));
            const qint64 sheetCount = qMax<qint64>(1, (marks + perGroup - 1) / perGroup);
            // New sheet ids continue after the largest existing one, or start at 1 on an empty
            // table.
            const qint64 lastSheet = db.queryValue(QStringLiteral("select coalesce(max(ID), 0) from SHEET")).toLongLong();
            BlockInserter sheets(db, tr, QStringLiteral("SHEET"),
                                 {{"ID", "integer"}, {"YEAR_", "smallint"}, {"DIS_CODE", "varchar(30)"},
                                  {"LESSON_FORM", "integer"}, {"AUDIENCE", "varchar(50)"}, {"S", "smallint"},
                                  {"DATE_", "date"}},
                                 100);
            // Sheet k belongs to group k % groupCount and discipline k % disciplines.size(). S
            // steps through 1 to 8, moving on once per full round of groups, and dates spread over
            // 20 days.
            for (qint64 k = 0; k < sheetCount; ++k)
                sheets.add({lastSheet + 1 + k, 2026, disciplines[int(k % disciplines.size())], -1,
                            groups[int(k % groupCount)], int(1 + (k / groupCount) % 8),
                            QDate(2026, 1, 10).addDays(int(k % 20))});
            sheets.flush();
            // The sheets are committed before any mark refers to them.
            tr.commitRetaining();
            BlockInserter sm(db, tr, QStringLiteral("SM"),
                             {{"SHEET_ID", "integer"}, {"STUDENT_ID", "integer"}, {"MARK", "smallint"}, {"DATE_", "date"}},
                             100);
            qint64 made = 0;
            // The marks of sheet k go to that group's students s = g, g+groupCount, and so on,
            // with ids firstId + s. The made counter stops at exactly marks, so the last sheet may
            // be only partly filled.
            for (qint64 k = 0; k < sheetCount && made < marks; ++k) {
                const int g = int(k % groupCount);
                // Students of group g: ids firstId + g, firstId + g + groupCount, ...
                for (qint64 s = g; s < students && made < marks; s += groupCount, ++made)
                    sm.add({lastSheet + 1 + k, firstId + s, markIds.isEmpty() ? QVariant() : QVariant(markIds[rng.bounded(int(markIds.size()))].toInt()),
                            QDate(2026, 1, 10).addDays(int(k % 20))});
            }
            sm.flush();
            printf("%lld sheets and %lld marks: %.1f s\n", sheetCount, sm.total(), double(t.elapsed()) / 1000);
        }
        // Ends the load transaction; the ST_COUNT update and the trigger changes run after it.
        tr.commit();
        // Group sizes as the database keeps them.
        db.execute(QStringLiteral("update STUDENT_GROUP set ST_COUNT = 0 where CODE starting with 'Б'"));
        // Switches the history triggers back on before the counts. After this, the destructor
        // finds nothing to restore.
        history.restore();
        printf("counts: STUDENT %s, PAY %s, SM %s\n",
               qPrintable(db.queryValue(QStringLiteral("select count(*) from STUDENT")).toString()),
               qPrintable(db.queryValue(QStringLiteral("select count(*) from PAY")).toString()),
               qPrintable(db.queryValue(QStringLiteral("select count(*) from SM")).toString()));
        db.close();
    } catch (const std::exception &e) {
        fprintf(stderr, "kalmora-bigdata: %s\n", e.what());
        // By this point HistoryOff's destructor has already run during unwinding while db was
        // still open, since history was declared after db. Only the write mode is left to set
        // back.
        writeMode("sync");
        return 1;
    }
    // A failure to restore synchronous writes is only reported; the run still exits with 0.
    if (!writeMode("sync"))
        fprintf(stderr, "kalmora-bigdata: gfix could not switch synchronous writes on again\n");
    printf("built %s in %.1f s\n", qPrintable(database), double(total.elapsed()) / 1000);
    return 0;
}

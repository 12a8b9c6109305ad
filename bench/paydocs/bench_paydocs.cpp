// Importing a bank's payments register of 100,000 lines: the file read, its lines matched to the
// students, the review list shown and painted, every line posted and committed; beside isql-fb
// running a script of the same 100,000 inserts and the commit on the same database in the same run.
//
//   bench_paydocs [DATABASE] [runs] [lines]
//
// DATABASE: a database with students ("localhost:/path/big.fdb", e.g. made by kalmora-bigdata);
// without it the demo database is created in /tmp for the run and dropped afterwards.
// ISC_USER / ISC_PASSWORD, else the local SYSDBA password file. Runs: 3; lines: 100,000.
#include "../db/benchutil.h"
#include "FIBCharset.h"
#include "Plato.h"
#include "TpFIBDatabase.h"
#include "TpFIBQuery.h"
#include "TpFIBTransaction.h"
#include "messages.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Records whether a Paint event has reached the watched object; returning false lets the event
// through, so the grid still paints normally.
class PaintWatch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// Takes a copy and sorts it. For an even count it returns the upper middle value: {3,1,4,2} sorts
// to {1,2,3,4} and gives v[2] = 3.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The register's payments are stamped from this moment on, one second apart: none of them meets
// an entry of the database, and they are removed again after each run.
const QDateTime kFirst(QDate(2031, 1, 1), QTime(0, 0));

} // namespace

int main(int argc, char **argv) {
    // A QT_QPA_PLATFORM already set is kept; otherwise offscreen is used, so the dialog can be
    // shown and painted without a display.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QString db = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    // A zero, a negative or a non-numeric argument becomes 1, so every median below has at least
    // one value.
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    const int lines = argc > 3 ? std::max(1, atoi(argv[3])) : 100000;
    const benchdb::Credentials c = benchdb::sysdba();
    // Firebird's isql-fb reads ISC_USER and ISC_PASSWORD, so the baseline connects as the same
    // user as this process.
    qputenv("ISC_USER", c.user.toUtf8());
    qputenv("ISC_PASSWORD", c.password.toUtf8());
    // Any message box the dialog raises is printed to stderr and answered Ok at once, so no run
    // waits for a click.
    setMessageHook([](const TMessageInfo &i) {
        std::fprintf(stderr, "box: %s\n", qPrintable(i.text));
        return QMessageBox::Ok;
    });

    QTemporaryDir scratch(QStringLiteral("/tmp/kalmora-bench.XXXXXX"));
    // The server process opens this directory to create paydocs.fdb through the localhost: path,
    // so others get read, write and search rights too.
    QFile::setPermissions(scratch.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                              QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
    const bool own = db.isEmpty();
    if (own) {
        db = QStringLiteral("localhost:%1/paydocs.fdb").arg(scratch.path());
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(QStringLiteral(KALMORA_DB_TOOL), {QStringLiteral("create"), db, QStringLiteral("--demo")});
        // Waits up to 900000 ms, i.e. 15 minutes, for the demo database to be created.
        if (!p.waitForFinished(900000) || p.exitCode() != 0) {
            std::fprintf(stderr, "bench_paydocs: the database tool failed\n");
            return 1;
        }
    }
    TpFIBDatabase fb;
    fb.setDatabaseName(db);
    fb.setConnectParams({QStringLiteral("user_name=") + c.user, QStringLiteral("password=") + c.password,
                         QStringLiteral("lc_ctype=WIN1251")});
    TpFIBTransaction common;
    common.setDefaultDatabase(&fb);
    common.setTRParams({QStringLiteral("write"), QStringLiteral("nowait"), QStringLiteral("rec_version"),
                        QStringLiteral("read_committed")});
    fb.open();
    // Removes every payment stamped from kFirst on. It runs once here for leftovers of an
    // interrupted run, and between the dialog and isql-fb so both insert into the same table
    // contents.
    const auto cleanup = [&] {
        fb.execute(QStringLiteral("delete from PAY where PAY_DATE >= :F"), {{QStringLiteral("F"), kFirst}});
    };
    cleanup();

    // The register: the students in turn, by number and name (every tenth by name alone).
    struct Student {
        qint64 id;
        QString name;
    };
    std::vector<Student> students;
    {
        TpFIBQuery q;
        q.setDatabase(&fb);
        q.setSQL(QStringLiteral("select ID, F, I, O from STUDENT order by ID"));
        q.execQuery();
        // The three name parts are joined, then simplified and uppercased, so an empty middle part
        // collapses: "Ivanov", "Petr", "" becomes "IVANOV PETR".
        while (!q.eof()) {
            students.push_back({q.field(0).asInt64(), (q.field(1).asString() + QLatin1Char(' ') + q.field(2).asString() +
                                                       QLatin1Char(' ') + q.field(3).asString()).simplified().toUpper()});
            q.next();
        }
    }
    std::printf("database: %s, %zu students, %d entries\n", qPrintable(db), students.size(),
                fb.queryValue(QStringLiteral("select count(*) from PAY")).toInt());
    QByteArray text = "Реестр платежей\r\n";
    QByteArray script = "set names WIN1251;\n";
    // About 140 bytes per insert, to avoid regrowing the script.
    script.reserve(lines * 140);
    for (int k = 0; k < lines; ++k) {
        // Lines cycle through the students. With 3 students, line k = 4 goes to the second one.
        const Student &s = students[size_t(k) % students.size()];
        const QDateTime at = kFirst.addSecs(k);
        // Whole part 100 + (k mod 97) * 50 and two-digit kopecks k mod 100. For k = 3 this gives
        // "250,03".
        const QString amount = QStringLiteral("%1,%2").arg(100 + (k % 97) * 50).arg(k % 100, 2, 10, QLatin1Char('0'));
        const QString line = QStringLiteral("%1;%2;4417;%3;8618;%4;%5;%6;Оплата обучения")
                                 .arg(at.toString(QStringLiteral("dd-MM-yyyy")), at.toString(QStringLiteral("hh-mm-ss")))
                                 .arg(k + 1)
                                 .arg(k % 10 == 9 ? QString() : QString::number(s.id), s.name, amount);
        text += fib::stringToWin1251(line) + "\r\n";
        // isql-fb: the same entry, as the dialog posts it.
        QString doc = line.left(plato::kCommentSize);
        script += fib::stringToWin1251(QStringLiteral("insert into pay(STUDENT_ID, pay_date, amount, doc) values (%1, '%2', %3, '%4');\n")
                                           .arg(s.id)
                                           .arg(at.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))
                                           .arg(QString(amount).replace(QLatin1Char(','), QLatin1Char('.')))
                                           .arg(doc.replace(QLatin1Char('\''), QStringLiteral("''"))));
    }
    script += "commit;\n";
    const QString registerFile = scratch.filePath(QStringLiteral("ved.txt"));
    const QString scriptFile = scratch.filePath(QStringLiteral("inserts.sql"));
    // Writes the register and the script. If either file cannot be opened, the program ends with
    // 1.
    for (auto [path, bytes] : {std::pair{registerFile, &text}, std::pair{scriptFile, &script}}) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(*bytes);
    }
    std::printf("register: %d lines, %.1f MB; script: %.1f MB\n", lines, text.size() / 1e6, script.size() / 1e6);

    std::vector<double> ours, base, read, post;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        // The timed span covers building the dialog, reading and matching the register, and
        // showing the grid up to its first paint. Post is counted separately below.
        TfrmPlato d(nullptr, &fb);
        if (!d.LoadRegister(registerFile))
            return 1;
        PaintWatch watch;
        d.DBGridEh1->viewport()->installEventFilter(&watch);
        d.show();
        // Events are pumped in 5 ms slices until the grid viewport paints, or for at most 120000
        // ms.
        while (!watch.painted && t.elapsed() < 120000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        d.DBGridEh1->viewport()->removeEventFilter(&watch);
        const double shown = double(t.nsecsElapsed()) / 1e6;
        const TfrmPlato::TPostResult r = d.Post();
        const double all = double(t.nsecsElapsed()) / 1e6;
        // A run that posts nothing ends the program with 1 before any cleanup.
        if (r.posted == 0)
            return 1;
        ours.push_back(all);
        read.push_back(shown);
        post.push_back(all - shown);
        std::printf("run %d: ours %.0f ms (read, match, shown %.0f ms; post %.0f ms; %d posted)\n", i + 1, all, shown,
                    all - shown, r.posted);
        // The dialog's rows are removed first so isql-fb inserts into the same state. The second
        // cleanup clears isql-fb's rows before the next run.
        cleanup();
        const benchdb::RunResult b = benchdb::runIsql(db, scriptFile);
        // A failing isql-fb is reported, but its time is still recorded.
        if (b.exitCode != 0)
            std::fprintf(stderr, "isql-fb ended with %d\n", b.exitCode);
        base.push_back(b.seconds * 1000);
        std::printf("run %d: isql-fb %.0f ms\n", i + 1, b.seconds * 1000);
        std::fflush(stdout);
        cleanup();
    }
    std::printf("register import of %d lines (read, match, review list shown, post), median of %d: %.0f ms "
                "(read, match and shown %.0f ms, post %.0f ms)\n",
                lines, runs, median(ours), median(read), median(post));
    std::printf("baseline isql-fb running the same %d inserts and the commit, median of %d: %.0f ms\n", lines, runs,
                median(base));
    // Above 1 means the dialog path took longer than isql-fb on median.
    std::printf("ratio ours / baseline: %.2f\n", median(ours) / median(base));
    fb.close();
    // Only the demo database created by this run is dropped; a database given as an argument
    // stays.
    if (own)
        benchdb::dropDatabase(db);
    return 0;
}

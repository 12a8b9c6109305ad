// The main window's search box on the scaled benchmark database: from the last keystroke of a text
// to the first rows listed, and to every kind listed, beside isql-fb running the same statements
// (the same texts, the same values written in, every row fetched) on the same database in the same
// run; isql-fb's time to connect and end alone is measured as well and taken off, so that the
// baseline is the statements' own time.
//
//   bench_search DATABASE [runs]
//
// DATABASE: the scaled benchmark database ("localhost:/path/big.fdb", 50,000 students, made by
// kalmora-bigdata). The search's indexes are added to it first when it lacks them ("kalmora-db
// update"). ISC_USER / ISC_PASSWORD, else the local SYSDBA password file. Runs: 7.
#include "FIBAliasStore.h"
#include "Main.h"
#include "TpFIBDatabase.h"
#include "benchmodule.h"
#include "data.h"
#include "kwApplication.h"
#include "kwSearch.h"
#include "kwSearchBox.h"
#include "kwUtilsEh.h"
#include "messages.h"
#include "staffmodules.h"
#include "studentmodules.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QProcess>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace benchmodule;

namespace {

// isql-fb connected to `db` running `script` (UTF-8, every row fetched, output dropped): ms.
double isqlRun(const QString &db, const Credentials &c, const QByteArray &script) {
    QElapsedTimer t;
    t.start();
    QProcess isql;
    isql.setStandardOutputFile(QProcess::nullDevice());
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
                                           QStringLiteral("-user"), c.user, QStringLiteral("-password"), c.password, db});
    isql.write(script);
    isql.closeWriteChannel();
    isql.waitForFinished(600000);
    return double(t.nsecsElapsed()) / 1e6;
}

void typeKey(TkwSearchBox *box, QChar c) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(box, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(box, &release);
}

bool listed(TkwSearchBox *box) { return !box->Hits().isEmpty(); }

// Runs the event loop until the condition holds, without sleeping between its passes (a sleep
// would be counted as the search's time).
void spinUntil(const std::function<bool()> &done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace

int main(int argc, char **argv) {
    QTemporaryDir home(QStringLiteral("/tmp/kalmora-bench.XXXXXX"));
    const QByteArray h = home.path().toLocal8Bit();
    setenv("HOME", h.constData(), 1);
    setenv("XDG_CONFIG_HOME", (h + "/.config").constData(), 1);
    TkwApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_search DATABASE [runs]\n");
        return 2;
    }
    const QString db = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 7;
    const Credentials c = benchdb::sysdba();
    qputenv("ISC_USER", c.user.toLocal8Bit());
    qputenv("ISC_PASSWORD", c.password.toLocal8Bit());

    // The search's indexes, when the database was made before them.
    QProcess update;
    update.start(QStringLiteral(KALMORA_DB_DIR "/kalmora-db"), {QStringLiteral("update"), db});
    if (!update.waitForFinished(600000) || update.exitCode() != 0) {
        std::fprintf(stderr, "kalmora-db update failed: %s\n", update.readAllStandardError().constData());
        return 1;
    }

    InitializeUnits();
    InstallKwDBGridEhCenter();
    FIBAliasStore::save(QStringLiteral("KWBENCH"), TFIBAlias{db, {QStringLiteral("user_name=") + c.user,
                                                                  QStringLiteral("lc_ctype=WIN1251")}});
    TdmCommonData data({QStringLiteral("KWBENCH")});
    if (!data.Connected())
        return 1;
    setMessageHook([](const TMessageInfo &i) {
        std::fprintf(stderr, "box: %s\n", qPrintable(i.text));
        return QMessageBox::Ok;
    });
    RegisterStudentModules();
    RegisterStaffModules();
    TfrmMain main(&data, {QStringLiteral("/silent")});
    TkwSearchBox *box = InstallSearchBox(&main, data.pFIBDatabase1);
    main.show();
    if (!QTest::qWaitForWindowExposed(&main, 30000)) {
        std::fprintf(stderr, "the main window was not shown\n");
        return 1;
    }
    TpFIBDatabase *fb = data.pFIBDatabase1;
    std::printf("database: %s, %d students, %d staff, %d groups, %d orders, %d editions\n", qPrintable(db),
                fb->queryValue(QStringLiteral("select count(*) from STUDENT")).toInt(),
                fb->queryValue(QStringLiteral("select count(*) from PERSON")).toInt(),
                fb->queryValue(QStringLiteral("select count(*) from STUDENT_GROUP")).toInt(),
                fb->queryValue(QStringLiteral("select count(*) from ORDER_")).toInt(),
                fb->queryValue(QStringLiteral("select count(*) from BOOK")).toInt());
    const QString book = fb->queryValue(QStringLiteral("select max(RECORD_BOOK) from STUDENT")).toString();
    const QString group = fb->queryValue(QStringLiteral("select max(CODE) from STUDENT_GROUP where ST_COUNT > 0")).toString();

    // What clerks type: two letters, the beginnings of a surname and a name, a surname typed in the
    // Latin layout, a record book number, a group code.
    QStringList texts{QStringLiteral("ив"), QStringLiteral("ива пет"), QStringLiteral("bdfyjd"), QStringLiteral("смирнова ан")};
    if (!book.isEmpty())
        texts << book;
    if (!group.isEmpty())
        texts << group.toLower();
    box->SetPageSize(8);
    const QList<int> kinds = box->Engine()->VisibleKinds();
    for (const QString &text : texts) {
        // The statements of this text, as the box runs them: exact comparisons, then words.
        // The first script: the statements up to the first that finds rows.
        QByteArray script = "set list off;\nset heading off;\n";
        QByteArray firstScript = script;
        bool found = false;
        const bool code = std::any_of(text.begin(), text.end(), [](QChar ch) { return ch.isDigit(); });
        for (int exact : {1, 0})
            for (int k : kinds) {
                if (exact && !code)
                    continue;  // the box compares exactly a word with a digit only
                const kw::SearchStatement st =
                    exact ? kw::ExactStatement(k, text, box->Engine()->Restriction(k))
                          : kw::WordsStatement(k, text, 0, box->PageSize() + 1, box->Engine()->Restriction(k));
                if (st.sql.isEmpty())
                    continue;
                script += st.script().toUtf8() + ";\n";
                if (!found)
                    firstScript += st.script().toUtf8() + ";\n";
                found = found || !(exact ? box->Engine()->FindExact(k, text)
                                         : box->Engine()->FindWords(k, text, 0, box->PageSize() + 1))
                                      .isEmpty();
            }
        std::vector<double> toFirst, toAll, base, baseFirst, connect;
        for (int run = -1; run < runs; ++run) {
            // Everything but the last key typed and searched; the last key is timed.
            box->clear();
            box->setFocus();
            for (QChar ch : text.left(text.size() - 1))
                typeKey(box, ch);
            spinUntil([box] { return box->Finished(); });
            QElapsedTimer t;
            t.start();
            typeKey(box, text.back());
            spinUntil([box] { return listed(box) || box->Finished(); });
            const double f = double(t.nsecsElapsed()) / 1e6;
            spinUntil([box] { return box->Finished(); });
            const double a = double(t.nsecsElapsed()) / 1e6;
            const double conn = isqlRun(db, c, "set list off;\n");
            const double all = isqlRun(db, c, script);
            const double one = isqlRun(db, c, firstScript);
            if (run < 0)
                continue;  // the first run warms the caches
            toFirst.push_back(f);
            toAll.push_back(a);
            connect.push_back(conn);
            base.push_back(std::max(0.1, all - conn));
            baseFirst.push_back(std::max(0.1, one - conn));
        }
        std::printf("\n\"%s\": %d rows listed; isql-fb connect and end alone, median: %.0f ms\n", qPrintable(text),
                    int(box->Hits().size()), median(connect));
        std::printf("  keystroke to first rows listed, median of %d: %.1f ms; isql-fb the statements up to the first rows: %.1f ms; ratio %.2f\n",
                    runs, median(toFirst), median(baseFirst), median(toFirst) / median(baseFirst));
        std::printf("  keystroke to every kind listed, median of %d: %.1f ms; isql-fb the same %d statements: %.1f ms; ratio %.2f\n",
                    runs, median(toAll), int(script.count(";\n")) - 2, median(base), median(toAll) / median(base));
        std::fflush(stdout);
    }
    return 0;
}

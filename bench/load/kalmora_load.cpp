// The load generator: N clerks at once against the Firebird server, each a copy of the program
// as the server sees it — a connection of its own through the access layer, in a thread of its
// own, with the event listener every copy keeps (a second attachment, the events "chat",
// "login_out", "new_version" and "test"), working in an office with the statements its windows
// run and the pauses of a person between them:
//
//   registrar   opens a group, reads a student's details, edits a student, prepares a certificate;
//   cashier     finds a student, reads the balance (PAYS2), posts a payment, prepares a receipt;
//   dormitory   bills a month (FLAT_DAYS, a bill of the room);
//   teacher     scans a marks sheet: the sheet's code, then the students' codes;
//   department  opens the load, recounts it (UPDATE_LOAD2), joins rows into streams;
//   accounts    imports a bank register of 2,000 payments in one transaction;
//   everyone    logs out and in again now and then, chats, types into the main search box.
//
// Measured: p50, p95 and p99 latency and the rate of every operation; errors by kind (lock
// time-out, update conflict, deadlock, lost connection, other); the delay of a "test" event
// posted every two seconds to every listener; the server's memory and processor time per
// attachment; the oldest active transaction's lag behind the next one. At the end every payment,
// bill, chat message, mark and student edit a clerk was told is saved is looked for in the
// database: each must be there exactly once, and nothing written by the run may be there that no
// clerk was told about.
//
//   kalmora-load [DATABASE] [--clerks N[,N...]] [--seconds S] [--mix office=weight,...]
//                [--think F] [--lock-timeout S] [--register-lines N] [--common retaining|short]
//                [--seed N] [--markdown FILE]
//
// DATABASE: "host:path" (default: the test run's database named by $KALMORA_TEST_STATE). Several
// numbers of clerks are run one after another in one process, and the table gives each figure
// beside its single-clerk value (the first number). The exit status is 1 when a check failed or
// an error other than a held record reached a clerk, 0 otherwise.
#include "FIBUserMessages.h"
#include "benchutil.h"
#include "fib.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds since the given steady-clock moment, as a double, so that waits shorter than a
// millisecond still count; every latency, lock wait and check time below is measured with it.
double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// ---- options ------------------------------------------------------------------------------------

enum Office { Registrar, Cashier, Dormitory, Teacher, Department, Accounts, OfficeCount };
// In the same order as Office, so the index of a name is its office: the --mix parser turns a name
// into a weight slot by its position here.
const char *const kOfficeNames[OfficeCount] = {"registrar", "cashier", "dormitory", "teacher", "department", "accounts"};
// Mean pause between two steps of a clerk of the office, in seconds.
const double kThinkSeconds[OfficeCount] = {3.0, 2.0, 4.0, 0.8, 5.0, 20.0};

// The run's settings as parse leaves them; each run copies them into its Shared, and the clerk
// threads only read them.
struct Options {
    QString database;
    // Each number is a separate run, one after another; the first is the base that the report's
    // ratio columns divide by.
    QList<int> clerks{10};
    int seconds = 20;
    // Relative weights of the offices, in Office order; only their proportions matter, and they
    // sum to 100 by default. runOnce uses them only when there are at least as many clerks as
    // offices.
    double weights[OfficeCount] = {25, 20, 10, 20, 15, 10};
    // Multiplies every think time; 0.5 halves each mean pause, and 0 makes every pause zero.
    double think = 1.0;
    int lockTimeout = TpFIBTransaction::kDefaultLockTimeoutSeconds;
    // Mixed with each clerk's index to seed that clerk's generator, so one seed gives the same
    // choices per clerk from run to run.
    quint32 seed = 1;
    QString markdown;
    // Number of payments in one accounts import, each with a document marker of its own.
    int registerLines = 2000;
    // How a copy keeps its common transaction: "retaining", as the program does (one write
    // transaction for the session, each save committed retaining), or "short" (reads in a
    // read-only transaction, each save in a write transaction committed at once).
    bool shortWrites = false;
};

// ---- what the run reads first --------------------------------------------------------------------

struct SheetLine {
    // STUDENT_ID of an SM line of the sheet.
    int student = 0;
    // The mark as read before the run, null when the line has none; the check expects it unchanged
    // on every line no clerk saved.
    QVariant mark;
};

// A marks sheet with its SM lines in STUDENT_ID order, as readWorld's query sorts them.
struct Sheet {
    int id = 0;
    QList<SheetLine> lines;
};

// The four columns besides YEAR_ that department's stream update uses to pick one LOAD row.
struct LoadRow {
    QString dis;
    int form = 0;
    QString audience;
    int s = 0;
};

// A snapshot of existing keys that the clerks choose from at random; readWorld fills it before the
// clerks start, and they only read it while they run.
struct World {
    QStringList groups;
    QList<int> students;
    QStringList surnames;
    QList<Sheet> sheets;
    QList<QPair<int, int>> flats;  // ID, LS
    // The smallest DIC$SERVICE ID, written into every bill; 0 when none was read, and then
    // dormitory does nothing.
    int service = 0;
    // The latest YEAR_ in LOAD; 0 makes department do nothing and leaves chairs and loadRows
    // empty.
    int loadYear = 0;
    QList<int> chairs;
    QList<LoadRow> loadRows;
};

// ---- figures --------------------------------------------------------------------------------------

enum class ErrorKind { LockTimeOut, UpdateConflict, Deadlock, LockConflict, RecordGone, LostConnection, Other };
// The label that report puts in front of each error row.
const char *errorKindName(ErrorKind k) {
    switch (k) {
    case ErrorKind::LockTimeOut: return "lock time-out";
    case ErrorKind::UpdateConflict: return "update conflict";
    case ErrorKind::Deadlock: return "deadlock";
    case ErrorKind::LockConflict: return "lock conflict";
    case ErrorKind::RecordGone: return "record gone";
    case ErrorKind::LostConnection: return "lost connection";
    case ErrorKind::Other: return "other";
    }
    return "?";
}

// What one clerk thread measured; each thread fills its own, and runOnce merges them only after
// every thread has stopped, so no lock guards them.
struct Figures {
    // Every successful operation adds its duration under its name; failed ones are counted in
    // errors instead.
    std::map<QString, std::vector<double>> latency;  // per operation, ms
    std::map<ErrorKind, int> errors;
    QStringList unexpected;                            // errors a clerk should never meet
    // The longest time an operation ran before it failed with a lock conflict; main fails the run
    // when it exceeds the lock time-out by more than a second.
    double longestLockWaitMs = 0;
    // One entry per "test" event delivered to this clerk's listener: the time from the probe's
    // commit request to the delivery.
    std::vector<double> eventDelayMs;
    // Counts of deliveries of "login_out" and of every event; the first becomes the report's
    // per-listener rate per minute.
    int loginOutDeliveries = 0;
    int eventDeliveries = 0;

    // Concatenates latencies and delays and adds counts, but keeps only the larger longest wait,
    // since a maximum is what the report shows.
    void merge(const Figures &o) {
        for (const auto &[op, v] : o.latency)
            latency[op].insert(latency[op].end(), v.begin(), v.end());
        for (const auto &[k, n] : o.errors)
            errors[k] += n;
        unexpected += o.unexpected;
        longestLockWaitMs = std::max(longestLockWaitMs, o.longestLockWaitMs);
        eventDelayMs.insert(eventDelayMs.end(), o.eventDelayMs.begin(), o.eventDelayMs.end());
        loginOutDeliveries += o.loginOutDeliveries;
        eventDeliveries += o.eventDeliveries;
    }
};

// Nearest-rank percentile of a copy of the samples: with 10 values, p95 takes index ceil(9.5)−1 =
// 9, the largest, and p50 takes ceil(5)−1 = 4. An empty list gives 0.
double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    // The −1 turns the 1-based rank into an index; p=0 skips it so the index is 0 and not −1, and
    // the min keeps it inside the vector.
    const size_t i = std::min(v.size() - 1, size_t(std::ceil(p / 100.0 * double(v.size()))) - (p > 0 ? 1 : 0));
    return v[i];
}

// What each clerk was told is saved, and what it tried without being told so.
struct Acknowledged {
    QStringList pays;                 // PAY.DOC
    QStringList bills;                // FLAT_BILL.CODE
    QStringList chats;                // CHAT.MSG
    QHash<QString, QVariant> marks;   // "sheet:student" → the mark last saved
    QHash<int, QString> phones;       // student → PHONE_CELL last saved
    // Every marker a clerk tried to write, saved or not; the check uses them to tell a row written
    // though its clerk saw an error from a row no clerk of this run tried at all.
    QSet<QString> triedPays, triedBills, triedChats;
};

// ---- the probe's events ---------------------------------------------------------------------------

// The times at which the probe's "test" events were committed, in order.
struct Probes {
    // Guards posted, which the probe timer appends to in the main thread while listeners read it
    // from the clerk threads.
    std::mutex m;
    std::vector<Clock::time_point> posted;
    // Walks backward because posted is in time order: the first entry not after t is the latest
    // probe that could have caused a delivery at t. A default time point means none, and the
    // caller skips it.
    Clock::time_point latestBefore(Clock::time_point t) {
        const std::lock_guard<std::mutex> lock(m);
        for (auto it = posted.rbegin(); it != posted.rend(); ++it)
            if (*it <= t)
                return *it;
        return {};
    }
};

// ---- a clerk --------------------------------------------------------------------------------------

struct Shared {
    // A copy of the run's options; clerks read but do not change it.
    Options options;
    World world;
    QString runId;
    // Also used by the check to find every payment of this run, whatever its document.
    QString computer;  // PAY.COMPUTER of every payment the run writes
    QDateTime payBase;
    // Shared by every thread of the run, so each fetch_add yields a different millisecond offset
    // from payBase, and with it a different PAY_DATE.
    std::atomic<qint64> payCounter{0};
    // Set once by runOnce when the run's time is up; clerks test it between steps, within think
    // every 100 ms, and inside the scanning and typing loops.
    std::atomic<bool> stop{false};
    Probes probes;
    // The number of clerks in this run; a student's ID or a sheet's position modulo it gives the
    // clerk that owns it.
    int clerks = 0;
};

// One simulated copy of the program: its own database objects, created and used only on this
// thread, and its own figures and acknowledgements, which the main thread reads after wait
// returns.
class ClerkThread : public QThread {
public:
    // 7919 spreads the seeds of different runs apart, and adding the index gives each clerk of a
    // run a stream of its own.
    ClerkThread(Shared &shared, int index, int office) : m_s(shared), m_index(index), m_office(office), m_rng(shared.options.seed * 7919u + quint32(index)) {}

    // Written only from this thread, including the event callback; read by runOnce after the
    // thread ends.
    Figures figures;
    Acknowledged ack;

protected:
    void run() override;

private:
    // One operation, timed; an error is counted by kind and told as the clerk would read it.
    template <class Fn>
    bool op(const char *name, Fn &&fn);
    void think(double meanSeconds);
    void login();
    void logout();
    void step(int office);
    void registrar();
    void cashier();
    void dormitory();
    void teacher();
    void department();
    void accounts();
    void chat();
    void search();
    // Makes a value unique within the run, "L<runId>-<clerk>-<what>-<sequence>", so the check can
    // find every row the run wrote by the prefix "L<runId>-".
    QString marker(const char *what) { return QStringLiteral("L%1-%2-%3-%4").arg(m_s.runId).arg(m_index).arg(QLatin1String(what)).arg(++m_seq); }
    QDateTime nextPayDate() {
        // A time of its own for every payment of the run: PAY's key is the student and the time.
        return m_s.payBase.addMSecs(m_s.payCounter.fetch_add(1));
    }
    // A uniform draw from 0 to n−1; for n ≤ 0 it returns 0 without touching the generator, so
    // callers test for an empty list first.
    int pick(int n) { return n > 0 ? std::uniform_int_distribution<int>(0, n - 1)(m_rng) : 0; }
    // A random student ID from the snapshot, or 0 when the snapshot has none.
    int student() { return m_s.world.students.isEmpty() ? 0 : m_s.world.students[pick(int(m_s.world.students.size()))]; }
    // Used after statements run on m_tr directly, where no dataset commits for them.
    void commonCommit() {
        // The windows' datasets commit each post as auto-commit does: retaining the transaction
        // (or, with short writes, ending it).
        if (!m_tr->inTransaction())
            return;
        if (m_s.options.shortWrites)
            m_tr->commit();
        else
            m_tr->commitRetaining();
    }
    // After a dataset's auto-commit post: with short writes the write transaction ends.
    void endSave() {
        if (m_s.options.shortWrites && m_tr->inTransaction())
            m_tr->commit();
    }

    Shared &m_s;
    int m_index;
    // Otherwise the one Office this clerk works in, fixed for the run.
    int m_office;  // -1: a single clerk goes round every office
    std::mt19937 m_rng;
    int m_seq = 0;
    // Reset before a new login so each session has fresh objects; logout releases them in the
    // reverse order of their use.
    std::unique_ptr<TpFIBDatabase> m_db;
    std::unique_ptr<TpFIBTransaction> m_tr;
    std::unique_ptr<TpFIBTransaction> m_read;  // with short writes: the reading transaction
    std::unique_ptr<TSIBfibEventAlerter> m_events;
    // Position in world.sheets of the sheet being scanned, −1 until teacher first picks one; kept
    // with m_teacherLine across calls so a sheet is scanned in several steps.
    int m_teacherSheet = -1;
    int m_teacherLine = 0;
};

// Sorts a database error into the report's kinds. Only a lock-conflict error is told apart by its
// lower-cased text; a lock-conflict error whose text matches none of the three phrases counts as a
// deadlock.
ErrorKind kindOf(const EDatabaseError &e) {
    const auto *f = dynamic_cast<const EFIBError *>(&e);
    if (!f)
        return e.message().contains(QStringLiteral("нет в базе данных")) ? ErrorKind::RecordGone : ErrorKind::Other;
    if (f->kind() == TKindIBError::keLostConnect)
        return ErrorKind::LostConnection;
    if (f->kind() != TKindIBError::keLockConflict)
        return ErrorKind::Other;
    const QString text = f->message().toLower();
    if (text.contains(QLatin1String("lock time-out")))
        return ErrorKind::LockTimeOut;
    if (text.contains(QLatin1String("lock conflict")))
        return ErrorKind::LockConflict;
    if (text.contains(QLatin1String("update conflict")))
        return ErrorKind::UpdateConflict;
    return ErrorKind::Deadlock;
}

// Returns whether fn finished. A database error is counted by kind; a held record must reach the
// clerk as the message the user would see, and any other error except a missing record is recorded
// as unexpected.
template <class Fn>
bool ClerkThread::op(const char *name, Fn &&fn) {
    const Clock::time_point start = Clock::now();
    try {
        fn();
        figures.latency[QString::fromLatin1(name)].push_back(msSince(start));
        return true;
    } catch (const EDatabaseError &e) {
        const double waited = msSince(start);
        const ErrorKind kind = kindOf(e);
        ++figures.errors[kind];
        // For a held record, the whole time spent in the operation is taken as its wait on the
        // lock.
        if (const auto *f = dynamic_cast<const EFIBError *>(&e); f && f->kind() == TKindIBError::keLockConflict) {
            figures.longestLockWaitMs = std::max(figures.longestLockWaitMs, waited);
            QString text;
            // The check needs the message a clerk would read on the screen, so the error goes
            // through the same translation the program's windows use.
            if (!fib::UserMessage(*f, text) || !text.startsWith(QStringLiteral("Запись занята другим пользователем")))
                figures.unexpected << QStringLiteral("%1: a held record told as «%2»").arg(QLatin1String(name), text);
        } else if (kind != ErrorKind::RecordGone) {
            figures.unexpected << QStringLiteral("%1: %2").arg(QLatin1String(name), e.message().simplified());
        }
        // Undoes whatever the failed operation left in the common transaction so the next
        // operation starts clean; retaining mode keeps the transaction open, as the program's
        // session does.
        if (m_tr && m_tr->inTransaction()) {
            try {
                if (m_s.options.shortWrites)
                    m_tr->rollback();
                else
                    m_tr->rollbackRetaining();
            } catch (const std::exception &) {
            }
        }
        return false;
    } catch (const std::exception &e) {
        ++figures.errors[ErrorKind::Other];
        figures.unexpected << QStringLiteral("%1: %2").arg(QLatin1String(name), QString::fromUtf8(e.what()));
        return false;
    }
}

// Waits without blocking the thread's Qt event loop. Example: the cashier's mean 2 s at --think 1
// gives an exponential draw capped at 6 s; at --think 0 the cap is 0 and the pause ends at once.
void ClerkThread::think(double meanSeconds) {
    // A person's pause, exponentially drawn and at most three times its mean; the copy's event
    // loop runs meanwhile, as the program's does between the clerk's actions.
    const double mean = meanSeconds * m_s.options.think;
    // The floor of 0.001 s keeps the rate finite when the mean is zero.
    double s = std::exponential_distribution<double>(1.0 / std::max(mean, 0.001))(m_rng);
    s = std::min(s, 3 * mean);
    QEventLoop loop;
    QTimer::singleShot(int(s * 1000), &loop, &QEventLoop::quit);
    // The run's stop flag is checked every 100 ms, so a long pause ends soon after the run is over
    // instead of delaying shutdown.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [this, &loop] {
        if (m_s.stop.load())
            loop.quit();
    });
    poll.start(100);
    loop.exec();
}

// Connects as the program does. In retaining mode one write transaction serves both reads and
// writes; in short mode reads use a read-only, read-committed, no-wait transaction and writes go
// through m_tr as the update transaction.
void ClerkThread::login() {
    const benchdb::Credentials c = benchdb::sysdba();
    m_db = std::make_unique<TpFIBDatabase>();
    m_db->setDatabaseName(m_s.options.database);
    m_db->setConnectParams({QStringLiteral("user_name=") + c.user, QStringLiteral("password=") + c.password,
                            QStringLiteral("lc_ctype=WIN1251")});
    m_tr = std::make_unique<TpFIBTransaction>();
    m_tr->setTRParams(TpFIBTransaction::WriteParams());
    m_tr->setDefaultDatabase(m_db.get());
    m_db->setDefaultTransaction(m_tr.get());
    if (m_s.options.shortWrites) {
        m_read = std::make_unique<TpFIBTransaction>();
        m_read->setTRParams({QStringLiteral("read"), QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                             QStringLiteral("nowait")});
        m_read->setDefaultDatabase(m_db.get());
        m_db->setDefaultTransaction(m_read.get());
        m_db->setDefaultUpdateTransaction(m_tr.get());
    }
    // The listener is bound to this clerk's database object and the four events every copy waits
    // for.
    m_events = std::make_unique<TSIBfibEventAlerter>();
    m_events->setDatabase(m_db.get());
    m_events->setEvents({QStringLiteral("chat"), QStringLiteral("login_out"), QStringLiteral("new_version"),
                         QStringLiteral("test")});
    // Runs on this clerk's thread, so it writes this clerk's own figures without a lock.
    m_events->OnEventAlert = [this](TSIBfibEventAlerter &, const QString &name, int count) {
        figures.eventDeliveries += 1;
        if (name == QLatin1String("login_out")) {
            figures.loginOutDeliveries += 1;
        } else if (name == QLatin1String("test")) {
            const Clock::time_point now = Clock::now();
            // The delay is counted from the latest probe commit at or before now; a delivery with
            // no probe before it is not counted.
            const Clock::time_point posted = m_s.probes.latestBefore(now);
            if (posted != Clock::time_point())
                figures.eventDelayMs.push_back(std::chrono::duration<double, std::milli>(now - posted).count());
        }
        Q_UNUSED(count);
    };
    // Counted as an operation, so a failed connect is timed and classed like any other error, and
    // run sees the database still closed.
    op("login", [&] {
        m_db->open();
        // In retaining mode the common transaction is started once here and kept for the whole
        // session; in short mode it starts with the first save.
        if (!m_s.options.shortWrites)
            m_tr->startTransaction();
        // What the program reads at start: the role's windows and the user's name.
        TpFIBDataSet roles;
        roles.setDatabase(m_db.get());
        roles.setSelectSQL(QStringLiteral("select * from role_interface\nwhere role_name=current_role\nor role_name=current_user"));
        roles.open();
        roles.fetchAll();
        m_db->queryValue(QStringLiteral("select current_user from rdb$database"));
    });
}

// Does nothing when never logged in. The listener is dropped inside the operation before the
// connection closes, and again after it in case the close threw first.
void ClerkThread::logout() {
    if (!m_db)
        return;
    op("logout", [&] {
        m_events.reset();
        m_db->close();
    });
    // Everything is released even after a failed close, so the next login starts from fresh
    // objects.
    m_events.reset();
    m_read.reset();
    m_tr.reset();
    m_db.reset();
}

// The clerk's day until the stop flag: one office step, a random extra, then a think pause. A lost
// connection is reopened before the next step, with a one-second pause when that also fails.
void ClerkThread::run() {
    login();
    int steps = 0;
    while (!m_s.stop.load()) {
        if (!m_db || !m_db->connected()) {
            login();
            if (!m_db->connected()) {
                think(1.0);
                continue;
            }
        }
        // A single clerk with no office of its own takes the offices in turn: registrar, cashier,
        // dormitory and so on.
        const int office = m_office >= 0 ? m_office : steps % OfficeCount;
        step(office);
        ++steps;
        // Everyone now and then: a keystroke search, the chat, logging out and in again.
        const int r = pick(100);
        if (r < 25)
            search();
        else if (r < 33)
            chat();
        else if (r < 36 && !m_s.stop.load()) {
            logout();
            login();
        }
        think(kThinkSeconds[office]);
    }
    logout();
}

void ClerkThread::step(int office) {
    switch (office) {
    case Registrar: registrar(); break;
    case Cashier: cashier(); break;
    case Dormitory: dormitory(); break;
    case Teacher: teacher(); break;
    case Department: department(); break;
    case Accounts: accounts(); break;
    default: break;
    }
}

// The student window: a group's students, a student's card, an edit, a certificate's data.
void ClerkThread::registrar() {
    // Four operations in a row: a group list, one student's card with payments, sometimes an edit
    // of the phone, then the certificate query.
    const World &w = m_s.world;
    if (w.groups.isEmpty())
        return;
    const QString group = w.groups[pick(int(w.groups.size()))];
    QList<int> ids;
    op("registrar.open_group", [&] {
        TpFIBDataSet ds;
        ds.setDatabase(m_db.get());
        ds.setSelectSQL(QStringLiteral("select s.ID, s.F, s.I, s.O, s.BIRTHDAY, s.GROUP_CODE, s.PHONE_CELL, s.INFOCHECK "
                                       "from STUDENT s where s.GROUP_CODE = :G order by s.F, s.I"));
        ds.setParamValue(QStringLiteral("G"), group);
        ds.open();
        ds.fetchAll();
        const int idCol = ds.fieldByName(QStringLiteral("ID")).index();
        for (int r = 0; r < ds.recordCount(); ++r)
            ids << ds.value(r, idCol).toInt();
    });
    // An empty or failed group list leaves nothing to open, so the step ends.
    if (ids.isEmpty())
        return;
    const int id = ids[pick(int(ids.size()))];
    op("registrar.details", [&] {
        TpFIBDataSet ds;
        ds.setDatabase(m_db.get());
        ds.setSelectSQL(QStringLiteral("select * from STUDENT where ID = :ID"));
        ds.setParamValue(QStringLiteral("ID"), id);
        ds.open();
        TpFIBDataSet pays;
        pays.setDatabase(m_db.get());
        pays.setSelectSQL(QStringLiteral("select * from PAY where STUDENT_ID = :ID order by PAY_DATE desc"));
        pays.setParamValue(QStringLiteral("ID"), id);
        pays.open();
        pays.fetchAll();
    });
    think(kThinkSeconds[Registrar] / 2);
    // An edit of a student of this clerk's own share, so that the last value saved is known.
    const int mine = ids[pick(int(ids.size()))];
    // Only students whose ID modulo the clerk count equals this clerk's index are edited, so no
    // two clerks write one student and the last phone saved is known. Example: with 4 clerks,
    // clerk 1 edits IDs 1, 5, 9 and so on.
    if (mine % m_s.clerks == m_index) {
        // Keeps the last 50 characters of the marker, so the changing sequence number at its end
        // stays in the value.
        const QString phone = marker("tel").right(50);
        const bool saved = op("registrar.edit", [&] {
            TpFIBDataSet ds;
            ds.setDatabase(m_db.get());
            ds.setSelectSQL(QStringLiteral("select ID, PHONE_CELL from STUDENT where ID = :ID"));
            ds.setParamValue(QStringLiteral("ID"), mine);
            ds.autoUpdateOptions().UpdateTableName = QStringLiteral("STUDENT");
            ds.autoUpdateOptions().KeyFields = QStringLiteral("ID");
            // The dataset commits its own post, as the program's windows do; endSave then ends the
            // write transaction in short mode.
            ds.setAutoCommit(true);
            ds.open();
            ds.edit();
            ds.fieldByName(QStringLiteral("PHONE_CELL")).setValue(phone);
            ds.post();
            endSave();
        });
        // Only a save that ended without an error is remembered, and a later one for the same
        // student replaces it.
        if (saved)
            ack.phones[mine] = phone;
    }
    op("registrar.certificate", [&] {
        TpFIBQuery q;
        q.setDatabase(m_db.get());
        q.setSQL(QStringLiteral("select s.F, s.I, s.O, s.BIRTHDAY, g.CODE, g.START_YEAR, g.FORM, sp.SPEC_NAME, sp.QUALIFICATION "
                                "from STUDENT s join STUDENT_GROUP g on g.CODE = s.GROUP_CODE "
                                "left join DIC$SPEC sp on sp.SHORT_NAME = g.SPEC where s.ID = :ID"));
        q.setParamValue(QStringLiteral("ID"), id);
        q.execQuery();
        q.close();
    });
}

// The cashier's window: a student found, the balance, a payment, the receipt's data.
void ClerkThread::cashier() {
    // Find a student by the first four letters of a known surname, read the balance, post a
    // payment on m_tr, then read the receipt's data.
    const World &w = m_s.world;
    if (w.surnames.isEmpty())
        return;
    const QString prefix = w.surnames[pick(int(w.surnames.size()))].left(4).toUpper();
    int id = 0;
    op("cashier.find", [&] {
        TpFIBQuery q;
        q.setDatabase(m_db.get());
        // replace folds one Cyrillic letter into another before matching, so both spellings of a
        // surname start the same.
        q.setSQL(QStringLiteral("select first 20 ID, F, I, O, GROUP_CODE from STUDENT "
                                "where replace(upper(F), 'Ё', 'Е') starting with :P order by F, I"));
        q.setParamValue(QStringLiteral("P"), prefix);
        q.execQuery();
        QList<int> found;
        while (!q.eof()) {
            found << q.value(QStringLiteral("ID")).toInt();
            q.next();
        }
        q.close();
        if (!found.isEmpty())
            id = found[pick(int(found.size()))];
    });
    // A failed or empty search still gives the payment a student, taken at random; when the
    // snapshot has no students that is 0.
    if (id == 0)
        id = student();
    op("cashier.balance", [&] {
        m_db->queryValue(QStringLiteral("select BALANS from PAYS2(:S, current_date)"), {{QStringLiteral("S"), id}});
    });
    think(kThinkSeconds[Cashier] / 2);
    const QString doc = marker("pay");
    // Recorded as tried before the insert, so a payment that reaches the database although the
    // clerk saw an error counts as unacknowledged, not as unknown.
    ack.triedPays << doc;
    const bool saved = op("cashier.post", [&] {
        TpFIBQuery q;
        q.setDatabase(m_db.get());
        q.setTransaction(m_tr.get());
        q.setSQL(QStringLiteral("insert into PAY (STUDENT_ID, PAY_DATE, AMOUNT, DOC, COMPUTER, KIND_ID) "
                                "values (:S, :D, :A, :DOC, :C, 1)"));
        q.setParamValue(QStringLiteral("S"), id);
        q.setParamValue(QStringLiteral("D"), nextPayDate());
        // Amount from 1000 to 50999.
        q.setParamValue(QStringLiteral("A"), 1000 + pick(50000));
        q.setParamValue(QStringLiteral("DOC"), doc);
        q.setParamValue(QStringLiteral("C"), m_s.computer);
        q.execQuery();
        commonCommit();
    });
    if (saved)
        ack.pays << doc;
    op("cashier.receipt", [&] {
        TpFIBDataSet ds;
        ds.setDatabase(m_db.get());
        ds.setSelectSQL(QStringLiteral("select first 10 PAY_DATE, AMOUNT, DOC from PAY where STUDENT_ID = :S "
                                       "order by PAY_DATE desc"));
        ds.setParamValue(QStringLiteral("S"), id);
        ds.open();
        ds.fetchAll();
        m_db->queryValue(QStringLiteral("select BALANS from PAYS2(:S, current_date)"), {{QStringLiteral("S"), id}});
    });
}

// The dormitory: the days the tenants of a room lived in a month, and the room's bill.
void ClerkThread::dormitory() {
    // One of the room's months up to eleven back: the tenants' days from FLAT_DAYS, then a new
    // bill inserted through the dataset of the room's bills.
    const World &w = m_s.world;
    if (w.flats.isEmpty() || w.service == 0)
        return;
    const auto [flat, ls] = w.flats[pick(int(w.flats.size()))];
    // pick(12) gives 0–11, so the bill's month is this one or one of the eleven before it.
    const QDate month = QDate::currentDate().addMonths(-pick(12));
    op("dormitory.days", [&] {
        TpFIBDataSet ds;
        ds.setDatabase(m_db.get());
        ds.setSelectSQL(QStringLiteral("select * from FLAT_DAYS(:F, :Y, :M)"));
        ds.setParamValue(QStringLiteral("F"), flat);
        ds.setParamValue(QStringLiteral("Y"), month.year());
        ds.setParamValue(QStringLiteral("M"), month.month());
        ds.open();
        ds.fetchAll();
    });
    const QString code = marker("bill");
    // Recorded as tried before the save, for the same reason as the cashier's payments.
    ack.triedBills << code;
    const bool saved = op("dormitory.bill", [&] {
        TpFIBDataSet ds;
        ds.setDatabase(m_db.get());
        ds.setSelectSQL(QStringLiteral("select CODE, Y, M, LS, S, ST from FLAT_BILL where LS = :LS order by Y desc, M desc"));
        ds.setParamValue(QStringLiteral("LS"), ls);
        ds.autoUpdateOptions().UpdateTableName = QStringLiteral("FLAT_BILL");
        ds.autoUpdateOptions().KeyFields = QStringLiteral("CODE");
        ds.setAutoCommit(true);
        ds.open();
        ds.insert();
        ds.fieldByName(QStringLiteral("CODE")).setValue(code);
        ds.fieldByName(QStringLiteral("Y")).setValue(month.year());
        ds.fieldByName(QStringLiteral("M")).setValue(month.month());
        ds.fieldByName(QStringLiteral("LS")).setValue(ls);
        // Bill amount from 500 to 3499.
        ds.fieldByName(QStringLiteral("S")).setValue(500 + pick(3000));
        ds.fieldByName(QStringLiteral("ST")).setValue(w.service);
        ds.post();
        endSave();
    });
    if (saved)
        ack.bills << code;
}

// A teacher at the scanner: a sheet's code opens its marks, each student's code sets a mark (3 at
// the first scan, one more at each further one up to 5). Every teacher has sheets of its own.
void ClerkThread::teacher() {
    // Up to five lines of one sheet per call; the sheet and the position in it carry over to the
    // next call, and a new sheet is picked once the last line is done.
    const World &w = m_s.world;
    QList<int> mine;
    // Sheet positions modulo the clerk count give each clerk its own sheets, so no mark is written
    // by two clerks and the last mark saved is known.
    for (int i = 0; i < w.sheets.size(); ++i)
        if (i % m_s.clerks == m_index)
            mine << i;
    if (mine.isEmpty())
        return;
    if (m_teacherSheet < 0 || m_teacherLine >= w.sheets[m_teacherSheet].lines.size()) {
        m_teacherSheet = mine[pick(int(mine.size()))];
        m_teacherLine = 0;
    }
    const Sheet &sheet = w.sheets[m_teacherSheet];
    // Kept on the heap and outside the operations, since the opened dataset is used by every scan
    // below.
    auto ds = std::make_unique<TpFIBDataSet>();
    const bool opened = op("teacher.scan_sheet", [&] {
        m_db->queryValue(QStringLiteral("select audience from sheet where id=:ID"), {{QStringLiteral("ID"), sheet.id}});
        ds->setDatabase(m_db.get());
        ds->setSelectSQL(QStringLiteral("select SHEET_ID, STUDENT_ID, MARK, DATE_ from SM where SHEET_ID = :ID"));
        ds->setParamValue(QStringLiteral("ID"), sheet.id);
        ds->autoUpdateOptions().UpdateTableName = QStringLiteral("SM");
        ds->autoUpdateOptions().KeyFields = QStringLiteral("SHEET_ID;STUDENT_ID");
        ds->autoUpdateOptions().UpdateOnlyModifiedFields = true;
        ds->setAutoCommit(true);
        ds->open();
        ds->fetchAll();
    });
    if (!opened)
        return;
    // A few students' codes, each a moment after the other.
    for (int n = 0; n < 5 && m_teacherLine < sheet.lines.size() && !m_s.stop.load(); ++n, ++m_teacherLine) {
        const int studentId = sheet.lines[m_teacherLine].student;
        const QString key = QStringLiteral("%1:%2").arg(sheet.id).arg(studentId);
        QVariant newMark;
        const bool saved = op("teacher.scan_student", [&] {
            if (!ds->locate(QStringLiteral("STUDENT_ID"), studentId))
                throw EDatabaseError(QStringLiteral("строки студента нет в ведомости"));
            const QVariant old = ds->fieldValue(QStringLiteral("MARK"));
            // A missing mark or one below 3 becomes 3, then each scan adds one up to 5: 3 gives 4,
            // 4 gives 5, and 5 stays 5.
            const int mark = old.isNull() || old.toInt() < 3 ? 3 : std::min(5, old.toInt() + 1);
            newMark = mark;
            ds->edit();
            ds->fieldByName(QStringLiteral("MARK")).setValue(mark);
            ds->fieldByName(QStringLiteral("DATE_")).setValue(QDate::currentDate());
            ds->post();
            endSave();
        });
        if (saved)
            ack.marks[key] = newMark;
        else if (ds->state() != TpFIBDataSet::State::Browse)
            ds->cancel();
        // The pause between two students' codes, scaled by --think like every other pause.
        think(0.3);
    }
}

// A department: its load of the year, the recount from the plans, rows joined into a stream.
void ClerkThread::department() {
    // Opens one chair's load; one step in four also recounts the whole year with UPDATE_LOAD2;
    // then one known load row gets a new TAG.
    const World &w = m_s.world;
    if (w.loadYear == 0 || w.chairs.isEmpty())
        return;
    const int chair = w.chairs[pick(int(w.chairs.size()))];
    op("department.open_load", [&] {
        TpFIBDataSet ds;
        ds.setDatabase(m_db.get());
        ds.setSelectSQL(QStringLiteral("select l.*, d.NAME from LOAD l left join DISCIPLINE d on d.CODE = l.DIS_CODE "
                                       "where l.YEAR_ = :Y and l.CHAIR = :C order by l.DIS_CODE, l.LESSON_FORM"));
        ds.setParamValue(QStringLiteral("Y"), w.loadYear);
        ds.setParamValue(QStringLiteral("C"), chair);
        ds.open();
        ds.fetchAll();
    });
    if (pick(4) == 0) {
        op("department.recount", [&] {
            // Both writes run in a transaction of their own, separate from the clerk's common
            // transaction; the recount is retried on conflict, as the TRetry value asks.
            TpFIBTransaction::RunOwn(m_db.get(), [&](TpFIBTransaction &own) {
                TpFIBQuery q;
                q.setDatabase(m_db.get());
                q.setTransaction(&own);
                q.setSQL(QStringLiteral("execute procedure UPDATE_LOAD2(:Y)"));
                q.setParamValue(QStringLiteral("Y"), w.loadYear);
                q.execQuery();
            }, TpFIBTransaction::TRetry::OnConflict);
        });
    }
    if (w.loadRows.isEmpty())
        return;
    const LoadRow &row = w.loadRows[pick(int(w.loadRows.size()))];
    op("department.stream", [&] {
        TpFIBTransaction::RunOwn(m_db.get(), [&](TpFIBTransaction &own) {
            TpFIBQuery q;
            q.setDatabase(m_db.get());
            q.setTransaction(&own);
            q.setSQL(QStringLiteral("update LOAD set TAG = :T where YEAR_ = :Y and DIS_CODE = :D and LESSON_FORM = :F "
                                    "and AUDIENCE = :A and S = :S"));
            // TAG from 1 to 300.
            q.setParamValue(QStringLiteral("T"), 1 + pick(300));
            q.setParamValue(QStringLiteral("Y"), w.loadYear);
            q.setParamValue(QStringLiteral("D"), row.dis);
            q.setParamValue(QStringLiteral("F"), row.form);
            q.setParamValue(QStringLiteral("A"), row.audience);
            q.setParamValue(QStringLiteral("S"), row.s);
            q.execQuery();
        });
    });
}

// The accounts office: a bank register of payments, written whole in one transaction or not at
// all; each line is first looked for among the payments already entered.
void ClerkThread::accounts() {
    // Every payment of the register goes into one transaction of its own, so either all of them
    // are committed or, after a rollback, none.
    const int lines = m_s.options.registerLines;
    QStringList docs;
    for (int i = 0; i < lines; ++i)
        docs << marker("reg");
    // All the register's documents are tried before any is written, so those of a failed import
    // are told apart from rows no clerk tried.
    for (const QString &d : docs)
        ack.triedPays << d;
    const bool saved = op("accounts.import", [&] {
        TpFIBTransaction tr;
        tr.setDefaultDatabase(m_db.get());
        tr.setTRParams(TpFIBTransaction::WriteParams());
        TpFIBQuery existing, insert;
        for (TpFIBQuery *q : {&existing, &insert}) {
            q->setDatabase(m_db.get());
            q->setTransaction(&tr);
        }
        existing.setSQL(QStringLiteral("select count(*) from PAY where STUDENT_ID = :S and PAY_DATE = :D"));
        insert.setSQL(QStringLiteral("insert into PAY (STUDENT_ID, PAY_DATE, AMOUNT, DOC, COMPUTER, KIND_ID) "
                                     "values (:S, :D, :A, :DOC, :C, 1)"));
        tr.startTransaction();
        try {
            for (const QString &doc : docs) {
                const int s = student();
                const QDateTime d = nextPayDate();
                existing.setParamValue(QStringLiteral("S"), s);
                existing.setParamValue(QStringLiteral("D"), d);
                existing.execQuery();
                // A line whose student and time already have a payment is skipped, as the import
                // does for lines entered before.
                const bool there = existing.field(0).value().toInt() > 0;
                existing.close();
                if (there)
                    continue;
                insert.setParamValue(QStringLiteral("S"), s);
                insert.setParamValue(QStringLiteral("D"), d);
                insert.setParamValue(QStringLiteral("A"), 500 + pick(40000));
                insert.setParamValue(QStringLiteral("DOC"), doc);
                insert.setParamValue(QStringLiteral("C"), m_s.computer);
                insert.execQuery();
            }
            tr.commit();
        } catch (...) {
            if (tr.inTransaction())
                tr.rollback();
            throw;
        }
    });
    // Only a committed import acknowledges the register, and then every one of its documents at
    // once.
    if (saved)
        ack.pays += docs;
}

// Posts a marked message on the common transaction, as the program's chat does, then reads the
// latest inbox and the user list.
void ClerkThread::chat() {
    const QString msg = marker("chat");
    ack.triedChats << msg;
    const bool saved = op("chat.send", [&] {
        TpFIBQuery q;
        q.setDatabase(m_db.get());
        q.setTransaction(m_tr.get());
        q.setSQL(QStringLiteral("insert into chat(msg) values (:MSG)"));
        q.setParamValue(QStringLiteral("MSG"), msg);
        q.execQuery();
        commonCommit();
    });
    if (saved)
        ack.chats << msg;
    op("chat.read", [&] {
        TpFIBDataSet ds;
        ds.setDatabase(m_db.get());
        ds.setSelectSQL(QStringLiteral("select first 200 * from chat_inbox order by stamp desc"));
        ds.open();
        ds.fetchAll();
        TpFIBDataSet users;
        users.setDatabase(m_db.get());
        users.setSelectSQL(QStringLiteral("select user_name from userlist"));
        users.open();
        users.fetchAll();
    });
}

// The main window's search box: one query a keystroke, over the beginnings of the names.
void ClerkThread::search() {
    // Types the first two to five letters of a known surname, one query for each prefix, matching
    // family, first or middle name.
    const World &w = m_s.world;
    if (w.surnames.isEmpty())
        return;
    const QString word = w.surnames[pick(int(w.surnames.size()))].toUpper();
    for (int n = 2; n <= std::min<int>(5, int(word.size())) && !m_s.stop.load(); ++n) {
        const QString prefix = word.left(n);
        op("search.keystroke", [&] {
            TpFIBQuery q;
            q.setDatabase(m_db.get());
            q.setSQL(QStringLiteral("select first 30 ID, F, I, O, GROUP_CODE from STUDENT "
                                    "where replace(upper(F), 'Ё', 'Е') starting with :P "
                                    "or replace(upper(I), 'Ё', 'Е') starting with :P "
                                    "or replace(upper(O), 'Ё', 'Е') starting with :P"));
            q.setParamValue(QStringLiteral("P"), prefix);
            q.execQuery();
            while (!q.eof())
                q.next();
            q.close();
        });
        // The thread sleeps between keys without running its event loop.
        QThread::msleep(120);  // the next key
    }
}

// ---- the run ------------------------------------------------------------------------------------

struct Connection {
    // The main thread's connection for reading the snapshot, posting probes, reading monitoring
    // tables and checking writes.
    TpFIBDatabase db;
    TpFIBTransaction tr;
    explicit Connection(const QString &database) {
        const benchdb::Credentials c = benchdb::sysdba();
        db.setDatabaseName(database);
        db.setConnectParams({QStringLiteral("user_name=") + c.user, QStringLiteral("password=") + c.password,
                             QStringLiteral("lc_ctype=WIN1251")});
        // Read-only, read-committed and no-wait, so it sees what the clerks have committed and
        // never waits on their locks.
        tr.setTRParams({QStringLiteral("read"), QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                        QStringLiteral("nowait")});
        tr.setDefaultDatabase(&db);
        db.setDefaultTransaction(&tr);
        db.open();
    }
    // Runs one query and returns all its rows as value lists, one value per column in select
    // order.
    QList<QVariantList> rows(const QString &sql, const QVariantMap &params = {}) {
        TpFIBQuery q;
        q.setDatabase(&db);
        q.setSQL(sql);
        for (auto it = params.begin(); it != params.end(); ++it)
            q.setParamValue(it.key(), it.value());
        q.execQuery();
        QList<QVariantList> out;
        while (!q.eof()) {
            QVariantList r;
            for (int i = 0; i < q.fieldCount(); ++i)
                r << q.field(i).value();
            out << r;
            q.next();
        }
        q.close();
        // Commits after every query, so the monitor's read transaction does not stay open between
        // calls.
        if (tr.inTransaction())
            tr.commit();
        return out;
    }
};

// Reads the keys the clerks use: groups that have students, students with their surnames, the
// marks of the latest sheets, rooms, a service, and the latest year of load.
World readWorld(Connection &c) {
    World w;
    for (const QVariantList &r : c.rows(QStringLiteral("select first 2000 g.CODE from STUDENT_GROUP g "
                                                       "where exists (select 1 from STUDENT s where s.GROUP_CODE = g.CODE)")))
        w.groups << r[0].toString();
    for (const QVariantList &r : c.rows(QStringLiteral("select first 20000 ID, F from STUDENT where F is not null"))) {
        w.students << r[0].toInt();
        // Surnames of the first 2000 students only; they are the source of search prefixes.
        if (w.surnames.size() < 2000)
            w.surnames << r[1].toString();
    }
    // Maps a sheet's ID to its position in w.sheets, so each SM row is appended to its sheet's
    // lines.
    QHash<int, int> sheetIndex;
    for (const QVariantList &r :
         c.rows(QStringLiteral("select m.SHEET_ID, m.STUDENT_ID, m.MARK from (select first 600 ID from SHEET order by ID desc) s "
                               "join SM m on m.SHEET_ID = s.ID order by m.SHEET_ID, m.STUDENT_ID"))) {
        const int id = r[0].toInt();
        if (!sheetIndex.contains(id)) {
            sheetIndex.insert(id, int(w.sheets.size()));
            w.sheets.append(Sheet{id, {}});
        }
        w.sheets[sheetIndex.value(id)].lines.append(SheetLine{r[1].toInt(), r[2]});
    }
    for (const QVariantList &r : c.rows(QStringLiteral("select first 500 ID, LS from FLAT where LS is not null")))
        w.flats.append({r[0].toInt(), r[1].toInt()});
    const QList<QVariantList> service = c.rows(QStringLiteral("select min(ID) from DIC$SERVICE"));
    // min(ID) yields one row even on an empty table, its value null; null converts to 0, which
    // dormitory treats as no service.
    w.service = service.isEmpty() ? 0 : service[0][0].toInt();
    const QList<QVariantList> year = c.rows(QStringLiteral("select max(YEAR_) from LOAD"));
    w.loadYear = year.isEmpty() ? 0 : year[0][0].toInt();
    if (w.loadYear) {
        for (const QVariantList &r : c.rows(QStringLiteral("select distinct CHAIR from LOAD where YEAR_ = :Y and CHAIR is not null"),
                                            {{QStringLiteral("Y"), w.loadYear}}))
            w.chairs << r[0].toInt();
        for (const QVariantList &r : c.rows(QStringLiteral("select first 3000 DIS_CODE, LESSON_FORM, AUDIENCE, S from LOAD "
                                                           "where YEAR_ = :Y"),
                                            {{QStringLiteral("Y"), w.loadYear}}))
            w.loadRows.append(LoadRow{r[0].toString(), r[1].toInt(), r[2].toString(), r[3].toInt()});
    }
    return w;
}

// The server process: Super Server runs one "firebird" process.
pid_t serverPid() {
    // Scans /proc for a process whose command name is "firebird" and returns the first one found,
    // or 0 when there is none.
    const QStringList procs = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &p : procs) {
        bool ok = false;
        const int pid = p.toInt(&ok);
        if (!ok)
            continue;
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "firebird")
            return pid;
    }
    return 0;
}

// User plus system processor time of the process, in seconds; 0 when the pid is 0 or its stat file
// cannot be read.
double processSeconds(pid_t pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!pid || !f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray s = f.readAll();
    // The command name in parentheses may hold spaces, so fields are counted from after the last
    // ')'; skipping ") " makes fields[0] the state, fields[11] utime and fields[12] stime, both in
    // clock ticks.
    const QList<QByteArray> fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// The resident set size from VmRSS, in KiB: "VmRSS:   51200 kB" gives 51200. 0 when the pid is 0,
// the file cannot be read or the line is absent.
long processRssKiB(pid_t pid) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!pid || !f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

// One run's figures as the report shows them; seconds includes the time the clerks took to stop,
// so rates are per second of the whole run.
struct RunResult {
    int clerks = 0;
    double seconds = 0;
    Figures figures;
    int attachments = 0;
    double serverMemPerAttachmentKiB = 0;
    double serverCpuSeconds = 0;
    long serverRssKiB = 0;
    qint64 maxTransactionLag = 0;
    QStringList checkFailures;
    int checkedWrites = 0;
};

// Compares what the clerks were told with what the database holds after they stopped; returns one
// line per failed kind and adds the number of acknowledged writes checked to checked.
QStringList checkWrites(Connection &c, const Shared &s, const std::vector<std::unique_ptr<ClerkThread>> &clerks,
                        int &checked) {
    QStringList fail;
    QSet<QString> ackPays, ackBills, ackChats, triedPays, triedBills, triedChats;
    QHash<QString, QVariant> marks;
    QHash<int, QString> phones;
    for (const auto &k : clerks) {
        for (const QString &d : k->ack.pays)
            ackPays << d;
        for (const QString &d : k->ack.bills)
            ackBills << d;
        for (const QString &d : k->ack.chats)
            ackChats << d;
        triedPays += k->ack.triedPays;
        triedBills += k->ack.triedBills;
        triedChats += k->ack.triedChats;
        // Keys of different clerks do not meet, since each clerk saves only its own sheets and
        // students.
        for (auto it = k->ack.marks.begin(); it != k->ack.marks.end(); ++it)
            marks.insert(it.key(), it.value());
        for (auto it = k->ack.phones.begin(); it != k->ack.phones.end(); ++it)
            phones.insert(it.key(), it.value());
    }
    const QString like = QStringLiteral("L%1-%").arg(s.runId);
    // Each acknowledged row exactly once; no row of the run that no clerk was told is saved.
    auto exactlyOnce = [&](const char *what, const QString &sql, const QSet<QString> &acked, const QSet<QString> &tried) {
        QHash<QString, int> found;
        for (const QVariantList &r : c.rows(sql, {{QStringLiteral("L"), like}}))
            found.insert(r[0].toString(), r[1].toInt());
        int missing = 0, twice = 0, unacknowledged = 0, foreign = 0;
        for (const QString &k : acked) {
            const int n = found.value(k);
            if (n == 0)
                ++missing;
            else if (n > 1)
                ++twice;
        }
        for (auto it = found.begin(); it != found.end(); ++it)
            if (!acked.contains(it.key()))
                ++(tried.contains(it.key()) ? unacknowledged : foreign);
        checked += int(acked.size());
        if (missing || twice || unacknowledged || foreign)
            fail << QStringLiteral("%1: %2 acknowledged missing, %3 more than once, %4 written unacknowledged, %5 unknown")
                        .arg(QLatin1String(what))
                        .arg(missing)
                        .arg(twice)
                        .arg(unacknowledged)
                        .arg(foreign);
    };
    exactlyOnce("payments", QStringLiteral("select DOC, count(*) from PAY where DOC like :L group by DOC"), ackPays, triedPays);
    exactlyOnce("bills", QStringLiteral("select CODE, count(*) from FLAT_BILL where CODE like :L group by CODE"), ackBills,
                triedBills);
    exactlyOnce("chat messages", QStringLiteral("select MSG, count(*) from CHAT where MSG like :L group by MSG"), ackChats,
                triedChats);
    // Payments of this run's computer carry a document of this run.
    const QList<QVariantList> strays = c.rows(
        QStringLiteral("select count(*) from PAY where COMPUTER = :C and (DOC is null or DOC not like :L)"),
        {{QStringLiteral("C"), s.computer}, {QStringLiteral("L"), like}});
    // A payment of this run's computer whose document is null or not of this run counts as a
    // stray.
    if (!strays.isEmpty() && strays[0][0].toInt() > 0)
        fail << QStringLiteral("payments: %1 of this run without its document").arg(strays[0][0].toInt());
    // Marks: the last one saved for every line scanned; the other lines of the scanned sheets as
    // they were.
    int wrongMarks = 0;
    QSet<int> scannedSheets;
    for (auto it = marks.begin(); it != marks.end(); ++it)
        scannedSheets << it.key().section(QLatin1Char(':'), 0, 0).toInt();
    for (const Sheet &sheet : s.world.sheets) {
        if (!scannedSheets.contains(sheet.id))
            continue;
        QHash<int, QVariant> now;
        for (const QVariantList &r : c.rows(QStringLiteral("select STUDENT_ID, MARK from SM where SHEET_ID = :S"),
                                            {{QStringLiteral("S"), sheet.id}}))
            now.insert(r[0].toInt(), r[1]);
        for (const SheetLine &line : sheet.lines) {
            const QString key = QStringLiteral("%1:%2").arg(sheet.id).arg(line.student);
            // A line saved during the run must hold its last saved mark; any other line of the
            // same sheet must still hold the mark read before the run.
            const QVariant expected = marks.contains(key) ? marks.value(key) : line.mark;
            const QVariant actual = now.value(line.student);
            if (expected.isNull() != actual.isNull() || (!expected.isNull() && expected.toInt() != actual.toInt()))
                ++wrongMarks;
        }
        // A changed number of lines on a scanned sheet is counted as one more wrong mark.
        if (now.size() != sheet.lines.size())
            ++wrongMarks;
    }
    checked += int(marks.size());
    if (wrongMarks)
        fail << QStringLiteral("marks: %1 lines not as last saved").arg(wrongMarks);
    int wrongPhones = 0;
    for (auto it = phones.begin(); it != phones.end(); ++it) {
        const QList<QVariantList> r = c.rows(QStringLiteral("select PHONE_CELL from STUDENT where ID = :ID"),
                                             {{QStringLiteral("ID"), it.key()}});
        if (r.isEmpty() || r[0][0].toString() != it.value())
            ++wrongPhones;
    }
    checked += int(phones.size());
    if (wrongPhones)
        fail << QStringLiteral("student edits: %1 not as last saved").arg(wrongPhones);
    return fail;
}

// One run with n clerks: reads the snapshot, assigns offices, starts the threads, probes events
// and server figures for the set time, stops the clerks, merges figures and checks the writes.
RunResult runOnce(const Options &o, int n, pid_t server) {
    Shared s;
    s.options = o;
    Connection monitor(o.database);
    // Read again for every run: the marks as the runs before left them.
    s.world = readWorld(monitor);
    s.clerks = n;
    // The time in milliseconds modulo 10^8 in base 36, then the clerk count, so runs of one
    // process get different markers.
    s.runId = QString::number(QDateTime::currentMSecsSinceEpoch() % 100000000, 36).toUpper() + QString::number(n);
    s.computer = QStringLiteral("load-") + s.runId;
    s.payBase = QDateTime::currentDateTime();

    // Offices by their weights, the largest share first; a single clerk goes round all of them.
    std::vector<int> offices;
    // Each clerk adds every office's share to what it is owed and goes to the office owed most,
    // which then owes one clerk less. With the default weights and 6 clerks this gives registrar,
    // cashier, teacher, department, dormitory, accounts: one each.
    if (n >= OfficeCount) {
        double total = 0;
        for (double w : o.weights)
            total += w;
        std::vector<double> owed(OfficeCount, 0);
        for (int i = 0; i < n; ++i) {
            for (int k = 0; k < OfficeCount; ++k)
                owed[size_t(k)] += o.weights[k] / total;
            const auto best = std::max_element(owed.begin(), owed.end());
            offices.push_back(int(best - owed.begin()));
            *best -= 1;
        }
    } else {
        // With fewer clerks than offices, −1 sends every clerk round all offices in turn.
        offices.assign(size_t(n), -1);
    }

    std::vector<std::unique_ptr<ClerkThread>> clerks;
    for (int i = 0; i < n; ++i)
        clerks.push_back(std::make_unique<ClerkThread>(s, i, offices[size_t(i)]));
    // Processor time is read before the threads start, so the difference covers the run and the
    // clerks' shutdown.
    const double cpuBefore = processSeconds(server);
    QElapsedTimer wall;
    wall.start();
    for (auto &k : clerks)
        k->start();

    RunResult res;
    res.clerks = n;
    // The probe: a "test" event every two seconds; the server's figures sampled meanwhile.
    TpFIBTransaction probeTr;
    probeTr.setTRParams(TpFIBTransaction::WriteParams());
    probeTr.setDefaultDatabase(&monitor.db);
    QEventLoop loop;
    QTimer probe;
    // Every two seconds: a "test" event posted in the probe's own write transaction, its commit
    // time recorded, then the transaction lag read from MON$DATABASE.
    QObject::connect(&probe, &QTimer::timeout, [&] {
        try {
            TpFIBQuery q;
            q.setDatabase(&monitor.db);
            q.setTransaction(&probeTr);
            q.setSQL(QStringLiteral("execute block as begin post_event 'test'; end"));
            q.execQuery();
            // The event leaves with the commit: its delay is counted from the moment the commit
            // is asked for.
            {
                const std::lock_guard<std::mutex> lock(s.probes.m);
                s.probes.posted.push_back(Clock::now());
            }
            probeTr.commit();
            const QList<QVariantList> lag =
                monitor.rows(QStringLiteral("select MON$NEXT_TRANSACTION - MON$OLDEST_ACTIVE from MON$DATABASE"));
            if (!lag.isEmpty())
                res.maxTransactionLag = std::max(res.maxTransactionLag, lag[0][0].toLongLong());
        } catch (const std::exception &e) {
            // A failed probe is only reported; the run continues.
            std::fprintf(stderr, "probe: %s\n", e.what());
        }
    });
    probe.start(2000);
    QTimer::singleShot(o.seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    probe.stop();
    // The server's attachments and their memory while every clerk is still connected.
    const QList<QVariantList> mem = monitor.rows(
        QStringLiteral("select count(*), avg(m.MON$MEMORY_USED) from MON$ATTACHMENTS a "
                       "join MON$MEMORY_USAGE m on m.MON$STAT_ID = a.MON$STAT_ID "
                       "where a.MON$ATTACHMENT_ID <> current_connection and a.MON$SYSTEM_FLAG = 0"));
    if (!mem.isEmpty()) {
        res.attachments = mem[0][0].toInt();
        // MON$MEMORY_USED is read as bytes and divided by 1024 to give KiB.
        res.serverMemPerAttachmentKiB = mem[0][1].toDouble() / 1024.0;
    }
    res.serverRssKiB = processRssKiB(server);
    s.stop.store(true);
    // The clerks finish their current operations and log out before the figures are merged and the
    // database is checked.
    for (auto &k : clerks)
        k->wait();
    res.seconds = double(wall.elapsed()) / 1000.0;
    res.serverCpuSeconds = processSeconds(server) - cpuBefore;
    for (auto &k : clerks)
        res.figures.merge(k->figures);
    const Clock::time_point checkStart = Clock::now();
    res.checkFailures = checkWrites(monitor, s, clerks, res.checkedWrites);
    std::printf("  clerks stopped %.1f s after the end of the run; the check took %.1f s\n",
                res.seconds - o.seconds, msSince(checkStart) / 1000.0);
    return res;
}

// ---- the report ---------------------------------------------------------------------------------

QString ratio(double v, double base) {
    // How many times the base value the value is: 30 against 12 gives "2.5×"; a dash when the base
    // is 0 or missing.
    return base > 0 ? QString::asprintf("%.1f×", v / base) : QStringLiteral("—");
}

// Builds two Markdown tables: per operation, the latency percentiles, rate and p95 against the
// first run for every run; then the run-wide figures, one column per run.
QString report(const Options &o, const QList<RunResult> &runs) {
    QString out;
    const RunResult &base = runs.first();
    out += QStringLiteral("Clerks, duration and mix: %1 s each; offices weighted registrar %2, cashier %3, dormitory %4, "
                          "teacher %5, department %6, accounts %7; think times ×%8; lock time-out %9 s; common transaction %10.\n\n")
               .arg(o.seconds)
               .arg(o.weights[0])
               .arg(o.weights[1])
               .arg(o.weights[2])
               .arg(o.weights[3])
               .arg(o.weights[4])
               .arg(o.weights[5])
               .arg(o.think)
               .arg(o.lockTimeout)
               .arg(o.shortWrites ? QStringLiteral("short (read-only reads, each save committed)")
                                  : QStringLiteral("retaining (as the program)"));
    // Operations seen in any run, in name order, so each gets a row even when some run never did
    // it.
    QStringList ops;
    for (const RunResult &r : runs)
        for (const auto &[op, v] : r.figures.latency)
            if (!ops.contains(op))
                ops << op;
    ops.sort();
    QString head = QStringLiteral("| operation |");
    QString rule = QStringLiteral("|---|");
    for (const RunResult &r : runs) {
        head += QStringLiteral(" N=%1 p50 / p95 / p99 ms | N=%1 per s | N=%1 p95 vs N=%2 |").arg(r.clerks).arg(base.clerks);
        rule += QStringLiteral("---|---|---|");
    }
    out += head + QLatin1Char('\n') + rule + QLatin1Char('\n');
    for (const QString &op : ops) {
        QString line = QStringLiteral("| %1 |").arg(op);
        const auto bit = base.figures.latency.find(op);
        const double baseP95 = bit == base.figures.latency.end() ? 0 : percentile(bit->second, 95);
        for (const RunResult &r : runs) {
            const auto it = r.figures.latency.find(op);
            if (it == r.figures.latency.end() || it->second.empty()) {
                line += QStringLiteral(" — | — | — |");
                continue;
            }
            const double p95 = percentile(it->second, 95);
            line += QString::asprintf(" %.0f / %.0f / %.0f | %.1f |", percentile(it->second, 50), p95,
                                      percentile(it->second, 99), double(it->second.size()) / r.seconds);
            line += QLatin1Char(' ') + ratio(p95, baseP95) + QStringLiteral(" |");
        }
        out += line + QLatin1Char('\n');
    }
    out += QStringLiteral("\n| figure |");
    QString rule2 = QStringLiteral("|---|");
    for (const RunResult &r : runs) {
        out += QStringLiteral(" N=%1 |").arg(r.clerks);
        rule2 += QStringLiteral("---|");
    }
    out += QLatin1Char('\n') + rule2 + QLatin1Char('\n');
    auto row = [&](const QString &name, const std::function<QString(const RunResult &)> &f) {
        QString line = QStringLiteral("| %1 |").arg(name);
        for (const RunResult &r : runs)
            line += QLatin1Char(' ') + f(r) + QStringLiteral(" |");
        out += line + QLatin1Char('\n');
    };
    // All successful operations divided by the run's seconds.
    row(QStringLiteral("operations per second (all)"), [](const RunResult &r) {
        size_t n = 0;
        for (const auto &[op, v] : r.figures.latency)
            n += v.size();
        return QString::asprintf("%.1f", double(n) / r.seconds);
    });
    for (ErrorKind k : {ErrorKind::LockTimeOut, ErrorKind::UpdateConflict, ErrorKind::Deadlock, ErrorKind::LockConflict,
                        ErrorKind::RecordGone, ErrorKind::LostConnection, ErrorKind::Other})
        row(QStringLiteral("errors: %1").arg(QLatin1String(errorKindName(k))), [k](const RunResult &r) {
            const auto it = r.figures.errors.find(k);
            return QString::number(it == r.figures.errors.end() ? 0 : it->second);
        });
    row(QStringLiteral("longest wait that ended on a held record, ms"),
        [](const RunResult &r) { return QString::asprintf("%.0f", r.figures.longestLockWaitMs); });
    row(QStringLiteral("event delay p50 / p95 / max, ms"), [](const RunResult &r) {
        const auto &v = r.figures.eventDelayMs;
        return v.empty() ? QStringLiteral("—")
                         : QString::asprintf("%.0f / %.0f / %.0f", percentile(v, 50), percentile(v, 95),
                                             *std::max_element(v.begin(), v.end()));
    });
    // Deliveries per clerk per minute: 120 deliveries to 10 clerks over 60 s gives 12.0.
    row(QStringLiteral("login_out deliveries per listener per minute"), [](const RunResult &r) {
        return QString::asprintf("%.1f", double(r.figures.loginOutDeliveries) / std::max(1, r.clerks) / r.seconds * 60);
    });
    row(QStringLiteral("attachments (clerks and their listeners)"), [](const RunResult &r) { return QString::number(r.attachments); });
    row(QStringLiteral("server memory per attachment, KiB"),
        [](const RunResult &r) { return QString::asprintf("%.0f", r.serverMemPerAttachmentKiB); });
    row(QStringLiteral("server resident memory, MiB"),
        [](const RunResult &r) { return QString::asprintf("%.0f", double(r.serverRssKiB) / 1024.0); });
    // 100 × processor seconds ÷ run seconds: 6 s over 20 s gives 30, which can pass 100 on several
    // cores.
    row(QStringLiteral("server processor, % of one core"),
        [](const RunResult &r) { return QString::asprintf("%.0f", 100.0 * r.serverCpuSeconds / r.seconds); });
    row(QStringLiteral("server processor per attachment, ms/s"), [](const RunResult &r) {
        return QString::asprintf("%.2f", 1000.0 * r.serverCpuSeconds / r.seconds / std::max(1, r.attachments));
    });
    row(QStringLiteral("largest lag of the oldest active transaction"),
        [](const RunResult &r) { return QString::number(r.maxTransactionLag); });
    row(QStringLiteral("acknowledged writes checked"), [](const RunResult &r) { return QString::number(r.checkedWrites); });
    // Failed when the write check failed or any clerk met an unexpected error.
    row(QStringLiteral("check"), [](const RunResult &r) {
        return r.checkFailures.isEmpty() && r.figures.unexpected.isEmpty() ? QStringLiteral("passed") : QStringLiteral("FAILED");
    });
    return out;
}

// Prints the reason and the usage to standard error, then exits with status 2.
[[noreturn]] void usage(const char *why) {
    std::fprintf(stderr,
                 "%s\nusage: kalmora-load [DATABASE] [--clerks N[,N...]] [--seconds S] [--mix office=weight,...] "
                 "[--think F] [--lock-timeout S] [--register-lines N] [--common retaining|short] [--seed N] "
                 "[--markdown FILE]\n"
                 "offices: registrar cashier dormitory teacher department accounts\n",
                 why);
    std::exit(2);
}

// Reads options from args, skipping the program name at index 0; a word not starting with "--" is
// the database, and a later one replaces an earlier one.
Options parse(const QStringList &args) {
    Options o;
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args[i];
        // Advances i past the value it returns, so the loop continues after the option's value.
        auto value = [&]() -> QString {
            if (i + 1 >= args.size())
                usage("missing value");
            return args[++i];
        };
        if (a == QLatin1String("--clerks")) {
            o.clerks.clear();
            for (const QString &n : value().split(QLatin1Char(','))) {
                bool ok = false;
                const int v = n.toInt(&ok);
                if (!ok || v < 1)
                    usage("--clerks: whole numbers from 1");
                o.clerks << v;
            }
        } else if (a == QLatin1String("--seconds")) {
            o.seconds = value().toInt();
            if (o.seconds < 1)
                usage("--seconds: at least 1");
        } else if (a == QLatin1String("--mix")) {
            // Offices the option does not name get weight 0; a part without "=" also gives 0.
            std::fill(std::begin(o.weights), std::end(o.weights), 0.0);
            for (const QString &part : value().split(QLatin1Char(','))) {
                const QString name = part.section(QLatin1Char('='), 0, 0);
                const auto it = std::find_if(std::begin(kOfficeNames), std::end(kOfficeNames),
                                             [&](const char *n) { return name == QLatin1String(n); });
                if (it == std::end(kOfficeNames))
                    usage("--mix: unknown office");
                o.weights[it - std::begin(kOfficeNames)] = part.section(QLatin1Char('='), 1).toDouble();
            }
        } else if (a == QLatin1String("--think")) {
            o.think = value().toDouble();
        } else if (a == QLatin1String("--lock-timeout")) {
            o.lockTimeout = value().toInt();
        } else if (a == QLatin1String("--register-lines")) {
            o.registerLines = value().toInt();
        } else if (a == QLatin1String("--common")) {
            const QString v = value();
            if (v != QLatin1String("retaining") && v != QLatin1String("short"))
                usage("--common: retaining or short");
            o.shortWrites = v == QLatin1String("short");
        } else if (a == QLatin1String("--seed")) {
            o.seed = value().toUInt();
        } else if (a == QLatin1String("--markdown")) {
            o.markdown = value();
        } else if (a.startsWith(QLatin1String("--"))) {
            usage("unknown option");
        } else {
            o.database = a;
        }
    }
    // Without a database argument, the first line's text of the file named by KALMORA_TEST_STATE
    // is taken, trimmed of surrounding space.
    if (o.database.isEmpty() && !qEnvironmentVariableIsEmpty("KALMORA_TEST_STATE")) {
        QFile state(qEnvironmentVariable("KALMORA_TEST_STATE"));
        if (state.open(QIODevice::ReadOnly))
            o.database = QString::fromUtf8(state.readAll()).trimmed();
    }
    if (o.database.isEmpty())
        usage("no database: give one, or set KALMORA_TEST_STATE");
    return o;
}

} // namespace

// Runs each clerk count in turn, prints and optionally saves the tables, and returns 1 when a
// check failed, an unexpected error occurred or a lock wait outlasted the time-out.
int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    TFIBClientShutdown dbClient;
    const Options o = parse(app.arguments());
    // Set before any connection is made.
    TpFIBTransaction::setLockTimeoutSeconds(o.lockTimeout);
    World world;
    {
        // A connection only for the summary line; runOnce reads the snapshot again for each run.
        Connection c(o.database);
        world = readWorld(c);
    }
    std::printf("%s: %lld groups, %lld students, %lld sheets, %lld rooms, %lld load rows of %d\n",
                qPrintable(o.database), qlonglong(world.groups.size()), qlonglong(world.students.size()),
                qlonglong(world.sheets.size()), qlonglong(world.flats.size()), qlonglong(world.loadRows.size()),
                world.loadYear);
    // Found once and used for every run; 0 when no such process exists, and then the server's
    // memory and processor figures stay 0.
    const pid_t server = serverPid();
    QList<RunResult> runs;
    bool ok = true;
    for (int n : o.clerks) {
        std::printf("%d clerks for %d s...\n", n, o.seconds);
        std::fflush(stdout);
        runs << runOnce(o, n, server);
        const RunResult &r = runs.last();
        for (const QString &f : r.checkFailures)
            std::printf("  CHECK FAILED: %s\n", qPrintable(f));
        QStringList shown = r.figures.unexpected;
        shown.removeDuplicates();
        // Duplicates are removed and at most the first 20 shown.
        for (const QString &u : shown.mid(0, 20))
            std::printf("  UNEXPECTED ERROR: %s\n", qPrintable(u));
        // One second of slack over the time-out: with a 10-second time-out any wait over 11000 ms
        // fails the run.
        if (r.figures.longestLockWaitMs > (o.lockTimeout + 1) * 1000.0) {
            std::printf("  A WAIT ON A HELD RECORD LASTED %.0f ms, longer than the lock time-out\n", r.figures.longestLockWaitMs);
            ok = false;
        }
        ok = ok && r.checkFailures.isEmpty() && r.figures.unexpected.isEmpty();
    }
    const QString table = report(o, runs);
    std::printf("\n%s\n", qPrintable(table));
    if (!o.markdown.isEmpty()) {
        QFile f(o.markdown);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(table.toUtf8());
    }
    return ok ? 0 : 1;
}

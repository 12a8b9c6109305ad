// Open and fetch all of a 1,000,000-row select (several column types) through TpFIBDataSet, against
// the limit for any client: the same query fetched through the client library's own interface
// (IStatement::openCursor, IResultSet::fetchNext into one message buffer) in a plain loop that keeps
// nothing. Both run in this process, alternated, several times; the medians of wall and processor
// time are printed with their ratio. isql-fb running the same query to /dev/null is printed once
// as well.
//
// Memory: the bytes the dataset holds for its rows (malloc's statistics, mallinfo2, before the open
// and after it, the cursor closed) against the bytes of the rows' values, counted as
//   fixed-size types at their size (integer 4, numeric(15,2) 8, date 4, timestamp 8, smallint 2,
//   double 8), texts at their UTF-8 length (CHAR without its trailing blanks), plus one bit a column
//   for its null flag,
// and, stricter, with the texts at their length in the connection's character set (WIN1251, the
// bytes the server sends and the dataset keeps).
//
// Usage: bench_db_fetch [rows] [runs]     (defaults 1,000,000 rows, 5 runs)
#include "benchutil.h"
#include "fib.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryFile>

#include <firebird/Interface.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <sys/resource.h>
#include <vector>

using namespace Firebird;

namespace {

double processSeconds() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

size_t heapBytes() {
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Timing {
    double wall = 0;
    double cpu = 0;
};

// The client library's own interface, as plain as a client can use it: one attachment, one
// read-only read-committed transaction, the statement prepared once per run, rows fetched into one
// message buffer and dropped.
class RawClient {
public:
    RawClient(const QString &database, const benchdb::Credentials &c)
        : m_master(fb_get_master_interface()), m_status(m_master->getStatus()), m_st(m_status) {
        IUtil *util = m_master->getUtilInterface();
        IXpbBuilder *dpb = util->getXpbBuilder(&m_st, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&m_st, isc_dpb_user_name, c.user.toUtf8().constData());
        dpb->insertString(&m_st, isc_dpb_password, c.password.toUtf8().constData());
        dpb->insertString(&m_st, isc_dpb_lc_ctype, "WIN1251");
        dpb->insertInt(&m_st, isc_dpb_sql_dialect, 3);
        m_provider = m_master->getDispatcher();
        const QByteArray name = database.toUtf8();
        m_att = m_provider->attachDatabase(&m_st, name.constData(), dpb->getBufferLength(&m_st), dpb->getBuffer(&m_st));
        dpb->dispose();
        check("attach");
    }
    ~RawClient() {
        if (m_att) {
            m_att->detach(&m_st);
            if (m_st.getState() & IStatus::STATE_ERRORS)
                m_att->release();
        }
        if (m_provider)
            m_provider->release();
        m_status->dispose();
    }

    // Fetches every row of `sql`; returns the row count. With `count` the values' bytes are added up
    // (see the head of this file); the timed runs pass none.
    struct ValueBytes {
        double utf8 = 0;
        double connection = 0;
    };
    long fetchAll(const QByteArray &sql, ValueBytes *count = nullptr) {
        const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                                     isc_tpb_nowait};
        ITransaction *tr = m_att->startTransaction(&m_st, sizeof tpb, tpb);
        check("start");
        IStatement *stmt = m_att->prepare(&m_st, tr, unsigned(sql.size()), sql.constData(), 3,
                                          IStatement::PREPARE_PREFETCH_METADATA);
        check("prepare");
        IMessageMetadata *meta = stmt->getOutputMetadata(&m_st);
        check("metadata");
        std::vector<unsigned char> buf(meta->getMessageLength(&m_st));
        IResultSet *rs = stmt->openCursor(&m_st, tr, nullptr, nullptr, meta, 0);
        check("open");
        long rows = 0;
        while (rs->fetchNext(&m_st, buf.data()) == IStatus::RESULT_OK) {
            ++rows;
            if (count)
                countRow(meta, buf.data(), count);
        }
        check("fetch");
        rs->close(&m_st);
        check("close");
        meta->release();
        stmt->free(&m_st);
        check("free");
        tr->commit(&m_st);
        check("commit");
        return rows;
    }

private:
    void check(const char *what) {
        if (m_st.getState() & IStatus::STATE_ERRORS) {
            char text[512];
            m_master->getUtilInterface()->formatStatus(text, sizeof text, &m_st);
            throw std::runtime_error(std::string(what) + ": " + text);
        }
    }

    void countRow(IMessageMetadata *meta, const unsigned char *msg, ValueBytes *count) {
        const unsigned n = meta->getCount(&m_st);
        count->utf8 += (n + 7) / 8;
        count->connection += (n + 7) / 8;
        for (unsigned i = 0; i < n; ++i) {
            if (*reinterpret_cast<const short *>(msg + meta->getNullOffset(&m_st, i)))
                continue;
            const unsigned type = meta->getType(&m_st, i) & ~1u;
            const unsigned char *p = msg + meta->getOffset(&m_st, i);
            unsigned len = meta->getLength(&m_st, i);
            if (type == SQL_VARYING || type == SQL_TEXT) {
                if (type == SQL_VARYING) {
                    len = *reinterpret_cast<const unsigned short *>(p);
                    p += 2;
                } else {
                    while (len > 0 && p[len - 1] == ' ')
                        --len;
                }
                count->connection += len;
                count->utf8 += double(fib::win1251ToString(reinterpret_cast<const char *>(p), qsizetype(len)).toUtf8().size());
            } else {
                count->utf8 += len;
                count->connection += len;
            }
        }
    }

    IMaster *m_master;
    IStatus *m_status;
    CheckStatusWrapper m_st;
    IProvider *m_provider = nullptr;
    IAttachment *m_att = nullptr;
};

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    TFIBClientShutdown dbClient;  // the database client ends in order before statics and libraries go
    const int rows = argc > 1 ? atoi(argv[1]) : 1000000;
    const int runs = argc > 2 ? qMax(1, atoi(argv[2])) : 5;
    const QString name = benchdb::createDatabase(QStringLiteral("fetch"));
    if (name.isEmpty()) {
        fprintf(stderr, "cannot create the benchmark database\n");
        return 1;
    }
    const benchdb::Credentials c = benchdb::sysdba();
    int rc = 0;
    try {
        TpFIBDatabase db;
        db.setDatabaseName(name);
        db.setConnectParams({QStringLiteral("user_name=") + c.user, QStringLiteral("password=") + c.password,
                             QStringLiteral("lc_ctype=WIN1251")});
        TpFIBTransaction tr;
        tr.setTRParams({QStringLiteral("read"), QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                        QStringLiteral("nowait")});
        tr.setDefaultDatabase(&db);
        TpFIBTransaction writer;
        writer.setTRParams({QStringLiteral("write"), QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                            QStringLiteral("nowait")});
        writer.setDefaultDatabase(&db);
        db.setDefaultUpdateTransaction(&writer);
        db.open();
        db.execute(QStringLiteral("create table BENCH_ROWS (ID integer not null primary key, NAME varchar(40), "
                                  "AMOUNT numeric(15,2), BORN date, STAMP timestamp, FLAG smallint, "
                                  "RATE double precision, CODE char(10))"));
        QElapsedTimer fill;
        fill.start();
        db.execute(QStringLiteral(
                       "execute block (N integer = :N) as declare i integer = 0; begin "
                       "while (i < N) do begin insert into BENCH_ROWS values (:i, 'Студент номер ' || :i, "
                       ":i * 1.25, dateadd(mod(:i, 20000) day to date '1970-01-01'), "
                       "dateadd(:i second to timestamp '2020-01-01 00:00:00'), mod(:i, 7), :i / 3.0, "
                       "'К' || mod(:i, 1000)); i = i + 1; end end"),
                   {{QStringLiteral("N"), rows}});
        writer.commit();
        printf("filled %d rows in %.1f s\n", rows, double(fill.elapsed()) / 1000);

        const QString sql = QStringLiteral("select ID, NAME, AMOUNT, BORN, STAMP, FLAG, RATE, CODE from BENCH_ROWS");
        // isql-fb runs the query with its output to /dev/null (it formats every row as text).
        QTemporaryFile script;
        script.open();
        script.write((sql + QStringLiteral(";\n")).toUtf8());
        script.flush();
        const benchdb::RunResult isql = benchdb::runIsql(name, script.fileName());
        if (isql.exitCode != 0)
            fprintf(stderr, "isql-fb ended with %d\n", isql.exitCode);

        RawClient raw(name, c);
        const QByteArray rawSql = fib::stringToWin1251(sql);
        RawClient::ValueBytes values;
        if (raw.fetchAll(rawSql, &values) != rows) {
            fprintf(stderr, "the plain loop did not see every row\n");
            rc = 1;
        }
        // One untimed run of each first, so both meet warm server caches.
        raw.fetchAll(rawSql);

        std::vector<double> oursWall, oursCpu, loopWall, loopCpu, held;
        auto runLoop = [&] {
            const double cpu0 = processSeconds();
            QElapsedTimer t;
            t.start();
            const long got = raw.fetchAll(rawSql);
            loopWall.push_back(double(t.nsecsElapsed()) / 1e9);
            loopCpu.push_back(processSeconds() - cpu0);
            if (got != rows)
                rc = 1;
        };
        long peakKiB = 0;
        QString lastRow;
        auto runOurs = [&](bool keep) {
            malloc_trim(0);
            const size_t heap0 = heapBytes();
            const long rss0 = benchdb::resetPeakMemory();
            const double cpu0 = processSeconds();
            QElapsedTimer t;
            t.start();
            TpFIBDataSet ds;
            ds.setDatabase(&db);
            ds.setSelectSQL(sql);
            ds.setFetchBlockSize(0);
            ds.open();
            const double wall = double(t.nsecsElapsed()) / 1e9;
            const double cpu = processSeconds() - cpu0;
            const size_t heap1 = heapBytes();
            peakKiB = qMax(peakKiB, benchdb::peakMemoryKiB() - rss0);
            if (ds.recordCount() != rows) {
                fprintf(stderr, "fetched %d rows, expected %d\n", ds.recordCount(), rows);
                rc = 1;
            }
            lastRow = ds.displayText(rows - 1, 1) + QStringLiteral(" | ") + ds.displayText(rows - 1, 2) +
                      QStringLiteral(" | ") + ds.displayText(rows - 1, 4) + QStringLiteral(" | ") +
                      ds.displayText(rows - 1, 7);
            if (keep) {
                oursWall.push_back(wall);
                oursCpu.push_back(cpu);
                held.push_back(double(heap1) - double(heap0));
            }
        };
        runOurs(false);
        for (int r = 0; r < runs; ++r) {
            // Alternated: half of the runs start with the loop, half with the dataset.
            if (r % 2) {
                runOurs(true);
                runLoop();
            } else {
                runLoop();
                runOurs(true);
            }
        }
        double load[3] = {0, 0, 0};
        getloadavg(load, 3);
        printf("last row: %s\n", qPrintable(lastRow));
        printf("rows fetched: %d, %d runs each, alternated; load average %.2f %.2f %.2f\n", rows, runs, load[0],
               load[1], load[2]);
        benchdb::printRow("fetch all: wall time (median)", median(oursWall), median(loopWall), "s", false,
                          "loop");
        benchdb::printRow("fetch all: processor time (median)", median(oursCpu), median(loopCpu), "s", false,
                          "loop");
        benchdb::printRow("fetch all: wall time (isql-fb, once)", median(oursWall), isql.seconds, "s", false);
        const double perRow = median(held) / rows;
        printf("values of a row: %.1f bytes (texts in UTF-8), %.1f bytes (texts in WIN1251), null flags included\n",
               values.utf8 / rows, values.connection / rows);
        benchdb::printRow("rows held, bytes a row (UTF-8)", perRow, values.utf8 / rows, "B", false, "values");
        benchdb::printRow("rows held, bytes a row (WIN1251)", perRow, values.connection / rows, "B", false,
                          "values");
        printf("the %d rows held by the dataset: %.1f MiB (mallinfo2); peak resident growth while fetching %.1f MiB\n",
               rows, median(held) / 1048576, double(peakKiB) / 1024);
    } catch (const std::exception &e) {
        fprintf(stderr, "error: %s\n", e.what());
        rc = 1;
    }
    benchdb::dropDatabase(name);
    return rc;
}

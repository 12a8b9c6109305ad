// Database events: posted by a second connection, delivered on the GUI thread through the event
// loop with their counts, the server's first answer ignored, delivery renewed after every event and
// after the event channel was cut, clean cancelling on unregister and on disconnect.
#include "dbtest.h"

#include <QThread>

#include <dirent.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

using dbtest::Connection;

namespace {

struct Delivery {
    QString name;
    int count;
    bool onGuiThread;
};

void post(Connection &c, const QStringList &names) {
    QString block = QStringLiteral("execute block as begin ");
    for (const QString &n : names)
        block += QStringLiteral("post_event '%1'; ").arg(n);
    block += QStringLiteral("end");
    c.exec(block);
}

// The sockets of this process connected to the local server on another port than the main one:
// the event channels the client library opened (descriptor and inode).
std::vector<std::pair<int, unsigned long>> eventChannelSockets(int mainPort) {
    std::vector<std::pair<int, unsigned long>> out;
    DIR *dir = opendir("/proc/self/fd");
    if (!dir)
        return out;
    while (dirent *e = readdir(dir)) {
        char path[300], link[300];
        snprintf(path, sizeof path, "/proc/self/fd/%s", e->d_name);
        const ssize_t n = readlink(path, link, sizeof link - 1);
        if (n <= 0)
            continue;
        link[n] = 0;
        unsigned long inode = 0;
        if (sscanf(link, "socket:[%lu]", &inode) != 1)
            continue;
        for (const char *table : {"/proc/self/net/tcp", "/proc/self/net/tcp6"}) {
            std::ifstream f(table);
            std::string line;
            std::getline(f, line);
            while (std::getline(f, line)) {
                std::istringstream is(line);
                std::string sl, local, remote, st, q, t, r, uid, to;
                unsigned long ino = 0;
                is >> sl >> local >> remote >> st >> q >> t >> r >> uid >> to >> ino;
                if (ino != inode || st != "01")
                    continue;
                const int port = int(std::stoul(remote.substr(remote.find(':') + 1), nullptr, 16));
                if (port != mainPort)
                    out.emplace_back(atoi(e->d_name), inode);
            }
        }
    }
    closedir(dir);
    return out;
}

// Posted after events that must not be delivered: once it has arrived, anything those would have
// brought has arrived too, since one registration is answered in the order of the commits.
const QString kSentinel = QStringLiteral("test_sentinel");

class EventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        alerter = std::make_unique<TSIBfibEventAlerter>();
        alerter->setObjectName(QStringLiteral("SIBfibEventAlerter"));
        alerter->OnEventAlert = [this](TSIBfibEventAlerter &, const QString &name, int count) {
            if (name == kSentinel)
                sentinels += count;
            else
                got.push_back({name, count, QThread::currentThread() == QCoreApplication::instance()->thread()});
        };
        alerter->setEvents({QStringLiteral("chat"), QStringLiteral("login_out"), QStringLiteral("new_version"),
                            QStringLiteral("test"), kSentinel});
        alerter->setDatabase(listener.db.get());  // registers at once: the connection is open
        ASSERT_TRUE(dbtest::waitFor([this] { return alerter->ready(); }));
    }
    void TearDown() override { alerter.reset(); }

    // Posts the sentinel in a transaction of its own and waits for its delivery: everything
    // committed before it has been delivered by then.
    void sync() {
        ASSERT_TRUE(alerter->ready());
        const int before = sentinels;
        post(poster, {kSentinel});
        ASSERT_TRUE(dbtest::waitFor([&] { return sentinels == before + 1; })) << "the sentinel did not arrive";
    }

    int countOf(const QString &name) const {
        int n = 0;
        for (const Delivery &d : got)
            if (d.name == name)
                n += d.count;
        return n;
    }

    Connection listener;
    Connection poster;
    std::unique_ptr<TSIBfibEventAlerter> alerter;
    std::vector<Delivery> got;  // all but the sentinel
    int sentinels = 0;
};

} // namespace

TEST_F(EventsTest, DeliveredOnTheGuiThreadWithCountsAndRenewedAfterEachDelivery) {
    ASSERT_TRUE(alerter->registered());
    // The server's first answer to a registration (the counts so far: connecting posts
    // "login_out") is not an event.
    ASSERT_NO_FATAL_FAILURE(sync());
    EXPECT_TRUE(got.empty());

    post(poster, {QStringLiteral("test"), QStringLiteral("test"), QStringLiteral("chat")});
    ASSERT_TRUE(dbtest::waitFor([&] { return countOf(QStringLiteral("test")) >= 2 && countOf(QStringLiteral("chat")) >= 1; }));
    EXPECT_EQ(countOf(QStringLiteral("test")), 2);
    EXPECT_EQ(countOf(QStringLiteral("chat")), 1);
    for (const Delivery &d : got)
        EXPECT_TRUE(d.onGuiThread) << d.name.toStdString();

    // Again and again: the registration is renewed after each delivery.
    for (int i = 0; i < 3; ++i) {
        post(poster, {QStringLiteral("new_version")});
        ASSERT_TRUE(dbtest::waitFor([&] { return countOf(QStringLiteral("new_version")) == i + 1; })) << i;
    }
    // Names are exact: another letter case is another event.
    post(poster, {QStringLiteral("TEST")});
    ASSERT_NO_FATAL_FAILURE(sync());
    EXPECT_EQ(countOf(QStringLiteral("test")), 2);
    EXPECT_EQ(countOf(QStringLiteral("TEST")), 0);
}

TEST_F(EventsTest, StillDeliveredAfterTheEventChannelWasCut) {
    const QString db = dbtest::database();
    const int mainPort = 3050;
    post(poster, {QStringLiteral("test")});
    ASSERT_TRUE(dbtest::waitFor([&] { return countOf(QStringLiteral("test")) == 1; }));
    const auto channels = eventChannelSockets(mainPort);
    ASSERT_FALSE(channels.empty()) << "no event channel found for " << db.toStdString();
    for (const auto &[fd, inode] : channels)
        ::shutdown(fd, SHUT_RDWR);
    // The alerter notices the broken channel and registers again on a new one.
    auto isNew = [&](unsigned long inode) {
        for (const auto &c : channels)
            if (c.second == inode)
                return false;
        return true;
    };
    ASSERT_TRUE(dbtest::waitFor([&] {
        if (!alerter->ready())
            return false;
        for (const auto &c : eventChannelSockets(mainPort))
            if (isNew(c.second))
                return true;
        return false;
    }, 15000));
    post(poster, {QStringLiteral("test")});
    ASSERT_NO_FATAL_FAILURE(sync());
    EXPECT_EQ(countOf(QStringLiteral("test")), 2);
    // The program's own connection was not touched.
    EXPECT_EQ(listener.db->queryValue(QStringLiteral("select 1 from rdb$database")).toInt(), 1);
}

TEST_F(EventsTest, UnregisterAndDisconnectCancelCleanly) {
    // An event posted while unregistered is not delivered, neither then nor after registering again.
    alerter->unRegisterEvents();
    EXPECT_FALSE(alerter->registered());
    post(poster, {QStringLiteral("test")});
    alerter->registerEvents();
    ASSERT_TRUE(dbtest::waitFor([&] { return alerter->ready(); }));
    ASSERT_NO_FATAL_FAILURE(sync());
    EXPECT_EQ(countOf(QStringLiteral("test")), 0);
    post(poster, {QStringLiteral("test")});
    ASSERT_NO_FATAL_FAILURE(sync());
    EXPECT_EQ(countOf(QStringLiteral("test")), 1);
    // Closing the connection cancels the registration; opening it registers again (autoRegister).
    listener.db->close();
    EXPECT_FALSE(alerter->registered());
    post(poster, {QStringLiteral("test")});
    listener.db->open();
    EXPECT_TRUE(alerter->registered());
    ASSERT_TRUE(dbtest::waitFor([&] { return alerter->ready(); }));
    ASSERT_NO_FATAL_FAILURE(sync());
    EXPECT_EQ(countOf(QStringLiteral("test")), 1);
    post(poster, {QStringLiteral("test")});
    ASSERT_NO_FATAL_FAILURE(sync());
    EXPECT_EQ(countOf(QStringLiteral("test")), 2);
    // Destroying the connection with a registration alive cancels it: an event posted then is
    // not delivered, also once the alerter listens on another connection, and nothing calls
    // back into the destroyed connection.
    listener.db.reset();
    EXPECT_FALSE(alerter->registered());
    post(poster, {QStringLiteral("test")});
    alerter->setDatabase(poster.db.get());
    ASSERT_TRUE(dbtest::waitFor([&] { return alerter->ready(); }));
    ASSERT_NO_FATAL_FAILURE(sync());
    EXPECT_EQ(countOf(QStringLiteral("test")), 2);
    // Destroying the alerter with a registration alive: deliveries already queued for it are dropped.
    post(poster, {QStringLiteral("test"), kSentinel});
    alerter.reset();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(countOf(QStringLiteral("test")), 2);
}

TEST_F(EventsTest, AnyNumberOfNamesInBlocksOfFifteen) {
    // 40 names take three event blocks; each event posted is delivered once.
    QStringList names;
    for (int i = 1; i <= 40; ++i)
        names << QStringLiteral("many_%1").arg(i, 2, 10, QLatin1Char('0'));
    alerter->setEvents(names);
    ASSERT_TRUE(dbtest::waitFor([this] { return alerter->ready(); }));
    post(poster, names);
    ASSERT_TRUE(dbtest::waitFor([&] {
        return std::all_of(names.begin(), names.end(), [&](const QString &n) { return countOf(n) >= 1; });
    }));
    // A last event in every block: anything a block still had to deliver comes before it.
    const QStringList sentinels{names[14], names[29], names[39]};
    post(poster, sentinels);
    ASSERT_TRUE(dbtest::waitFor([&] {
        return std::all_of(sentinels.begin(), sentinels.end(), [&](const QString &n) { return countOf(n) == 2; });
    }));
    for (const QString &n : names)
        EXPECT_EQ(countOf(n), sentinels.contains(n) ? 2 : 1) << n.toStdString();
    EXPECT_EQ(countOf(QStringLiteral("test")), 0);  // the names before are no longer registered
}

TEST_F(EventsTest, NothingLostAcrossHundredsOfDeliveries) {
    // Each delivery posts the next event, so an event is posted at every moment the listener
    // renews its registrations, including when it moves them to a fresh attachment after a few
    // hundred deliveries. A single lost event would stop the chain.
    constexpr int kChain = 600;
    int posted = 1;
    alerter->OnEventAlert = [&](TSIBfibEventAlerter &, const QString &name, int count) {
        got.push_back({name, count, true});
        if (name == QLatin1String("chat") && posted < kChain) {
            ++posted;
            post(poster, {QStringLiteral("chat"), QStringLiteral("new_version")});
        }
    };
    post(poster, {QStringLiteral("chat"), QStringLiteral("new_version")});
    // However slow the machine, the chain goes on while deliveries keep coming; it has stopped
    // when none comes for half a minute.
    for (int seen = 0; seen < kChain;) {
        ASSERT_TRUE(dbtest::waitFor([&] { return countOf(QStringLiteral("chat")) > seen; }, 30000))
            << "the chain stopped after " << seen << " of " << kChain;
        seen = countOf(QStringLiteral("chat"));
    }
    // Every post's partner comes too, none twice ("login_out" would not do: connecting posts it).
    ASSERT_TRUE(dbtest::waitFor([&] { return countOf(QStringLiteral("new_version")) == kChain; }));
    EXPECT_EQ(countOf(QStringLiteral("chat")), kChain);
    EXPECT_EQ(countOf(QStringLiteral("new_version")), kChain);
}

#include "TSIBfibEventAlerter.h"

#include "TpFIBDatabase.h"
#include "TpFibErrorHandler.h"
#include "internal/dbprivate.h"

#include <QPointer>
#include <QTimer>

#include <atomic>
#include <mutex>

using namespace fib::detail;

// How it works. The alerter keeps an attachment of its own for the events, so that the server's
// event channel (the auxiliary connection the client library opens for an attachment) can be
// renewed without touching the program's connection: when that channel breaks, the library calls
// the pending callback with no data; the alerter then drops its attachment and registers again on
// a new one.
//
// Each registration has its own callback object. Callbacks run on a thread of the client library;
// they copy the counts and post them to the alerter's thread. Registrations that have fired are
// released only when the alerter unregisters (releasing a fired registration right away can cancel
// the one that replaced it inside the client library).

namespace fib::detail {

struct AlerterShared {
    std::mutex mutex;
    QPointer<TSIBfibEventAlerter> target;  // read under the mutex on other threads
    TSIBfibEventAlerter *raw = nullptr;
};

class AlerterCallback : public IEventCallbackImpl<AlerterCallback, CheckStatusWrapper> {
public:
    AlerterCallback(std::shared_ptr<AlerterShared> shared, quint64 generation)
        : m_shared(std::move(shared)), m_generation(generation) {}

    void addRef() override { ++m_refs; }
    int release() override {
        if (--m_refs == 0) {
            delete this;
            return 0;
        }
        return 1;
    }

    void eventCallbackFunction(unsigned length, const unsigned char *events) override;

    std::atomic<bool> fired{false};
    std::atomic<bool> cancelled{false};

private:
    std::atomic<int> m_refs{1};
    std::shared_ptr<AlerterShared> m_shared;
    quint64 m_generation;
};

struct EventAlerterPrivate : public ConnectionClient {
    explicit EventAlerterPrivate(TSIBfibEventAlerter *q) : q(q), shared(std::make_shared<AlerterShared>()) {
        shared->raw = q;
        shared->target = q;
    }
    ~EventAlerterPrivate() override;

    TSIBfibEventAlerter *q;
    std::shared_ptr<AlerterShared> shared;
    QPointer<TpFIBDatabase> db;
    QMetaObject::Connection dbConnection;
    QStringList names;
    bool autoRegister = true;
    bool wanted = false;  // registered by the program (or automatically)

    IAttachment *att = nullptr;
    TCharset cs = TCharset::Win1251;
    struct Block {
        QByteArray epb;          // names and the counts last seen
        IEvents *events = nullptr;
        AlerterCallback *callback = nullptr;
        bool baseline = true;    // the next answer only sets the counts
        quint64 gen = 0;         // of the pending registration
    };
    std::vector<Block> blocks;  // at most 15 names per block
    std::vector<IEvents *> fired;  // registrations that have fired, released on unregister
    std::vector<AlerterCallback *> firedCallbacks;
    quint64 generation = 0;
    QTimer *retry = nullptr;
    bool lostFlag = false;

    void attachOwn();
    void queue(Block &b, quint64 gen);
    void doRegister();
    void doUnregister(bool serverAlive);
    void onCallback(quint64 gen, const QByteArray &data);
    void scheduleRetry();
    static QList<quint32> counts(const QByteArray &epb);

    void connectionClosing() override { doUnregister(true); }
    void connectionLost() override {
        lostFlag = wanted;
        doUnregister(false);
    }
    void connectionRestored() override {
        if (lostFlag || wanted) {
            lostFlag = false;
            try {
                doRegister();
            } catch (const std::exception &) {
                scheduleRetry();
            }
        }
    }
};

void AlerterCallback::eventCallbackFunction(unsigned length, const unsigned char *events) {
    QByteArray data;
    if (length && events)
        data = QByteArray(reinterpret_cast<const char *>(events), qsizetype(length));
    const bool wasCancelled = cancelled.load();
    const bool wasFired = fired.exchange(true);
    if (wasCancelled || wasFired)
        return;
    std::lock_guard lock(m_shared->mutex);
    TSIBfibEventAlerter *target = m_shared->target.data();
    if (!target)
        return;
    const quint64 gen = m_generation;
    QMetaObject::invokeMethod(
        target,
        [target, gen, data] {
            if (EventAlerterPrivate *d = target->d_func())
                d->onCallback(gen, data);
        },
        Qt::QueuedConnection);
}

EventAlerterPrivate::~EventAlerterPrivate() = default;

QList<quint32> EventAlerterPrivate::counts(const QByteArray &epb) {
    QList<quint32> out;
    qsizetype i = 1;
    while (i < epb.size()) {
        const int len = static_cast<unsigned char>(epb[i]);
        i += 1 + len;
        if (i + 4 > epb.size())
            break;
        const auto *p = reinterpret_cast<const unsigned char *>(epb.constData() + i);
        out << (quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24));
        i += 4;
    }
    return out;
}

void EventAlerterPrivate::attachOwn() {
    if (att)
        return;
    if (!db || !db->connected())
        throw EDatabaseError(QStringLiteral("Нет соединения с базой данных"));
    DatabasePrivate *dp = db->d_func();
    cs = fib::charsetFromName(dp->paramValue(dp->connectedParams, QStringLiteral("lc_ctype")));
    att = dp->attach(dp->connectedName, dp->connectedParams, cs, false);
}

void EventAlerterPrivate::queue(Block &b, quint64 gen) {
    auto *cb = new AlerterCallback(shared, gen);
    Status st;
    IEvents *ev = att->queEvents(&st, cb, unsigned(b.epb.size()), reinterpret_cast<const unsigned char *>(b.epb.constData()));
    if (st.failed()) {
        cb->release();
        EFIBError e = makeError(st.get(), cs);
        throw e;
    }
    b.events = ev;
    b.callback = cb;
    b.gen = gen;
}

void EventAlerterPrivate::doRegister() {
    doUnregister(true);
    if (names.isEmpty())
        return;
    attachOwn();
    blocks.clear();
    for (qsizetype start = 0; start < names.size(); start += 15) {
        Block b;
        b.epb.append(char(1));  // EPB_version1
        for (qsizetype i = start; i < qMin(start + 15, names.size()); ++i) {
            const QByteArray n = fib::encodeText(cs, names[i]).left(255);
            b.epb.append(char(n.size()));
            b.epb.append(n);
            b.epb.append(4, char(0));
        }
        blocks.push_back(std::move(b));
    }
    for (size_t i = 0; i < blocks.size(); ++i)
        queue(blocks[i], (++generation << 8) | i);
    trace(TFIBTraceFlag::tfMisc,
          [&] { return QStringLiteral("[Events] registered: ") + names.join(QStringLiteral(", ")); });
}

void EventAlerterPrivate::doUnregister(bool serverAlive) {
    if (retry)
        retry->stop();
    ++generation;
    for (Block &b : blocks) {
        if (b.callback)
            b.callback->cancelled = true;
        if (b.events) {
            if (serverAlive) {
                Status st;
                b.events->cancel(&st);
                if (st.failed())
                    b.events->release();
            } else {
                b.events->release();
            }
            b.events = nullptr;
        }
        if (b.callback) {
            b.callback->release();
            b.callback = nullptr;
        }
    }
    blocks.clear();
    for (IEvents *e : fired)
        e->release();
    fired.clear();
    for (AlerterCallback *c : firedCallbacks)
        c->release();
    firedCallbacks.clear();
    if (att) {
        if (serverAlive) {
            Status st;
            att->detach(&st);
            if (st.failed())
                att->release();
        } else {
            att->release();
        }
        att = nullptr;
    }
}

void EventAlerterPrivate::scheduleRetry() {
    if (!retry) {
        retry = new QTimer(q);
        retry->setSingleShot(true);
        QObject::connect(retry, &QTimer::timeout, q, [this] {
            if (!wanted || !db || !db->connected() || db->connectionLost()) {
                if (wanted && db && db->connected())
                    scheduleRetry();
                return;
            }
            try {
                doRegister();
            } catch (const std::exception &) {
                doUnregister(false);
                scheduleRetry();
            }
        });
    }
    retry->start(db ? db->restoreInterval() : 2000);
}

void EventAlerterPrivate::onCallback(quint64 gen, const QByteArray &data) {
    // Which block answered? Answers of earlier (cancelled or replaced) registrations are ignored.
    const quint64 blockIdx = gen & 0xff;
    if (blockIdx >= blocks.size() || blocks[size_t(blockIdx)].gen != gen)
        return;
    Block &b = blocks[size_t(blockIdx)];
    if (!b.callback || !b.events)
        return;
    if (data.isEmpty()) {
        // The event channel is gone: register again on a new attachment.
        trace(TFIBTraceFlag::tfMisc, [] { return QStringLiteral("[Events] event channel lost; registering again"); });
        doUnregister(false);
        if (wanted) {
            try {
                doRegister();
            } catch (const std::exception &) {
                doUnregister(false);
                scheduleRetry();
            }
        }
        return;
    }
    const QList<quint32> before = counts(b.epb);
    const QList<quint32> after = counts(data);
    const bool baseline = b.baseline;
    b.baseline = false;
    fired.push_back(b.events);
    firedCallbacks.push_back(b.callback);
    b.events = nullptr;
    b.callback = nullptr;
    b.epb = data;
    // Queue again before delivering, so that events posted while a handler runs are not lost.
    const quint64 nextGen = (++generation << 8) | blockIdx;
    try {
        queue(b, nextGen);
    } catch (const std::exception &) {
        doUnregister(false);
        scheduleRetry();
    }
    if (fired.size() > 256 && blocks.size() == 1) {
        // Bound the kept registrations: start afresh (the next answer is a baseline again).
        try {
            doRegister();
        } catch (const std::exception &) {
            doUnregister(false);
            scheduleRetry();
        }
    }
    if (baseline)
        return;
    // Names of the block, in order.
    QStringList blockNames;
    {
        qsizetype i = 1;
        while (i < data.size()) {
            const int len = static_cast<unsigned char>(data[i]);
            blockNames << fib::decodeText(cs, data.constData() + i + 1, len);
            i += 1 + len + 4;
        }
    }
    QPointer<TSIBfibEventAlerter> guard(q);
    for (qsizetype i = 0; i < after.size() && i < before.size() && i < blockNames.size(); ++i) {
        const qint64 delta = qint64(after[i]) - qint64(before[i]);
        if (delta <= 0)
            continue;
        trace(TFIBTraceFlag::tfMisc,
              [&] { return QStringLiteral("[Event] %1 (%2)").arg(blockNames[i]).arg(delta); });
        emit q->eventAlert(blockNames[i], int(delta));
        if (!guard)
            return;
        if (q->OnEventAlert)
            q->OnEventAlert(*q, blockNames[i], int(delta));
        if (!guard)
            return;
    }
}

} // namespace fib::detail

TSIBfibEventAlerter::TSIBfibEventAlerter(QObject *parent)
    : QObject(parent), d(std::make_unique<EventAlerterPrivate>(this)) {}

TSIBfibEventAlerter::~TSIBfibEventAlerter() {
    {
        std::lock_guard lock(d->shared->mutex);
        d->shared->target = nullptr;
    }
    d->wanted = false;
    d->doUnregister(d->db && d->db->connected() && !d->db->connectionLost());
    if (d->db)
        unregisterClient(d->db, d.get());
}

TpFIBDatabase *TSIBfibEventAlerter::database() const {
    return d->db.data();
}

void TSIBfibEventAlerter::setDatabase(TpFIBDatabase *db) {
    if (d->db == db)
        return;
    const bool was = d->wanted;
    unRegisterEvents();
    if (d->db) {
        QObject::disconnect(d->dbConnection);
        unregisterClient(d->db, d.get());
    }
    d->db = db;
    if (db) {
        registerClient(db, d.get());
        d->dbConnection = connect(db, &TpFIBDatabase::connectedChanged, this, [this](bool on) {
            if (on && d->autoRegister && !d->names.isEmpty())
                registerEvents();
        });
        if ((was || d->autoRegister) && db->connected() && !d->names.isEmpty())
            registerEvents();
    }
}

QStringList TSIBfibEventAlerter::events() const {
    return d->names;
}

void TSIBfibEventAlerter::setEvents(const QStringList &names) {
    d->names = names;
    if (d->wanted)
        registerEvents();
    else if (d->autoRegister && d->db && d->db->connected() && !names.isEmpty())
        registerEvents();
}

bool TSIBfibEventAlerter::autoRegister() const {
    return d->autoRegister;
}

void TSIBfibEventAlerter::setAutoRegister(bool on) {
    d->autoRegister = on;
}

void TSIBfibEventAlerter::registerEvents() {
    d->wanted = true;
    try {
        d->doRegister();
    } catch (EFIBError &e) {
        d->doUnregister(false);
        fib::raise(e);
    }
}

void TSIBfibEventAlerter::unRegisterEvents() {
    d->wanted = false;
    d->doUnregister(d->db && d->db->connected() && !d->db->connectionLost());
}

bool TSIBfibEventAlerter::registered() const {
    return d->wanted && !d->blocks.empty();
}

bool TSIBfibEventAlerter::ready() const {
    if (!registered())
        return false;
    for (const auto &b : d->blocks)
        if (b.baseline)
            return false;
    return true;
}

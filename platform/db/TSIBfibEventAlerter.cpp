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
// The names are registered in blocks of at most 15 (the most one event block holds), each block
// with its own registration and callback object. Callbacks run on a thread of the client library;
// they copy the counts and post them to the alerter's thread, which delivers the difference to the
// counts it saw last and queues the block again with the new counts before delivering, so an event
// posted meanwhile makes the new registration fire at once.
//
// The client library may still be running a callback on its thread while another thread cancels the
// registration or detaches, and it lets its own reference go during the detach: the alerter keeps
// its reference to every callback of an attachment (pending, cancelled or fired) until the detach
// has returned, so that no callback object is freed under a running call.
//
// Registrations that have fired are released only together with their attachment: the client
// library reuses the slot of a fired registration for the next one, so releasing a fired
// registration could cancel the live one that took its slot. To keep their number bounded the
// alerter moves to a fresh attachment now and then: it queues every block there with the counts
// it has seen, and only then lets the old attachment go. The server keeps counting in between, so
// an event posted during the move fires the new registration at once and nothing is lost; an
// event that both the old and the new registration report is delivered once, since deliveries are
// differences to the counts seen.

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

// Our reference to a callback object (the client library holds its own while it may call it).
struct CallbackRef {
    AlerterCallback *p = nullptr;
    CallbackRef() = default;
    explicit CallbackRef(AlerterCallback *cb) : p(cb) {}
    ~CallbackRef() { reset(); }
    CallbackRef(CallbackRef &&o) noexcept : p(o.p) { o.p = nullptr; }
    CallbackRef &operator=(CallbackRef &&o) noexcept {
        if (this != &o) {
            reset();
            p = o.p;
            o.p = nullptr;
        }
        return *this;
    }
    void reset() {
        if (p) {
            p->release();
            p = nullptr;
        }
    }
    AlerterCallback *operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// What one attachment holds: its pending registrations live in the blocks; those that have fired
// wait here until the attachment goes, and the callbacks of all its registrations that are no
// longer pending (fired or cancelled) until its detach has returned.
struct EventChannel {
    std::vector<CallbackRef> callbacks;  // declared first: released after the detach also when destroyed
    AttachmentHandle att;
    std::vector<EventsHandle> fired;

    // Cancels nothing itself: the pending registrations are cancelled by their owners first.
    void close(bool serverAlive) {
        // Fired registrations are no longer known to the server: released only.
        for (EventsHandle &e : fired)
            e.drop();
        fired.clear();
        serverAlive ? att.reset() : att.drop();
        callbacks.clear();
    }
};

struct EventAlerterPrivate : public ConnectionClient {
    explicit EventAlerterPrivate(TSIBfibEventAlerter *q) : q(q), shared(std::make_shared<AlerterShared>()) {
        shared->raw = q;
        shared->target = q;
    }
    ~EventAlerterPrivate() override;

    // Registrations kept per attachment before the alerter moves to a fresh one.
    static constexpr size_t kFiredPerChannel = 256;

    TSIBfibEventAlerter *q;
    std::shared_ptr<AlerterShared> shared;
    QPointer<TpFIBDatabase> db;
    QMetaObject::Connection dbConnection;
    QStringList names;
    bool autoRegister = true;
    bool wanted = false;  // registered by the program (or automatically)

    EventChannel channel;
    TCharset cs = TCharset::Win1251;
    struct Block {
        QStringList names;
        QByteArray epb;          // names and the counts seen last
        EventsHandle events;     // the pending registration
        CallbackRef callback;
        bool baseline = true;    // the next answer only sets the counts
        quint64 gen = 0;         // of the pending registration
    };
    std::vector<Block> blocks;
    quint64 generation = 0;
    QTimer *retry = nullptr;
    bool lostFlag = false;

    AttachmentHandle attachNew();
    void queue(IAttachment *att, Block &b);
    void cancelPending(bool serverAlive);
    void doRegister();
    void doUnregister(bool serverAlive);
    void moveToFreshChannel();
    void onCallback(quint64 gen, const QByteArray &data);
    void reRegisterAfterFailure();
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

AttachmentHandle EventAlerterPrivate::attachNew() {
    if (!db || !db->connected())
        throw EDatabaseError(QStringLiteral("Нет соединения с базой данных"));
    DatabasePrivate *dp = db->d_func();
    cs = fib::charsetFromName(dp->paramValue(dp->connectedParams, QStringLiteral("lc_ctype")));
    return AttachmentHandle(dp->attach(dp->connectedName, dp->connectedParams, cs, false));
}

void EventAlerterPrivate::queue(IAttachment *att, Block &b) {
    const quint64 gen = ++generation;
    CallbackRef cb(new AlerterCallback(shared, gen));
    Status st;
    IEvents *ev = att->queEvents(&st, cb.p, unsigned(b.epb.size()), reinterpret_cast<const unsigned char *>(b.epb.constData()));
    if (st.failed())
        throw makeError(st.get(), cs);
    b.events = EventsHandle(ev);
    b.callback = std::move(cb);
    b.gen = gen;
}

void EventAlerterPrivate::cancelPending(bool serverAlive) {
    for (Block &b : blocks) {
        if (b.callback)
            b.callback->cancelled = true;
        serverAlive ? b.events.reset() : b.events.drop();
        if (b.callback)
            channel.callbacks.push_back(std::move(b.callback));
    }
}

void EventAlerterPrivate::doRegister() {
    doUnregister(true);
    if (names.isEmpty())
        return;
    channel.att = attachNew();
    for (qsizetype start = 0; start < names.size(); start += 15) {
        Block b;
        b.epb.append(char(1));  // EPB_version1
        for (qsizetype i = start; i < qMin(start + 15, names.size()); ++i) {
            const QByteArray n = fib::encodeText(cs, names[i]).left(255);
            b.names << fib::decodeText(cs, n.constData(), n.size());
            b.epb.append(char(n.size()));
            b.epb.append(n);
            b.epb.append(4, char(0));
        }
        blocks.push_back(std::move(b));
    }
    for (Block &b : blocks)
        queue(channel.att.get(), b);
    trace(TFIBTraceFlag::tfMisc,
          [&] { return QStringLiteral("[Events] registered: ") + names.join(QStringLiteral(", ")); });
}

void EventAlerterPrivate::doUnregister(bool serverAlive) {
    if (retry)
        retry->stop();
    ++generation;
    cancelPending(serverAlive);
    blocks.clear();
    channel.close(serverAlive);
}

void EventAlerterPrivate::moveToFreshChannel() {
    EventChannel fresh;
    try {
        fresh.att = attachNew();
    } catch (const std::exception &) {
        return;  // stays on the old channel; tried again after the next delivery
    }
    // Queue every block on the new attachment with the counts seen, then let the old one go.
    std::vector<EventsHandle> oldPending;
    std::vector<CallbackRef> oldCallbacks;
    try {
        for (Block &b : blocks) {
            EventsHandle prev = std::move(b.events);
            CallbackRef prevCb = std::move(b.callback);
            try {
                queue(fresh.att.get(), b);
            } catch (...) {
                b.events = std::move(prev);
                b.callback = std::move(prevCb);
                throw;
            }
            if (prevCb)
                prevCb->cancelled = true;
            oldPending.push_back(std::move(prev));
            oldCallbacks.push_back(std::move(prevCb));
        }
    } catch (const std::exception &) {
        // Blocks already moved keep their new registration; the rest stay on the old channel,
        // which then cannot be let go: start afresh instead.
        for (EventsHandle &e : oldPending)
            e.reset();
        for (CallbackRef &cb : oldCallbacks)
            if (cb)
                channel.callbacks.push_back(std::move(cb));
        // The moved blocks' callbacks join the old channel's, released after both detaches.
        cancelPending(true);
        fresh.close(true);
        reRegisterAfterFailure();
        return;
    }
    for (EventsHandle &e : oldPending)
        e.reset();  // cancels on the server
    for (CallbackRef &cb : oldCallbacks)
        if (cb)
            channel.callbacks.push_back(std::move(cb));
    channel.close(true);
    channel = std::move(fresh);
    trace(TFIBTraceFlag::tfMisc, [] { return QStringLiteral("[Events] moved to a fresh attachment"); });
}

void EventAlerterPrivate::reRegisterAfterFailure() {
    try {
        doRegister();
    } catch (const std::exception &) {
        doUnregister(false);
        scheduleRetry();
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
            reRegisterAfterFailure();
        });
    }
    retry->start(db ? db->restoreInterval() : 2000);
}

void EventAlerterPrivate::onCallback(quint64 gen, const QByteArray &data) {
    // Which block answered? Answers of earlier (cancelled or replaced) registrations are ignored.
    Block *found = nullptr;
    for (Block &b : blocks)
        if (b.gen == gen && b.events && b.callback)
            found = &b;
    if (!found)
        return;
    Block &b = *found;
    if (data.isEmpty()) {
        // The event channel is gone: register again on a new attachment.
        trace(TFIBTraceFlag::tfMisc, [] { return QStringLiteral("[Events] event channel lost; registering again"); });
        doUnregister(false);
        if (wanted)
            reRegisterAfterFailure();
        return;
    }
    const QList<quint32> before = counts(b.epb);
    const QList<quint32> after = counts(data);
    const QStringList blockNames = b.names;
    const bool baseline = b.baseline;
    b.baseline = false;
    channel.fired.push_back(std::move(b.events));
    channel.callbacks.push_back(std::move(b.callback));
    b.epb = data;
    // Queue again before delivering, so that events posted while a handler runs are not lost.
    try {
        queue(channel.att.get(), b);
    } catch (const std::exception &) {
        doUnregister(false);
        scheduleRetry();
    }
    if (channel.fired.size() >= kFiredPerChannel && !blocks.empty())
        moveToFreshChannel();
    if (baseline)
        return;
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

/*
 * Wraps the Firebird object interface for the tests and turns every client error into
 * std::runtime_error through guarded. FbSession holds one attachment and a transaction that starts
 * on demand; exec, rows, columns and scalar share it until commit or rollback clears it, while
 * execCommit runs in a short transaction of its own. rows asks the server to convert every output
 * column to nullable UTF8 text and copies each value into an optional string. EventWatch queues
 * event requests on a session's attachment and compares the counts delivered to a
 * reference-counted callback against a baseline taken from the first delivery. Because a delivered
 * request is finished, waitFor queues the next one after each delivery.
 */
#include "fbsession.h"

#include <atomic>

#include <ibase.h>

#include <cstring>
#include <stdexcept>

using namespace Firebird;

namespace kalmora::test {

namespace {

// Looked up at each use rather than stored; status objects, the util interface and the dispatcher
// all come from it.
IMaster *master() { return fb_get_master_interface(); }

// Runs F with a throwing status; turns a Firebird error into std::runtime_error.
template <typename F>
auto guarded(F &&f) {
    // The wrapper makes any failing client call throw FbException, so F can chain calls without
    // checking return codes.
    ThrowStatusWrapper status(master()->getStatus());
    try {
        return f(&status);
    } catch (const FbException &e) {
        char text[2048];
        // The message is cut to 2048 bytes and copied into the runtime_error before the status is
        // disposed.
        master()->getUtilInterface()->formatStatus(text, sizeof text, e.getStatus());
        status.dispose();
        throw std::runtime_error(text);
    }
}

// Each column gets this much room in the output message after its 2-byte length prefix.
constexpr unsigned kTextLength = 4000;   // bytes of one result column read as text
constexpr unsigned kUtf8 = 4;            // character set id of UTF8

} // namespace

FbSession::FbSession(const std::string &database, const std::string &user,
                     const std::string &password, const std::string &role) {
    att_ = guarded([&](ThrowStatusWrapper *st) {
        // The connection parameter block starts empty and is filled one item at a time.
        IXpbBuilder *dpb = master()->getUtilInterface()->getXpbBuilder(st, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(st, isc_dpb_user_name, user.c_str());
        dpb->insertString(st, isc_dpb_password, password.c_str());
        // Text then travels in UTF8, which matches the character set rows asks for through kUtf8.
        dpb->insertString(st, isc_dpb_lc_ctype, "UTF8");
        // Without a role the attachment uses the user's default rights.
        if (!role.empty())
            dpb->insertString(st, isc_dpb_sql_role_name, role.c_str());
        IProvider *provider = master()->getDispatcher();
        IAttachment *att = provider->attachDatabase(st, database.c_str(), dpb->getBufferLength(st),
                                                    dpb->getBuffer(st));
        // Once the attachment exists, neither the provider nor the builder is needed any more.
        provider->release();
        dpb->dispose();
        return att;
    });
}

FbSession::~FbSession() {
    // Uses a status of its own rather than guarded, because a destructor must not throw.
    ThrowStatusWrapper st(master()->getStatus());
    try {
        if (tra_)
            tra_->rollback(&st);
        // A rollback or detach that succeeds also frees the object, so the pointer is cleared at
        // once. If either throws, the pointer stays set and the object is released below instead.
        tra_ = nullptr;
        if (att_)
            att_->detach(&st);
        att_ = nullptr;
    } catch (const FbException &) {
    }
    if (tra_)
        tra_->release();
    if (att_)
        att_->release();
    st.dispose();
}

ITransaction *FbSession::transaction() {
    // Started with default parameters on first use. Later calls get the same transaction until
    // commit or rollback clears tra_.
    if (!tra_)
        tra_ = guarded([&](ThrowStatusWrapper *st) { return att_->startTransaction(st, 0, nullptr); });
    return tra_;
}

void FbSession::exec(const std::string &sql) {
    ITransaction *tra = transaction();
    guarded([&](ThrowStatusWrapper *st) {
        // There is no input or output message, so the statement can take no parameters and return
        // no rows; values go inline in the SQL. Nothing is committed here.
        att_->execute(st, tra, 0, sql.c_str(), SQL_DIALECT_V6, nullptr, nullptr, nullptr, nullptr);
        // guarded deduces its return type from F, so the lambda returns a dummy value.
        return 0;
    });
}

// Leaves tra_ alone: the session's open transaction is neither used nor committed, and this work
// survives a later rollback().
void FbSession::execCommit(const std::string &sql) {
    guarded([&](ThrowStatusWrapper *st) {
        ITransaction *tra = att_->startTransaction(st, 0, nullptr);
        try {
            att_->execute(st, tra, 0, sql.c_str(), SQL_DIALECT_V6, nullptr, nullptr, nullptr, nullptr);
            tra->commit(st);
        } catch (...) {
            // The rollback gets its own status so that st still describes the first error. The
            // bare throw rethrows that error, so guarded formats it rather than a rollback error.
            ThrowStatusWrapper st2(master()->getStatus());
            try {
                tra->rollback(&st2);
            } catch (const FbException &) {
                // A failed rollback leaves the object alive, so it is released here and the
                // rollback's own error is dropped.
                tra->release();
            }
            st2.dispose();
            throw;
        }
        return 0;
    });
}

void FbSession::commit() {
    // Does nothing when no transaction is open.
    if (!tra_)
        return;
    guarded([&](ThrowStatusWrapper *st) {
        tra_->commit(st);
        return 0;
    });
    // tra_ is cleared only after the commit succeeds. If the commit throws, the transaction can
    // still be ended by rollback or by the destructor.
    tra_ = nullptr;
}

void FbSession::rollback() {
    if (!tra_)
        return;
    guarded([&](ThrowStatusWrapper *st) {
        tra_->rollback(st);
        return 0;
    });
    // As in commit, tra_ is cleared only after success.
    tra_ = nullptr;
}

std::vector<Row> FbSession::rows(const std::string &sql) {
    ITransaction *tra = transaction();
    return guarded([&](ThrowStatusWrapper *st) {
        // Prefetching metadata lets the output description be read without another round trip.
        IStatement *stmt = att_->prepare(st, tra, 0, sql.c_str(), SQL_DIALECT_V6,
                                         IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata *meta = stmt->getOutputMetadata(st);
        const unsigned n = meta->getCount(st);
        // The builder starts as a copy of the statement's own output layout and is reshaped column
        // by column below.
        IMetadataBuilder *builder = meta->getBuilder(st);
        for (unsigned i = 0; i < n; ++i) {
            // The odd type code marks the column nullable, so each value gets a null indicator.
            // Type, length and character set together make the server convert every column to UTF8
            // text; a numeric(15,2) value of -50000, for example, arrives as "-50000.00".
            builder->setType(st, i, SQL_VARYING + 1);
            builder->setLength(st, i, kTextLength);
            builder->setCharSet(st, i, kUtf8);
        }
        IMessageMetadata *out = builder->getMetadata(st);
        builder->release();
        meta->release();
        // One buffer, sized from the reshaped layout, is reused for every fetch.
        std::vector<unsigned char> buffer(out->getMessageLength(st));
        IResultSet *rs = stmt->openCursor(st, tra, nullptr, nullptr, out, 0);
        std::vector<Row> result;
        // The loop ends when no row is left; any error throws through st.
        while (rs->fetchNext(st, buffer.data()) == IStatus::RESULT_OK) {
            Row row;
            for (unsigned i = 0; i < n; ++i) {
                // A nonzero indicator means SQL NULL, which is stored as an empty optional.
                const short null = *reinterpret_cast<short *>(&buffer[out->getNullOffset(st, i)]);
                if (null) {
                    row.emplace_back();
                    continue;
                }
                const unsigned char *p = &buffer[out->getOffset(st, i)];
                unsigned short len;
                // A varchar is a 2-byte length followed by the bytes. memcpy avoids an unaligned
                // read. "ИВТ" is 6 bytes in UTF8, so len is 6 and the string takes the 6 bytes
                // after the prefix.
                std::memcpy(&len, p, sizeof len);
                row.emplace_back(std::string(reinterpret_cast<const char *>(p + 2), len));
            }
            result.push_back(std::move(row));
        }
        rs->close(st);
        out->release();
        stmt->free(st);
        return result;
    });
}

Value FbSession::scalar(const std::string &sql) {
    // Fetches the whole result and keeps only one value. NULL, no row and no column all give an
    // empty optional.
    const auto r = rows(sql);
    if (r.empty() || r.front().empty())
        return {};
    return r.front().front();
}

std::vector<std::string> FbSession::columns(const std::string &sql) {
    ITransaction *tra = transaction();
    return guarded([&](ThrowStatusWrapper *st) {
        // The statement is prepared but no cursor is opened, so a select is never run; only its
        // output description is read.
        IStatement *stmt = att_->prepare(st, tra, 0, sql.c_str(), SQL_DIALECT_V6,
                                         IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata *meta = stmt->getOutputMetadata(st);
        std::vector<std::string> names;
        for (unsigned i = 0, n = meta->getCount(st); i < n; ++i)
            names.emplace_back(meta->getAlias(st, i));
        meta->release();
        stmt->free(st);
        return names;
    });
}

// ---- events ------------------------------------------------------------------------------------

class EventWatch::Callback : public IEventCallbackImpl<Callback, ThrowStatusWrapper> {
public:
    // Shares the watch's State, so the state stays valid while the client library still holds the
    // callback.
    explicit Callback(std::shared_ptr<State> state) : state_(std::move(state)) {}
    // The watch holds one reference; the client library holds its own while it may still call.
    void addRef() override { ++refs_; }
    // The count starts at 1 for the watch's own reference. The object deletes itself when the last
    // holder releases it.
    int release() override {
        if (--refs_ == 0) {
            delete this;
            return 0;
        }
        return 1;
    }
    // Runs on the client library's event thread. It copies the counts under the mutex and
    // increments deliveries even when no buffer comes, so every call wakes the waiters.
    void eventCallbackFunction(unsigned length, const unsigned char *events) override {
        std::lock_guard lock(state_->mutex);
        if (events && length)
            state_->latest.assign(events, events + length);
        ++state_->deliveries;
        state_->cv.notify_all();
    }

private:
    // Atomic because addRef and release may be called from both the event thread and the watch's
    // thread.
    std::atomic<int> refs_{1};
    std::shared_ptr<State> state_;
};

EventWatch::EventWatch(FbSession &session, const std::vector<std::string> &names)
    : session_(session), names_(names), state_(std::make_shared<State>()) {
    // Layout: a version byte, then for each name a length byte, the name and 4 count bytes.
    // {"chat"} gives 1, 4, 'c', 'h', 'a', 't', 0, 0, 0, 0, which is 10 bytes.
    block_.push_back(1);   // version of the event block
    for (const std::string &n : names_) {
        block_.push_back(static_cast<unsigned char>(n.size()));
        block_.insert(block_.end(), n.begin(), n.end());
        block_.insert(block_.end(), 4, 0);
    }
    // The client library may call the callback even after a request is cancelled: it keeps its
    // own reference to the callback object for as long as it may.
    callback_ = new Callback(state_);
    // The first delivery comes at once with the current counts: they are the baseline.
    queue();
    std::unique_lock lock(state_->mutex);
    // Waits at most 10 seconds for that first delivery.
    state_->cv.wait_for(lock, std::chrono::seconds(10), [this] { return state_->deliveries > 0; });
    baseline_ = state_->latest;
    // The next request then fires only when a count rises above these counts.
    block_ = state_->latest;
    // The callback locks the same mutex and may run during queEvents, so the lock is dropped
    // before queuing.
    lock.unlock();
    queue();
}

EventWatch::~EventWatch() {
    if (events_) {
        ThrowStatusWrapper st(master()->getStatus());
        try {
            // A cancel that succeeds frees the request; one that fails is released instead.
            events_->cancel(&st);
        } catch (const FbException &) {
            events_->release();
        }
        st.dispose();
    }
    // Fired requests are kept alive until now; see queue.
    for (IEvents *e : fired_)
        e->release();
    // Drops only the watch's reference; the callback lives on while the library holds its own.
    callback_->release();
}

void EventWatch::queue() {
    // A request that has fired is done, but releasing its object would cancel the requests
    // of the attachment: the objects are kept until the watch ends.
    if (events_)
        fired_.push_back(events_);
    events_ = guarded([&](ThrowStatusWrapper *st) {
        // Queued on the attachment of the session given to the constructor; a failure throws
        // runtime_error.
        return session_.attachment()->queEvents(st, callback_, static_cast<unsigned>(block_.size()),
                                                block_.data());
    });
}

std::map<std::string, unsigned> EventWatch::countsOf(const std::vector<unsigned char> &block) const {
    std::map<std::string, unsigned> counts;
    // Position 0 holds the version byte and is skipped. An empty block gives an empty map.
    size_t p = 1;
    while (p < block.size()) {
        const size_t len = block[p++];
        std::string name(reinterpret_cast<const char *>(&block[p]), len);
        p += len;
        // The count is 4 bytes, lowest byte first. The entry 4, 'c', 'h', 'a', 't', 3, 0, 0, 0
        // yields counts["chat"] = 3.
        unsigned c = block[p] | block[p + 1] << 8 | block[p + 2] << 16 | unsigned(block[p + 3]) << 24;
        p += 4;
        counts[name] = c;
    }
    return counts;
}

unsigned EventWatch::waitFor(const std::string &name, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(state_->mutex);
    for (;;) {
        const auto now = countsOf(state_->latest), base = countsOf(baseline_);
        // Posts since the baseline. With a baseline of 5 and latest counts of 7 for "chat", seen
        // is 2. A name missing from the latest counts gives 0.
        const unsigned seen = now.count(name) ? now.at(name) - (base.count(name) ? base.at(name) : 0) : 0;
        if (seen > 0)
            return seen;
        // Read before the lock is dropped for queue. A delivery that arrives meanwhile still
        // changes deliveries and ends the wait at once.
        const unsigned before = state_->deliveries;
        // A delivery ends the queued request: queue the next one from the latest counts.
        if (!state_->latest.empty() && block_ != state_->latest) {
            block_ = state_->latest;
            lock.unlock();
            queue();
            lock.lock();
        }
        // Returns 0 once the deadline passes with no new delivery.
        if (!state_->cv.wait_until(lock, deadline, [&] { return state_->deliveries != before; }))
            return 0;
    }
}

void EventWatch::reset() {
    std::lock_guard lock(state_->mutex);
    // Only the baseline moves; block_ keeps matching the request that is queued.
    baseline_ = state_->latest;
}

} // namespace kalmora::test

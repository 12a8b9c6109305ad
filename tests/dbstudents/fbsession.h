#pragma once
// A small Firebird session for the database tests, straight on the client library's
// object interface: statements with values inline, every result column read as text,
// and waiting for database events on a second attachment.
#include <firebird/Interface.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kalmora::test {

using Value = std::optional<std::string>;   // NULL is an empty optional
using Row = std::vector<Value>;

class FbSession {
public:
    // Connects to DATABASE as USER (with ROLE when not empty); the connection character
    // set is UTF8. Throws std::runtime_error with the server's message on failure.
    FbSession(const std::string &database, const std::string &user, const std::string &password,
              const std::string &role = {});
    ~FbSession();
    FbSession(const FbSession &) = delete;
    FbSession &operator=(const FbSession &) = delete;

    // Runs a statement in the current transaction (started on demand).
    void exec(const std::string &sql);
    // Runs a statement in a transaction of its own and commits it (DDL, set-up).
    void execCommit(const std::string &sql);
    // The rows of a select, each column converted to text by the server.
    std::vector<Row> rows(const std::string &sql);
    // The first column of the first row (an empty optional for NULL or no row).
    Value scalar(const std::string &sql);
    // The column names (aliases) of a statement's result.
    std::vector<std::string> columns(const std::string &sql);
    void commit();
    void rollback();

    Firebird::IAttachment *attachment() { return att_; }

private:
    Firebird::ITransaction *transaction();

    Firebird::IAttachment *att_ = nullptr;
    Firebird::ITransaction *tra_ = nullptr;
};

// Counts the posts of some events on an attachment of its own.
class EventWatch {
public:
    EventWatch(FbSession &session, const std::vector<std::string> &names);
    ~EventWatch();
    EventWatch(const EventWatch &) = delete;
    EventWatch &operator=(const EventWatch &) = delete;

    // Waits until NAME has been posted at least once since the watch started (or since the
    // last reset) or TIMEOUT passes; returns the number of posts seen.
    unsigned waitFor(const std::string &name, std::chrono::milliseconds timeout);
    // Forgets the posts seen so far.
    void reset();

private:
    class Callback;
    void queue();
    std::map<std::string, unsigned> countsOf(const std::vector<unsigned char> &block) const;

    // What the client library's event thread shares with the watch; it outlives the watch,
    // since a cancelled request may still be answered after the watch has ended.
    struct State {
        std::mutex mutex;
        std::condition_variable cv;
        std::vector<unsigned char> latest;   // counts of the last delivery
        unsigned deliveries = 0;
    };

    FbSession &session_;
    std::vector<std::string> names_;
    std::vector<unsigned char> block_;    // the event block handed to the server
    std::vector<unsigned char> baseline_; // counts when the watch started or was reset
    std::shared_ptr<State> state_;
    Callback *callback_ = nullptr;
    Firebird::IEvents *events_ = nullptr;
    std::vector<Firebird::IEvents *> fired_;
};

} // namespace kalmora::test

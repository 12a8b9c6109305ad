#pragma once
// Database event listener.
//
//   TSIBfibEventAlerter alerter;  alerter.setObjectName("SIBfibEventAlerter");
//   alerter.setDatabase(&db);
//   alerter.setEvents({"chat", "login_out", "new_version", "test"});
//   alerter.OnEventAlert = [](TSIBfibEventAlerter &, const QString &name, int count) { ... };
//
// With autoRegister() on (the default) the events are registered as soon as the connection is
// open (and again after a restored connection). Each posted event is delivered on the thread of the
// alerter (the GUI thread) through the Qt event loop, with the number of times it was posted since
// the last delivery; the registration is renewed after every delivery. The server's first answer
// to a registration (the current counts) is not delivered. When the server's event channel is cut,
// the alerter notices it and registers again. Unregistering (and closing the connection) cancels
// the registration cleanly.
#include "FIBGlobal.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

namespace fib::detail {
struct EventAlerterPrivate;
}

class TSIBfibEventAlerter : public QObject {
    Q_OBJECT

public:
    using TEventAlert = std::function<void(TSIBfibEventAlerter &, const QString &eventName, int eventCount)>;

    explicit TSIBfibEventAlerter(QObject *parent = nullptr);
    ~TSIBfibEventAlerter() override;

    TpFIBDatabase *database() const;
    void setDatabase(TpFIBDatabase *db);
    QStringList events() const;
    void setEvents(const QStringList &names);  // re-registers when registered
    bool autoRegister() const;
    void setAutoRegister(bool on);

    void registerEvents();
    void unRegisterEvents();
    bool registered() const;
    // The server has answered the registration with its current counts: events posted from now on
    // are delivered (an event posted before the answer arrives may count as already seen).
    bool ready() const;

    TEventAlert OnEventAlert;  // "SIBfibEventAlerterEventAlert(Sender, EventName, EventCount)"

    fib::detail::EventAlerterPrivate *d_func() const { return d.get(); }

signals:
    void eventAlert(const QString &eventName, int eventCount);

private:
    std::unique_ptr<fib::detail::EventAlerterPrivate> d;
};

#pragma once
// Process-wide handler of database errors.
//
// Every EFIBError the layer raises passes through the error handlers before it is thrown: each
// living TpFibErrorHandler whose options() include the error's kind calls OnFIBErrorEvent, newest
// handler first. The handler may
//   - let the error pass (doRaise stays true),
//   - throw an exception of its own, which propagates in place of the database error,
//   - set doRaise to false: the call then fails with the silent EFIBAbort.
//
//   auto *h = new TpFibErrorHandler(dataModule);
//   h->OnFIBErrorEvent = [](TpFibErrorHandler &, EFIBError &e, TKindIBError kind, bool &doRaise) {
//       if (e.message().contains("alidation error for column ")) throw std::runtime_error(...);
//   };
#include "FIBErrors.h"
#include "FIBGlobal.h"

#include <QObject>
#include <QSet>

#include <functional>

class TpFibErrorHandler : public QObject {
    Q_OBJECT

public:
    using TFIBErrorEvent = std::function<void(TpFibErrorHandler &, EFIBError &, TKindIBError, bool &doRaise)>;

    explicit TpFibErrorHandler(QObject *parent = nullptr);
    ~TpFibErrorHandler() override;

    // Kinds passed to OnFIBErrorEvent; every kind by default.
    QSet<TKindIBError> options() const { return m_options; }
    void setOptions(const QSet<TKindIBError> &kinds) { m_options = kinds; }

    TFIBErrorEvent OnFIBErrorEvent;  // "pFibErrorHandler1FIBErrorEvent(Sender, ErrorValue, KindIBError, var DoRaise)"

    // Internal: passes an error through every handler; returns normally when it is to be thrown.
    static void handle(EFIBError &error);

signals:
    void errorRaised(const QString &message, TKindIBError kind);

private:
    QSet<TKindIBError> m_options;
};

namespace fib {
// Passes the error through the handlers and throws it (or what a handler throws instead).
[[noreturn]] void raise(EFIBError error);
}

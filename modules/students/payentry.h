#pragma once
// Entries of a student's payment account (PAY), whose key is the student and the moment: what
// the windows that write entries share.
#include <QDateTime>
#include <QVariant>

class TpFIBQuery;

// An entry of the student at that moment (parameters S, P).
extern const char *const kPayEntryAtSQL;

// The first second from `start` on at which the student has no entry, read with `taken`, a query
// of kPayEntryAtSQL: two entries of one moment would meet on the account's key.
QDateTime FirstFreeMoment(TpFIBQuery &taken, const QVariant &student, QDateTime start);

#pragma once
// The program's clock: the system's date and time, unless "now" has been fixed (the tests fix it,
// so that what depends on today's date gives the same answer on any day and across midnight).
#include <QDate>
#include <QDateTime>

namespace kalmora::clock {

// The current date and time: the system clock's, or the fixed moment.
QDateTime now();

// The current date: the system clock's, or the fixed moment's.
QDate today();

// Fixes now() and today() at MOMENT; an invalid moment returns them to the system clock.
void setFixedNow(const QDateTime &moment);

} // namespace kalmora::clock

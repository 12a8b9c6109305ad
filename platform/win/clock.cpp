/*
 * Gives the system time unless setFixedNow has stored a valid moment; one mutex guards that shared
 * moment.
 */
#include "clock.h"

#include <mutex>

namespace kalmora::clock {

namespace {

std::mutex &fixedMutex() {
    static std::mutex m;
    return m;
}

QDateTime &fixed() {
    static QDateTime moment;
    return moment;
}

} // namespace

QDateTime now() {
    {
        std::lock_guard lock(fixedMutex());
        if (fixed().isValid())
            return fixed();
    }
    // The system clock is read after the lock is released.
    return QDateTime::currentDateTime();
}

QDate today() {
    return now().date();
}

void setFixedNow(const QDateTime &moment) {
    std::lock_guard lock(fixedMutex());
    fixed() = moment;
}

} // namespace kalmora::clock

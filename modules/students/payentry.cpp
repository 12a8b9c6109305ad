/*
 * Finds the first second, from a given moment on, at which a student has no PAY entry. It runs one
 * counting query per second and tries at most 86400 seconds, one day, closing the query after each
 * read so it can run again.
 */
#include "payentry.h"

#include "TpFIBQuery.h"

const char *const kPayEntryAtSQL = "select count(*) from PAY where STUDENT_ID = :S and PAY_DATE = :P";

QDateTime FirstFreeMoment(TpFIBQuery &taken, const QVariant &student, QDateTime start) {
    for (int guard = 0; guard < 86400; ++guard, start = start.addSecs(1)) {
        taken.setParamValue(QStringLiteral("S"), student);
        taken.setParamValue(QStringLiteral("P"), start);
        taken.execQuery();
        const bool busy = taken.field(0).asInteger() > 0;
        taken.close();
        if (!busy)
            return start;
    }
    return start;
}

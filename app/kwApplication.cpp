#include "kwApplication.h"

#include "FIBErrors.h"
#include "FIBFormat.h"
#include "messages.h"
#include "regini.h"

#include <QDateTime>

#include <cstdlib>
#include <exception>

TkwApplication::TkwApplication(int &argc, char **argv) : QApplication(argc, argv) {
    setSilentExceptionTest([](const std::exception &e) { return dynamic_cast<const EFIBAbort *>(&e) != nullptr; });
}

bool TkwApplication::notify(QObject *receiver, QEvent *event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        ShowException(e);
    } catch (...) {
        ShowErrorText(QStringLiteral("Неизвестная ошибка"));
    }
    return false;
}

void InitializeUnits() {
    fib::formatSettings().shortMonthNames = {
        QStringLiteral("января"), QStringLiteral("февраля"), QStringLiteral("марта"), QStringLiteral("апреля"),
        QStringLiteral("мая"), QStringLiteral("июня"), QStringLiteral("июля"), QStringLiteral("августа"),
        QStringLiteral("сентября"), QStringLiteral("октября"), QStringLiteral("ноября"), QStringLiteral("декабря")};
    std::srand(static_cast<unsigned>(QDateTime::currentMSecsSinceEpoch()));
    createProgramSettings();
}

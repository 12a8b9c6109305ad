#include "FIBUserMessages.h"

#include "FIBErrors.h"

#include <QRegularExpression>

#include <ibase.h>
#include <iberror.h>

namespace fib {

namespace {

// Errors raised by this layer itself carry a Russian text already; the server's begin in English.
bool isOwnText(const QString &message) {
    for (const QChar c : message)
        if (c.isLetter())
            return c.script() == QChar::Script_Cyrillic;
    return false;
}

} // namespace

bool UserMessage(const EFIBError &error, QString &text) {
    if (isOwnText(error.message()))
        return false;
    const QList<qint64> &codes = error.gdsCodes();
    auto has = [&codes](qint64 c) { return codes.contains(c); };
    // Most specific first: a foreign-key error carries isc_foreign_key and then its direction.
    if (has(isc_login))
        text = QStringLiteral("Неверное имя пользователя или пароль.");
    else if (has(isc_no_priv))
        text = QStringLiteral("Нет прав на это действие. Обратитесь к администратору базы данных.");
    else if (has(isc_unique_key_violation) || has(isc_no_dup))
        text = QStringLiteral("Такая запись уже есть: значение, которое не должно повторяться, уже занято.");
    else if (has(isc_foreign_key_references_present))
        text = QStringLiteral("Запись нельзя удалить или изменить: на неё ссылаются другие данные.");
    else if (has(isc_foreign_key_target_doesnt_exist))
        text = QStringLiteral("Запись ссылается на данные, которых нет в базе.");
    else if (has(isc_foreign_key))
        text = QStringLiteral("Изменение нарушает связь записи с другими данными.");
    else if (has(isc_lock_conflict) || has(isc_update_conflict) || has(isc_deadlock) || has(isc_lock_timeout))
        text = QStringLiteral("Запись сейчас изменяет другой пользователь. Повторите позже или перечитайте данные.");
    else if (has(isc_shutdown))
        text = QStringLiteral("База данных закрыта для обслуживания.");
    else if (has(isc_att_shutdown) || has(isc_conn_lost) || has(isc_lost_db_connection) || has(isc_net_read_err) ||
             has(isc_net_write_err))
        text = QStringLiteral("Связь с сервером базы данных прервана.");
    else if (has(isc_network_error))
        text = QStringLiteral("Нет связи с сервером базы данных.");
    else
        return false;
    return true;
}

QString RefusedObject(const EFIBError &error) {
    if (!error.hasCode(isc_no_priv))
        return {};
    static const QRegularExpression re(QStringLiteral("access to (\\w+) (\\S+)"));
    const QRegularExpressionMatch m = re.match(error.message());
    if (!m.hasMatch())
        return error.message().trimmed();
    const QString kind = m.captured(1).toUpper();
    const QString name = m.captured(2);
    const QString word = kind == QLatin1String("TABLE")       ? QStringLiteral("таблица")
                         : kind == QLatin1String("VIEW")      ? QStringLiteral("представление")
                         : kind == QLatin1String("PROCEDURE") ? QStringLiteral("процедура")
                         : kind == QLatin1String("COLUMN")    ? QStringLiteral("столбец")
                         : kind == QLatin1String("FUNCTION")  ? QStringLiteral("функция")
                         : kind == QLatin1String("PACKAGE")   ? QStringLiteral("пакет")
                                                              : kind.toLower();
    return word + QLatin1Char(' ') + name;
}

} // namespace fib

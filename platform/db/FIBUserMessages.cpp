/*
 * Turns an EFIBError into a Russian message for the user. UserMessage leaves alone any message
 * that isOwnText takes for the layer's own text. Otherwise it first tries refusedValueMessage,
 * which names the refused fields from the error's labels and status arguments. It then checks GDS
 * codes in a fixed order. BusyRecordMessage words lock errors from the busy object and holder.
 * RefusedObject names the object of a missing privilege from the server's text.
 */
#include "FIBUserMessages.h"

#include "FIBErrors.h"

#include <QRegularExpression>

#include <ibase.h>
#include <iberror.h>

namespace fib {

namespace {

// Errors raised by this layer itself carry a Russian text already; the server's begin in English.
bool isOwnText(const QString &message) {
    // Only the first letter decides: "Ошибка: table X" counts as own text and "validation error
    // ..." does not. A message without letters is treated as the server's.
    for (const QChar c : message)
        if (c.isLetter())
            return c.script() == QChar::Script_Cyrillic;
    return false;
}

// «Дата», or «Курс», «Группа».
QString quotedLabels(const QStringList &labels) {
    QStringList quoted;
    for (const QString &l : labels)
        quoted << QStringLiteral("«%1»").arg(l);
    return quoted.join(QStringLiteral(", "));
}

// "длиннее 256 знаков", "длиннее 21 знака".
QString characters(int n) {
    // Numbers ending in 1, except those ending in 11, take the singular form: 21 and 101 give
    // "знака", 11 and 256 give "знаков".
    return (n % 10 == 1 && n % 100 != 11) ? QStringLiteral("%1 знака").arg(n) : QStringLiteral("%1 знаков").arg(n);
}

const QString kNotSaved = QStringLiteral(": запись не сохранена.");

// The message for a value the server refused, naming the field; empty for other errors.
QString refusedValueMessage(const EFIBError &error) {
    auto has = [&error](qint64 c) { return error.hasCode(c); };
    const QStringList &labels = error.columnLabels();
    // The wording depends on how many labels the error carries. With none, the validation, unique
    // and foreign-key cases return empty, so UserMessage goes on to its code checks. With none, a
    // check violation or an overflowing value still gets a general message here.
    const bool one = labels.size() == 1;
    const bool many = labels.size() > 1;
    if (has(isc_not_valid)) {
        if (!one)
            return {};
        // The arguments are the column and the value as the server prints it.
        const QStringList &args = error.statusArguments();
        const QString value = args.size() >= 2 ? args.at(1) : QString();
        // This printed value is taken as a NOT NULL refusal rather than as a bad value.
        if (value == QLatin1String("*** null ***"))
            return QStringLiteral("Не заполнено поле «%1»").arg(labels.first()) + kNotSaved;
        return QStringLiteral("Значение «%1» недопустимо в поле «%2»").arg(value, labels.first()) + kNotSaved;
    }
    if (has(isc_string_truncation)) {
        if (!one)
            return QStringLiteral("Текст длиннее, чем вмещает поле базы данных") + kNotSaved;
        // columnLimit is 0 when unknown, and then no length is named.
        if (error.columnLimit() > 0)
            return QStringLiteral("Текст в поле «%1» длиннее %2").arg(labels.first(), characters(error.columnLimit())) +
                   kNotSaved;
        return QStringLiteral("Текст в поле «%1» слишком длинный").arg(labels.first()) + kNotSaved;
    }
    if (has(isc_numeric_out_of_range)) {
        if (!one)
            return QStringLiteral("Число больше, чем вмещает поле базы данных") + kNotSaved;
        return QStringLiteral("Число в поле «%1» больше, чем оно вмещает").arg(labels.first()) + kNotSaved;
    }
    if (has(isc_check_constraint)) {
        if (one)
            return QStringLiteral("Недопустимое значение в поле «%1»").arg(labels.first()) + kNotSaved;
        if (many)
            return QStringLiteral("Недопустимое сочетание значений в полях %1").arg(quotedLabels(labels)) + kNotSaved;
        return QStringLiteral("Значения записи не проходят проверку базы данных") + kNotSaved;
    }
    if (has(isc_unique_key_violation) || has(isc_no_dup)) {
        if (one)
            return QStringLiteral("Значение поля «%1» уже есть в другой записи").arg(labels.first()) + kNotSaved;
        if (many)
            return QStringLiteral("Такое сочетание значений полей %1 уже есть в другой записи").arg(quotedLabels(labels)) +
                   kNotSaved;
        return {};
    }
    if (has(isc_foreign_key_target_doesnt_exist)) {
        if (one)
            return QStringLiteral("В поле «%1» указано значение, которого нет в базе").arg(labels.first()) + kNotSaved;
        if (many)
            return QStringLiteral("В полях %1 указаны значения, которых нет в базе").arg(quotedLabels(labels)) + kNotSaved;
        return {};
    }
    return {};
}

} // namespace

// Returns true and sets text only when a message was found; on false, text is untouched. The login
// check comes before the privilege check, and the four lock-type codes all share
// BusyRecordMessage.
bool UserMessage(const EFIBError &error, QString &text) {
    if (isOwnText(error.message()))
        return false;
    const QList<qint64> &codes = error.gdsCodes();
    auto has = [&codes](qint64 c) { return codes.contains(c); };
    // Most specific first: a foreign-key error carries isc_foreign_key and then its direction.
    if (const QString refused = refusedValueMessage(error); !refused.isEmpty())
        text = refused;
    else if (has(isc_login))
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
        text = BusyRecordMessage(error);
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

// Joins whichever of the object and the holder are known with "; ". When neither is known, it
// gives the message without details.
QString BusyRecordMessage(const EFIBError &error) {
    QStringList known;
    for (const QString &part : {error.busyObject(), error.busyHolder()})
        if (!part.isEmpty())
            known << part;
    if (known.isEmpty())
        return QStringLiteral("Запись занята другим пользователем, повторите через минуту.");
    return QStringLiteral("Запись занята другим пользователем (%1), повторите через минуту.").arg(known.join(QStringLiteral("; ")));
}

// Works only for isc_no_priv errors and is empty otherwise. A message containing "access to TABLE
// PAY" gives "таблица PAY". Kinds outside the list are lower-cased as they are, and a message the
// pattern misses is returned whole, trimmed.
QString RefusedObject(const EFIBError &error) {
    if (!error.hasCode(isc_no_priv))
        return {};
    // Static, so the pattern is compiled once per process.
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

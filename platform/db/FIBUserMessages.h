#pragma once
// What the user reads for the server's errors: a message of the program's own, chosen by the
// error's GDS codes, with the server's text kept as its detail.
//
//   QString text;
//   if (fib::UserMessage(error, text)) box(text, /*detail*/ error.message());
#include <QString>

class EFIBError;

namespace fib {

// The program's message for an error the user meets (wrong user name or password, a unique or
// foreign-key violation, a record another user holds (BusyRecordMessage), a lost or shut
// connection, no permission); false for any other error, and for errors whose text is already
// the program's own. A value the server refused names the field by its label
// (EFIBError::columnLabels()): an empty NOT NULL field
// («Не заполнено поле «Дата»: запись не сохранена.»), a value a domain's check refuses, a text
// too long («Текст в поле «Сообщение» длиннее 256 знаков: запись не сохранена.»), a number out
// of range, a check, unique or foreign key.
bool UserMessage(const EFIBError &error, QString &text);

// For a record another transaction holds (lock conflict, lock time-out, update conflict,
// deadlock): «Запись занята другим пользователем (таблица PAY; пользователь KW_KASSA, 10.0.0.7),
// повторите через минуту.», naming in brackets what is known of the record and its holder.
QString BusyRecordMessage(const EFIBError &error);

// For an error of missing privileges (isc_no_priv, "no permission for SELECT access to TABLE
// PAY"): what is refused in the user's words, "таблица PAY"; empty for any other error.
QString RefusedObject(const EFIBError &error);

} // namespace fib

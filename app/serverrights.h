#pragma once
// Commands that write through statements of their own (not through a dataset, whose writes the
// data layer checks itself) declare the server rights they need. While the program's connection
// lacks one of them the command is disabled, and its hint and status text say which:
// «Нет прав на сервере: добавление записей в PAY».
//
//   RequireServerRight(aBill, TFIBRight::Insert, "PAY");
//   RequireServerRights(aMove, {{TFIBRight::Insert, "MOVEMENT"}, {TFIBRight::Update, "STUDENT", "GROUP_CODE"}});
//
// The rights are asked of TpFIBDatabase::privileges() (read once per connection): the connection
// given, or else the program's own (dmCommonData).
#include "TFIBPrivileges.h"

#include <QList>
#include <QString>

class TAction;
class TpFIBDatabase;

struct TServerRight {
    TFIBRight right;
    QString object;  // table, view, procedure or generator
    QString column;  // an update of one column; empty: the table
};

void RequireServerRights(TAction *action, const QList<TServerRight> &rights, TpFIBDatabase *db = nullptr);
inline void RequireServerRight(TAction *action, TFIBRight right, const QString &object, const QString &column = {},
                               TpFIBDatabase *db = nullptr) {
    RequireServerRights(action, {{right, object, column}}, db);
}

// The rights an action declared (none when it declared none).
QList<TServerRight> ServerRightsOf(const TAction *action);
// The declared rights that the privileges do not grant, in the user's words; empty when all are.
QString MissingServerRights(const QList<TServerRight> &rights, const TFIBPrivileges &privileges);

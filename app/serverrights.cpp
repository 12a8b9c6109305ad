/*
 * Keeps a static map from each action to the server rights it declared. RequireServerRights
 * appends to that list and installs a refusal check on the action. While a connection is open, the
 * check names every declared right its privileges lack.
 */
#include "serverrights.h"

#include "TpFIBDatabase.h"
#include "actions.h"
#include "data.h"

#include <QHash>
#include <QPointer>

namespace {

QHash<const TAction *, QList<TServerRight>> &declared() {
    static QHash<const TAction *, QList<TServerRight>> rights;
    return rights;
}

} // namespace

QString MissingServerRights(const QList<TServerRight> &rights, const TFIBPrivileges &privileges) {
    QStringList missing;
    for (const TServerRight &r : rights)
        if (!privileges.allows(r.right, r.object, r.column))
            missing << TFIBPrivileges::rightText(r.right, r.object, r.column);
    return missing.isEmpty() ? QString() : QStringLiteral("Нет прав на сервере: ") + missing.join(QStringLiteral(", "));
}

void RequireServerRights(TAction *action, const QList<TServerRight> &rights, TpFIBDatabase *db) {
    if (!action)
        return;
    QList<TServerRight> &all = declared()[action];
    // The cleanup is connected only on an action's first declaration, so repeated calls add no
    // duplicate handlers.
    if (all.isEmpty())
        QObject::connect(action, &QObject::destroyed, [action] { declared().remove(action); });
    all += rights;
    QPointer<TpFIBDatabase> given(db);
    const bool own = db == nullptr;
    action->SetRefusal([action, given, own]() -> QString {
        // Without a given database, the program's connection is looked up anew at each check. A
        // given database that has been destroyed reads null through the QPointer.
        TpFIBDatabase *d = own ? (dmCommonData ? dmCommonData->pFIBDatabase1 : nullptr) : given.data();
        // An absent or closed connection refuses nothing.
        if (!d || !d->connected())
            return {};
        // The list is read at check time, so rights declared later are included.
        return MissingServerRights(declared().value(action), d->privileges());
    });
}

QList<TServerRight> ServerRightsOf(const TAction *action) {
    return declared().value(action);
}

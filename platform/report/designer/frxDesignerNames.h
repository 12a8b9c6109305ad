#pragma once
// The Russian names the designer shows for kinds of bands and objects.
#include <QList>
#include <QPair>
#include <QString>

class TfrxBand;
struct QMetaObject;

// Band classes in the order of the "Бэнды" menu, with their captions.
QList<QPair<QString, QString>> frxBandKinds();
// "Данные 1 уровня" for TfrxMasterData, ...
QString frxBandKindCaption(const QMetaObject *meta);
// What the band's caption strip says: kind, name, dataset or condition.
QString frxBandCaption(const TfrxBand *band);
// "Текст" for TfrxMemoView, ... (the object's own description for other classes).
QString frxObjectCaption(const QMetaObject *meta);

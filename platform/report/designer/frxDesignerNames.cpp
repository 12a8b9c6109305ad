/*
 * Maps report class names to the Russian captions the designer shows, and falls back to the raw
 * class name for any class not listed. Band kinds and object kinds are kept in two separate lists.
 * frxBandCaption starts from the band list and adds the band's own name and its data or group
 * details.
 */
#include "frxDesignerNames.h"

#include "frxclass.h"

#include <QMetaObject>

// The list is built anew on each call. Its order is the order callers see, and frxBandKindCaption
// searches it in that order.
QList<QPair<QString, QString>> frxBandKinds() {
    return {
        {QStringLiteral("TfrxReportTitle"), QStringLiteral("Заголовок отчета")},
        {QStringLiteral("TfrxReportSummary"), QStringLiteral("Итог отчета")},
        {QStringLiteral("TfrxPageHeader"), QStringLiteral("Заголовок страницы")},
        {QStringLiteral("TfrxPageFooter"), QStringLiteral("Подвал страницы")},
        {QStringLiteral("TfrxColumnHeader"), QStringLiteral("Заголовок колонки")},
        {QStringLiteral("TfrxHeader"), QStringLiteral("Заголовок данных")},
        {QStringLiteral("TfrxMasterData"), QStringLiteral("Данные 1 уровня")},
        {QStringLiteral("TfrxDetailData"), QStringLiteral("Данные 2 уровня")},
        {QStringLiteral("TfrxSubdetailData"), QStringLiteral("Данные 3 уровня")},
        {QStringLiteral("TfrxFooter"), QStringLiteral("Подвал данных")},
        {QStringLiteral("TfrxGroupHeader"), QStringLiteral("Заголовок группы")},
        {QStringLiteral("TfrxGroupFooter"), QStringLiteral("Подвал группы")},
        {QStringLiteral("TfrxChild"), QStringLiteral("Дочерний бэнд")},
    };
}

QString frxBandKindCaption(const QMetaObject *meta) {
    // Only an exact class-name match counts, so a band class not in the list is shown by its own
    // class name.
    const QString cls = QString::fromLatin1(meta->className());
    for (const auto &k : frxBandKinds())
        if (k.first == cls)
            return k.second;
    return cls;
}

QString frxBandCaption(const TfrxBand *band) {
    QString s = frxBandKindCaption(band->metaObject()) + QStringLiteral(": ") + band->name();
    // A data band's suffix depends on its source. With a dataset name it names the dataset.
    // Without one it shows the row count when that is positive, and otherwise says there is no
    // dataset. For example, MasterData1 on dataset Q reads "Данные 1 уровня: MasterData1, набор
    // данных Q".
    if (auto data = qobject_cast<const TfrxDataBand *>(band))
        s += data->dataSetName().isEmpty() ? (data->rowCount() > 0 ? QStringLiteral(" (строк: %1)").arg(data->rowCount())
                                                                    : QStringLiteral(" (нет набора данных)"))
                                           : QStringLiteral(", набор данных ") + data->dataSetName();
    if (auto group = qobject_cast<const TfrxGroupHeader *>(band))
        s += QStringLiteral(", условие ") + (group->condition().isEmpty() ? QStringLiteral("не задано") : group->condition());
    return s;
}

QString frxObjectCaption(const QMetaObject *meta) {
    const QString cls = QString::fromLatin1(meta->className());
    // Built once on first use and searched the same way as the band list; any other class falls
    // back to its class name.
    static const QList<QPair<QString, QString>> names = {
        {QStringLiteral("TfrxMemoView"), QStringLiteral("Текст")},
        {QStringLiteral("TfrxPictureView"), QStringLiteral("Рисунок")},
        {QStringLiteral("TfrxLineView"), QStringLiteral("Линия")},
        {QStringLiteral("TfrxShapeView"), QStringLiteral("Прямоугольник")},
        {QStringLiteral("TfrxBarcodeView"), QStringLiteral("Штрихкод")},
        {QStringLiteral("TfrxCrossView"), QStringLiteral("Кросс-таблица")},
        {QStringLiteral("TfrxQRcode"), QStringLiteral("QR-код")},
    };
    for (const auto &n : names)
        if (n.first == cls)
            return n.second;
    return cls;
}

/*
 * Computes the grid colours once and fills grid pick lists and key lists from the database. The
 * two shared datasets of dmCommonData (dsOKIN and TempDataSet) are closed, given new parameters or
 * SQL, and reopened on every call, so each call replaces what the previous one read. Field and
 * table names pass fib::checkIdentifier and the order word is limited to ASC or DESC before any of
 * them goes into SQL text. Missing datasets, grids or columns throw EDatabaseError. The file also
 * sets up writing through a view, reads a department number from a user name and builds
 * distance-learning addresses.
 */
#include "kwUtils.h"

#include "DBGridEh.h"
#include "FIBErrors.h"
#include "TpFIBDataSet.h"
#include "TpFIBQuery.h"
#include "data.h"
#include "regini.h"

#include <QApplication>
#include <QPalette>

QColor LightenColor(const QColor &color, int percent) {
    const QColor c = color.toRgb();
    // Example with percent 50: for 230 the gap is 25, (25*50+50)/100 = 13, giving 243; for 240,
    // (15*50+50)/100 = 8, giving 248. So ReadOnlyOdd is (243, 243, 248).
    auto up = [percent](int v) { return v + ((255 - v) * percent + 50) / 100; };
    return QColor(up(c.red()), up(c.green()), up(c.blue()));
}

const TGridColors &GridColors() {
    // A function-local static is built on the first call only, so the palette's tooltip colour is
    // sampled then, and later palette changes are not seen.
    static const TGridColors colors = [] {
        TGridColors g;
        g.ReadOnlyEven = QColor(230, 230, 240);
        g.ReadOnlyOdd = LightenColor(g.ReadOnlyEven, 50);
        g.FilterEven = QColor(196, 228, 255);
        g.FilterOdd = LightenColor(g.FilterEven, 70);
        g.InfoEven = QApplication::palette().color(QPalette::ToolTipBase);
        g.InfoOdd = LightenColor(g.InfoEven, 70);
        return g;
    }();
    return colors;
}

namespace {

TpFIBDataSet &requireDataSet(TpFIBDataSet *ds, const char *name) {
    // Raises a readable error naming the dataset, instead of dereferencing a null pointer when
    // dmCommonData or its dataset is absent.
    if (!ds)
        throw EDatabaseError(QStringLiteral("Нет набора данных %1").arg(QLatin1String(name)));
    return *ds;
}

// "ASC", "DESC" or nothing: the only order words the lists accept.
QString checkedOrderWord(const QString &orderBy) {
    const QString o = orderBy.trimmed().toUpper();
    if (!o.isEmpty() && o != QLatin1String("ASC") && o != QLatin1String("DESC"))
        throw EDatabaseError(QStringLiteral("Неверный порядок сортировки: %1").arg(orderBy));
    return o;
}

} // namespace

void FillColumnLists(TColumnEh *column) {
    column->KeyList().clear();
    column->PickList().clear();
    const QString name = column->FieldName();
    // Example: "OK$IN_07" has '_' at 5, so mid(6, 2) is "07" and the facet is 7. With no '_', or
    // with non-digits there, ok stays false and the call throws.
    const int us = int(name.indexOf(QLatin1Char('_')));
    bool ok = false;
    const int faset = us >= 0 ? name.mid(us + 1, 2).toInt(&ok) : 0;
    if (!ok)
        throw EDatabaseError(QStringLiteral("\"%1\" is not a valid integer value").arg(us >= 0 ? name.mid(us + 1, 2) : QString()));
    TpFIBDataSet &okin = requireDataSet(dmCommonData ? dmCommonData->dsOKIN : nullptr, "dsOKIN");
    // The dataset is closed before FASET is set so that open() runs the query again with the new
    // facet. fetchAll() makes recordCount() cover every row.
    okin.close();
    okin.paramByName(QStringLiteral("FASET")).setValue(faset);
    okin.open();
    okin.fetchAll();
    TFIBField &val = okin.fieldByName(QStringLiteral("VAL"));
    TFIBField &nm = okin.fieldByName(QStringLiteral("NAME"));
    for (int r = 0; r < okin.recordCount(); ++r) {
        const QVariant v = okin.value(r, val.index());
        // A null VAL still adds an empty key, so KeyList and PickList stay aligned index by index.
        column->KeyList().append(v.isNull() ? QString() : okin.displayText(r, val.index()));
        column->PickList().append(okin.value(r, nm.index()).toString());
    }
    column->ButtonStyle = TColumnButtonStyleEh::cbsAuto;
    column->Grid()->LayoutColumns();
}

void FillOkinColumns(TDBGridEh *grid) {
    for (TColumnEh *c : grid->Columns().toList()) {
        // Columns whose pick list is already filled are skipped, so repeated calls query only the
        // columns not yet filled.
        if (!c->FieldName().startsWith(QLatin1String("OK$IN")) || !c->PickList().isEmpty())
            continue;
        // The filled lists act as the column's value list: a drop-down limited to them.
        c->ButtonStyle = TColumnButtonStyleEh::cbsAuto;
        c->LimitToList = true;
        FillColumnLists(c);
    }
}

QString GetPicklistFromTable(const QString &aFieldName, const QString &Table1, const QString &OrderBy) {
    fib::checkIdentifier(aFieldName, "field");
    fib::checkIdentifier(Table1, "table");
    const QString order = checkedOrderWord(OrderBy);
    TpFIBDataSet &t = requireDataSet(dmCommonData ? dmCommonData->TempDataSet : nullptr, "TempDataSet");
    t.close();
    // "order by 1" sorts on the single selected column. An empty order word leaves the database's
    // default direction.
    t.setSelectSQL(QStringLiteral("select distinct %1 from %2 order by 1 %3").arg(aFieldName, Table1, order));
    t.open();
    t.fetchAll();
    QString text;
    for (int r = 0; r < t.recordCount(); ++r)
        text += (t.isNull(r, 0) ? QString() : t.value(r, 0).toString()) + QStringLiteral("\r\n");
    return text;
}

QString GetDistinctValues(TpFIBDatabase *Database, const QString &FieldName, const QString &TableName,
                          const QString &Condition) {
    fib::checkIdentifier(FieldName, "field");
    fib::checkIdentifier(TableName, "table");
    TpFIBQuery q;
    q.setDatabase(Database);
    // The cast lets a field of any type be read as text. Nulls are excluded here, and values that
    // are blank after trimming are dropped below.
    q.setSQL(QStringLiteral("select distinct cast(%1 as varchar(1000)) from %2 where %1 is not null and %3")
                 .arg(FieldName, TableName, Condition));
    q.execQuery();
    QString text;
    while (!q.eof()) {
        const QString v = q.field(0).asString().trimmed();
        if (!v.isEmpty())
            text += v + QStringLiteral("\r\n");
        q.next();
    }
    q.close();
    return text;
}

namespace {

struct PickTarget {
    TDBGridEh *grid;
    TColumnEh *column;
    TpFIBDataSet *ds;
};

PickTarget pickTarget(QObject *Sender) {
    TDBGridEh *grid = GridOfControl(Sender);
    if (!grid)
        throw EDatabaseError(QStringLiteral("Нет сетки для списка значений"));
    TColumnEh *col = grid->SelectedColumn();
    TpFIBDataSet *ds = grid->DataSet();
    if (!col || !ds)
        throw EDatabaseError(QStringLiteral("Нет колонки для списка значений"));
    return {grid, col, ds};
}

} // namespace

void FillColumnPickList(QObject *Sender, const QString &FieldName, const QString &TableName, bool SetKeyList,
                        const QString &Condition) {
    PickTarget t = pickTarget(Sender);
    const QString field = FieldName.isEmpty() ? t.column->FieldName() : FieldName;
    // With no table given, the dataset's UpdateTableName is used.
    const QString table = TableName.isEmpty() ? t.ds->autoUpdateOptions().UpdateTableName : TableName;
    QString text = GetDistinctValues(t.ds->database(), field, table, Condition);
    // With no values found, the list gets the single entry "_" rather than an empty text.
    if (text.trimmed().isEmpty())
        text = QStringLiteral("_");
    t.column->SetPickListText(text);
    if (SetKeyList)
        t.column->SetKeyListText(text);
}

void FillColumnPickListFromTable(QObject *Sender, const QString &FieldName, const QString &TableName,
                                 const QString &OrderBy, bool SetKeyList) {
    PickTarget t = pickTarget(Sender);
    const QString field = FieldName.isEmpty() ? t.column->FieldName() : FieldName;
    const QString table = TableName.isEmpty() ? t.ds->autoUpdateOptions().UpdateTableName : TableName;
    const QString text = GetPicklistFromTable(field, table, OrderBy);
    t.column->SetPickListText(text);
    if (SetKeyList)
        t.column->SetKeyListText(text);
}

void Autolist(TDBGridEh &, TColumnEh *, QWidget *editor, bool &) {
    FillColumnPickList(editor, QString(), QString(), false, QStringLiteral(" 1=1 "));
}

bool IsMedicalOffice() { return CurrentRoleName().toUpper() == QLatin1String("MEDIC"); }

void ReadThroughView(TpFIBDataSet *ds, const QString &select, const QString &view, const QStringList &writable) {
    TAutoUpdateOptions &o = ds->autoUpdateOptions();
    // Example: writable {"FLG"}, view V and no KeyFields give "UPDATE V SET FLG = :FLG\nWHERE ID =
    // :OLD_ID".
    const QString key = o.KeyFields.isEmpty() ? QStringLiteral("ID") : o.KeyFields;
    QStringList set;
    for (const QString &c : writable)
        set << c + QStringLiteral(" = :") + c;
    ds->setSelectSQL(select);
    o.UpdateTableName = view;
    ds->setUpdateSQL(QStringLiteral("UPDATE %1 SET %2\nWHERE %3 = :OLD_%3").arg(view, set.join(QStringLiteral(", ")), key));
    // Empty insert and delete SQL leave the dataset with no statements to insert or delete rows.
    ds->setInsertSQL(QString());
    ds->setDeleteSQL(QString());
}

int DepartmentOfUser(const QString &userName) {
    // Example: "KAF_101" gives "101" and 101. "KAF" gives an empty part and 0. "KAF_1" gives "1"
    // and 1. Any character other than 0 to 9 gives 0.
    const QString part = userName.mid(4, 3);
    if (part.isEmpty())
        return 0;
    for (QChar c : part)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    return part.toInt();
}

QUrl DistanceLearningUrl(const QString &path, const QString &value) {
    QString base = programSettings()
                       .ReadString(QStringLiteral("СДО"), QStringLiteral("Адрес"), QStringLiteral("https://sdo.kalmora.local"))
                       .trimmed();
    // Trailing slashes are removed so that a path beginning with '/' does not produce "//".
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // toPercentEncoding escapes every character outside the unreserved set, including '&', '=' and
    // '/', so the value cannot break the query. In StrictMode a malformed result gives a URL whose
    // isValid() is false.
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(value));
    return QUrl(base + path + encoded, QUrl::StrictMode);
}

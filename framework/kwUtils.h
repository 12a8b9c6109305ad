#pragma once
// Shared utilities of the module windows: the grid colours and the pick-list routines.
#include <QUrl>
#include <QColor>
#include <QString>
#include <QStringList>

class QObject;
class QWidget;
class TColumnEh;
class TDBGridEh;
class TpFIBDatabase;
class TpFIBDataSet;

// Moves each of red, green and blue towards 255 by `percent` of the distance, rounded to the
// nearest integer with halves rounded up.
QColor LightenColor(const QColor &color, int percent);

// Colours of the base colouring of module grids, computed once.
struct TGridColors {
    QColor ReadOnlyEven;   // RGB(230, 230, 240)
    QColor ReadOnlyOdd;    // that colour lightened by 50 %
    QColor FilterEven;     // RGB(196, 228, 255)
    QColor FilterOdd;      // that colour lightened by 70 %
    QColor InfoEven;       // the tooltip background colour
    QColor InfoOdd;        // that colour lightened by 70 %
};
const TGridColors &GridColors();

// Classifier lists: key list := VAL, pick list := NAME of the facet read from the two
// characters after the first "_" of the column's field name (dmCommonData.dsOKIN).
void FillColumnLists(TColumnEh *column);
// FillColumnLists for every column whose field name begins with "OK$IN" and whose pick list is empty.
void FillOkinColumns(TDBGridEh *grid);
// The distinct values of a field of a table, one per line, each ended by "\r\n"
// (dmCommonData.TempDataSet). OrderBy: "ASC", "DESC" or empty.
QString GetPicklistFromTable(const QString &aFieldName, const QString &Table1, const QString &OrderBy);
// The distinct non-empty values, trimmed, one per line, each ended by "\r\n". Condition is program
// text (a complete boolean expression such as "1=1").
QString GetDistinctValues(TpFIBDatabase *Database, const QString &FieldName, const QString &TableName,
                          const QString &Condition);
// Fills the current column's pick list (and key list) of the grid that owns Sender.
void FillColumnPickList(QObject *Sender, const QString &FieldName, const QString &TableName, bool SetKeyList,
                        const QString &Condition);
void FillColumnPickListFromTable(QObject *Sender, const QString &FieldName, const QString &TableName,
                                 const QString &OrderBy, bool SetKeyList);

// The shared edit-button-down handler "Autolist": FillColumnPickList(Sender, "", "", false, " 1=1 ").
void Autolist(TDBGridEh &grid, TColumnEh *column, QWidget *editor, bool &handled);

// Whether the connection works as the medical office (role MEDIC), which reads students and staff
// only through the views STUDENT_MEDIC and PERSON_MEDIC: names and fluorography.
bool IsMedicalOffice();

// Makes DS read with SELECT and write through VIEW, a view of its table's columns that the role
// uses instead of the table: updates write only the WRITABLE columns of the row with the dataset's
// key, and nothing is inserted or deleted.
void ReadThroughView(TpFIBDataSet *ds, const QString &select, const QString &view, const QStringList &writable);

// The department number of a database user: characters 5 to 7 of the name ("KAF_101" → 101);
// 0 when they are not all digits (no department).
int DepartmentOfUser(const QString &userName);

// A page of the distance-learning site: the base address of the settings (section "СДО", value
// "Адрес", shared by every window that links to the site) followed by `path` and `value`
// encoded as a query value ("/course/view.php?idnumber=" + code).
QUrl DistanceLearningUrl(const QString &path, const QString &value);

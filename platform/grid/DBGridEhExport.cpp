/*
 * Builds TDBGridEhExportTable, a snapshot of the grid for the writers: visible columns, the
 * dataset rows to write, each column's cell kind and Excel number format, the title cells with
 * their spans, and the footer row count. ExportToDevice builds the table and passes it to the
 * subclass's WriteTable. SaveDBGridEhToExportFile writes through a QSaveFile, so the target file
 * changes only on a successful commit. ExcelFormatFromDelphi converts display formats for the
 * typed formats.
 */
#include "DBGridEhExport.h"

#include "DBGridEh.h"
#include "FIBFormat.h"
#include "TFIBField.h"
#include "TpFIBDataSet.h"

#include <QDate>
#include <QDateTime>
#include <QIODevice>
#include <QSaveFile>

#include <algorithm>
#include <stdexcept>

// ---------------------------------------------------------------------------------------------
// The table

TDBGridEhExportTable::TDBGridEhExportTable(TDBGridEh *grid, bool allRows) : m_grid(grid) {
    m_columns = grid->VisibleColumns();
    TpFIBDataSet *ds = grid->DataSet();
    if (ds && ds->active()) {
        QList<int> selected;
        if (!allRows)
            selected = grid->SelectedRows();
        // Only a selection of two or more rows limits the export. A single selected row exports
        // every record, fetched first so recordCount counts them all. A missing or inactive
        // dataset gives no rows, but columns and titles are still built.
        if (selected.size() > 1) {
            m_rows = selected;
        } else {
            ds->fetchAll();
            const int n = ds->recordCount();
            m_rows.reserve(n);
            for (int r = 0; r < n; ++r)
                m_rows << r;
        }
    }
    for (TColumnEh *c : m_columns) {
        TFIBField *f = c->Field();
        TCellKind kind = TCellKind::Text;
        QString format;
        // Only columns that show the raw field value get a typed kind. Key-list, check-box, memo
        // and image columns stay Text and are written as the grid shows them.
        if (f && f->index() >= 0 && c->KeyList().isEmpty() && !c->ShowsCheckbox() && !c->IsMemo() && !c->IsImage()) {
            const QString df = !c->DisplayFormat().isEmpty() ? c->DisplayFormat() : f->displayFormat();
            switch (f->dataType()) {
            case TFieldType::ftSmallint:
            case TFieldType::ftInteger:
            case TFieldType::ftLargeint:
            case TFieldType::ftFloat:
            case TFieldType::ftBCD:
                kind = TCellKind::Number;
                if (!df.isEmpty())
                    format = ExcelFormatFromDelphi(df, false);
                else if (f->dataType() == TFieldType::ftBCD && f->scale() > 0)
                    format = QStringLiteral("0.") + QString(f->scale(), QLatin1Char('0'));
                break;
            case TFieldType::ftDate:
                kind = TCellKind::Date;
                format = df.isEmpty() ? QStringLiteral("dd.mm.yyyy") : ExcelFormatFromDelphi(df, true);
                break;
            case TFieldType::ftDateTime:
                kind = TCellKind::DateTime;
                format = df.isEmpty() ? QStringLiteral("dd.mm.yyyy hh:mm:ss") : ExcelFormatFromDelphi(df, true);
                break;
            case TFieldType::ftTime:
                kind = TCellKind::Time;
                format = df.isEmpty() ? QStringLiteral("hh:mm:ss") : ExcelFormatFromDelphi(df, true);
                break;
            default: break;
            }
        }
        // These three lists run parallel to m_columns; an unbound column gets field index -1.
        m_kinds << kind;
        m_formats << format;
        m_fieldIndex << (f ? f->index() : -1);
    }

    // Titles: the levels of "Group|Caption" captions. A group spans the neighbours with the same
    // group path; a column's own caption goes down to the last title line (as the grid draws it).
    QList<QStringList> levels;
    for (TColumnEh *c : m_columns)
        levels << (grid->UseMultiTitle() ? c->TitleLevels() : QStringList{c->TitleCaption()});
    m_titleRows = 1;
    for (const QStringList &l : levels)
        m_titleRows = std::max(m_titleRows, int(l.size()));
    const int n = int(m_columns.size());
    // Example: captions "A|X", "A|Y", "Z" give 2 title rows. Row 0 gets group "A" over columns 0-1
    // and "Z" spanning both rows at column 2. Row 1 gets "X" and "Y"; column 2 gets nothing there
    // because its rowspan covers it.
    for (int lev = 0; lev < m_titleRows; ++lev) {
        int i = 0;
        while (i < n) {
            const QStringList &lv = levels.at(i);
            const int cnt = int(lv.size());
            if (lev < cnt - 1) {
                const QStringList path = lv.mid(0, lev + 1);
                int j = i + 1;
                // A neighbour joins the group only if it also has a deeper level at this depth and
                // the same path down to it.
                while (j < n && int(levels.at(j).size()) - 1 > lev && levels.at(j).mid(0, lev + 1) == path)
                    ++j;
                m_titleCells << TitleCell{lev, i, 1, j - i, lv.at(lev), true};
                i = j;
                continue;
            }
            if (lev == cnt - 1 || (lev == 0 && cnt == 0))
                m_titleCells << TitleCell{lev, i, m_titleRows - lev, 1, cnt ? lv.last() : QString(), false};
            ++i;
        }
    }
    // A negative footer count from the grid is treated as none.
    m_footerRows = std::max(0, grid->FooterRowCount());
}

// Every cell starts empty; each title text goes to the top-left cell of its span, so cells covered
// by a span stay empty.
QList<QStringList> TDBGridEhExportTable::TitleGrid() const {
    QList<QStringList> g;
    for (int r = 0; r < m_titleRows; ++r)
        g << QStringList(QList<QString>(ColumnCount()));
    for (const TitleCell &t : m_titleCells)
        g[t.row][t.col] = t.text;
    return g;
}

// r counts export rows and is mapped to the dataset row through m_rows.
QString TDBGridEhExportTable::CellText(int r, int c) const {
    return m_grid->CellText(m_rows.at(r), m_columns.at(c));
}

// Text columns use the grid's shown text. Typed columns read the raw dataset value and convert it,
// so writers get real numbers and dates. Empty text and null values both become an invalid
// QVariant.
QVariant TDBGridEhExportTable::CellValue(int r, int c) const {
    const TCellKind kind = m_kinds.at(c);
    if (kind == TCellKind::Text) {
        const QString t = CellText(r, c);
        return t.isEmpty() ? QVariant() : QVariant(t);
    }
    TpFIBDataSet *ds = m_grid->DataSet();
    const int fi = m_fieldIndex.at(c);
    if (!ds || fi < 0)
        return {};
    const QVariant v = ds->value(m_rows.at(r), fi);
    if (v.isNull())
        return {};
    switch (kind) {
    case TCellKind::Number: return v.toDouble();
    case TCellKind::Date: return v.toDate();
    case TCellKind::DateTime: return v.toDateTime();
    case TCellKind::Time: return v.toTime();
    default: return v;
    }
}

bool TDBGridEhExportTable::RightAligned(int c) const {
    return m_columns.at(c)->Alignment() & Qt::AlignRight;
}

int TDBGridEhExportTable::ColumnWidth(int c) const {
    // At least 24 pixels, even for a very narrow column.
    return std::max(24, m_columns.at(c)->ShownWidth());
}

QString TDBGridEhExportTable::FooterText(int f, int c) const {
    return m_grid->FooterText(m_columns.at(c), f);
}

// Sums, averages and counts become doubles so typed formats can keep them as numbers; every other
// footer is its shown text, or null when empty.
QVariant TDBGridEhExportTable::FooterValue(int f, int c) const {
    TColumnEh *col = m_columns.at(c);
    switch (col->Footers(f).ValueType) {
    case TFooterValueType::fvtSum:
    case TFooterValueType::fvtAvg:
    case TFooterValueType::fvtCount: {
        const QVariant v = m_grid->FooterValue(col, f);
        return v.isValid() && !v.isNull() ? QVariant(v.toDouble()) : QVariant();
    }
    default: {
        const QString t = FooterText(f, c);
        return t.isEmpty() ? QVariant() : QVariant(t);
    }
    }
}

QString TDBGridEhExportTable::Caption() const {
    return !m_grid->toolTip().isEmpty() ? m_grid->toolTip() : m_grid->objectName();
}

// Example: "dd.mm.yyyy hh:nn:ss.zzz" becomes "dd.mm.yyyy hh:mm:ss.000". Single- or double-quoted
// literals are rewritten in double quotes with inner double quotes removed; an unclosed quote runs
// to the end. Without dateTime only literals are rewritten and everything else is copied.
QString ExcelFormatFromDelphi(const QString &format, bool dateTime) {
    QString out;
    for (int i = 0; i < format.size(); ++i) {
        const QChar ch = format.at(i);
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            // A quoted literal.
            const int end = int(format.indexOf(ch, i + 1));
            const QString lit = end < 0 ? format.mid(i + 1) : format.mid(i + 1, end - i - 1);
            out += QLatin1Char('"') + QString(lit).remove(QLatin1Char('"')) + QLatin1Char('"');
            i = end < 0 ? int(format.size()) : end;
            continue;
        }
        if (dateTime) {
            const QChar l = ch.toLower();
            if (l == QLatin1Char('n')) {  // minutes
                out += QLatin1Char('m');
                continue;
            }
            if (l == QLatin1Char('z')) {  // milliseconds
                // A dot is added only before the first millisecond digit, so "sszzz" and "ss.zzz"
                // both end in ".000".
                if (!out.endsWith(QLatin1Char('.')) && !out.endsWith(QLatin1Char('0')))
                    out += QLatin1Char('.');
                out += QLatin1Char('0');
                continue;
            }
            if (format.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0 ||
                format.mid(i, 4).compare(QLatin1String("ampm"), Qt::CaseInsensitive) == 0) {
                out += QStringLiteral("AM/PM");
                // The skip is one short of the token's length because the loop's ++i steps past
                // its last character.
                i += format.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0 ? 4 : 3;
                continue;
            }
            // Date and time letters are lowercased; every other character is copied unchanged.
            out += l == QLatin1Char('m') || l == QLatin1Char('d') || l == QLatin1Char('y') || l == QLatin1Char('h') ||
                           l == QLatin1Char('s')
                       ? l
                       : ch;
            continue;
        }
        out += ch;
    }
    return out;
}

void TDBGridEhExport::ExportToDevice(TDBGridEh *grid, QIODevice &out, bool isExportAll) {
    // The whole table, including any fetch of all records, is built before writing starts.
    const TDBGridEhExportTable table(grid, isExportAll);
    WriteTable(table, out);
}

void SaveDBGridEhToExportFile(TDBGridEhExport &exporter, TDBGridEh *grid, const QString &fileName, bool isSaveAll) {
    // A null grid throws before the file is touched. If writing throws, the uncommitted QSaveFile
    // is discarded and the old file stays as it was.
    if (!grid)
        throw std::runtime_error("Нет сетки для экспорта");
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(
            QStringLiteral("Не удалось создать файл \"%1\": %2").arg(fileName, file.errorString()).toStdString());
    exporter.ExportToDevice(grid, file, isSaveAll);
    if (!file.commit())
        throw std::runtime_error(
            QStringLiteral("Не удалось записать файл \"%1\": %2").arg(fileName, file.errorString()).toStdString());
}

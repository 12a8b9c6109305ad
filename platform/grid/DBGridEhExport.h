#pragma once
// Export of a grid to a file: text, CSV, HTML, RTF and Excel. An export writes the grid as it is
// shown: its visible columns in display order, the titles in their levels (a group spans its
// columns), the records with the cell texts of the grid (pick-list texts, display formats), and
// the footer rows.
//
//   SaveDBGridEhToExportFile<TDBGridEhExportAsRTF>(grid, "Студенты.rtf", true);
//
// Formats:
//   text   UTF-8 with a byte-order mark, cells separated by tabs, lines by CR LF;
//   CSV    UTF-8 with a byte-order mark, cells separated by ";" and quoted when they hold ";",
//          quotes or line breaks (quotes doubled), lines by CR LF;
//   HTML   a UTF-8 page with one table: title rows with row and column spans, records, footers;
//   RTF    a Windows-1251 RTF document (other characters as \u escapes) with one table, landscape
//          when the grid is wider than a portrait A4 page, title rows repeated on every page;
//   Excel  a binary Excel 97-2003 workbook (BIFF8 in a compound file, ".xls"): numbers are
//          numbers and dates are dates with the column's format; title groups are merged cells;
//          a grid longer than a sheet (65,536 rows) goes on over further sheets, each with the
//          titles, the footers on the last one.
// In the text formats the title of a group (or of a column that spans title lines) is written in
// the first cell it covers and the other cells it covers stay empty.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class QIODevice;
class TColumnEh;
class TDBGridEh;

// The grid as the exports and the print preview see it.
class TDBGridEhExportTable {
public:
    enum class TCellKind { Text, Number, Date, DateTime, Time };
    struct TitleCell {
        int row = 0, col = 0, rowSpan = 1, colSpan = 1;
        QString text;
        bool group = false;  // a group title over several columns
    };

    // rows: dataset rows to write; empty list with allRows: every record (fetches them all).
    TDBGridEhExportTable(TDBGridEh *grid, bool allRows);

    TDBGridEh *Grid() const { return m_grid; }
    const QList<TColumnEh *> &Columns() const { return m_columns; }
    int ColumnCount() const { return int(m_columns.size()); }
    int TitleRowCount() const { return m_titleRows; }
    const QList<TitleCell> &TitleCells() const { return m_titleCells; }
    // The title texts row by row (empty where a span continues).
    QList<QStringList> TitleGrid() const;
    int RowCount() const { return int(m_rows.size()); }
    int DataSetRow(int r) const { return m_rows.at(r); }
    QString CellText(int r, int c) const;
    // The typed value of a cell for the formats that keep types (a null QVariant for an empty cell).
    QVariant CellValue(int r, int c) const;
    TCellKind ColumnKind(int c) const { return m_kinds.at(c); }
    // The column's format in Excel's notation ("#,##0.00", "dd.mm.yyyy"); empty: General.
    QString ColumnFormat(int c) const { return m_formats.at(c); }
    bool RightAligned(int c) const;
    int ColumnWidth(int c) const;  // pixels
    int FooterRowCount() const { return m_footerRows; }
    QString FooterText(int f, int c) const;
    QVariant FooterValue(int f, int c) const;  // a number for sums, averages and counts
    QString Caption() const;  // the grid's hint, or its name

private:
    TDBGridEh *m_grid;
    QList<TColumnEh *> m_columns;
    QList<int> m_rows;
    QList<TCellKind> m_kinds;
    QStringList m_formats;
    QList<int> m_fieldIndex;
    int m_titleRows = 1;
    QList<TitleCell> m_titleCells;
    int m_footerRows = 0;
};

// A Delphi display format ("#,##0.00", "dd.mm.yyyy hh:nn") in Excel's notation.
QString ExcelFormatFromDelphi(const QString &format, bool dateTime);

class TDBGridEhExport {
public:
    virtual ~TDBGridEhExport() = default;
    virtual QString DefaultExtension() const = 0;
    // Writes the grid: every record, or only the selected rows (all when none are selected).
    void ExportToDevice(TDBGridEh *grid, QIODevice &out, bool isExportAll);
    virtual void WriteTable(const TDBGridEhExportTable &table, QIODevice &out) = 0;
};

class TDBGridEhExportAsText : public TDBGridEhExport {
public:
    QString DefaultExtension() const override { return QStringLiteral(".txt"); }
    void WriteTable(const TDBGridEhExportTable &table, QIODevice &out) override;
};

class TDBGridEhExportAsCSV : public TDBGridEhExport {
public:
    QString DefaultExtension() const override { return QStringLiteral(".csv"); }
    void WriteTable(const TDBGridEhExportTable &table, QIODevice &out) override;
    QChar Separator = QLatin1Char(';');
};

class TDBGridEhExportAsHTML : public TDBGridEhExport {
public:
    QString DefaultExtension() const override { return QStringLiteral(".htm"); }
    void WriteTable(const TDBGridEhExportTable &table, QIODevice &out) override;
};

class TDBGridEhExportAsRTF : public TDBGridEhExport {
public:
    QString DefaultExtension() const override { return QStringLiteral(".rtf"); }
    void WriteTable(const TDBGridEhExportTable &table, QIODevice &out) override;
};

class TDBGridEhExportAsXLS : public TDBGridEhExport {
public:
    QString DefaultExtension() const override { return QStringLiteral(".xls"); }
    void WriteTable(const TDBGridEhExportTable &table, QIODevice &out) override;
    static constexpr int MaxSheetRows = 65536;
};

// Writes the grid into the file through the export (the file is replaced only when the whole
// export succeeded). Throws std::runtime_error when the file cannot be written.
void SaveDBGridEhToExportFile(TDBGridEhExport &exporter, TDBGridEh *grid, const QString &fileName, bool isSaveAll);

template <class TExport>
void SaveDBGridEhToExportFile(TDBGridEh *grid, const QString &fileName, bool isSaveAll) {
    TExport exporter;
    SaveDBGridEhToExportFile(exporter, grid, fileName, isSaveAll);
}

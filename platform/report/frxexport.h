/*
 * Declares the report export filters: an abstract QObject base keeps the settings every format
 * shares (target file name, save dialog, overwrite prompt, progress), and six concrete filters for
 * text, CSV, PDF, RTF, Excel and HTML add their own. Every setting is a Qt property, so it can be
 * read and set by name through the meta-object system as well as through the typed getters and
 * setters. Each concrete filter names itself through caption(), defaultExt() and filter(), and
 * does its format's work in its protected writePages() override, while exportTo() and
 * exportReport() are the public entry points on the base. Free helpers choose the output file
 * name's extension, create a filter from a caption and encode text as Windows-1251.
 */
#pragma once
// Export filters over a prepared report. Each filter carries its settings as properties (the
// shared report's filters are configured as the data module wants them) and writes one file.
#include "frxprepared.h"

#include <QObject>

#include <memory>

// Only a pointer to the report crosses this interface, so a forward declaration is enough and the
// header need not include the report class.
class TfrxReport;

// Abstract base of every export filter; it cannot be instantiated because caption(), defaultExt(),
// filter() and writePages() are pure virtual. The Q_PROPERTY names (FileName, ShowDialog and so
// on) are the keys under which these settings are read and written by name, so renaming one breaks
// any code that sets it through setProperty or a property list.
class TfrxCustomExportFilter : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString FileName READ fileName WRITE setFileName)
    Q_PROPERTY(bool ShowDialog READ showDialog WRITE setShowDialog)
    Q_PROPERTY(bool OverwritePrompt READ overwritePrompt WRITE setOverwritePrompt)
    Q_PROPERTY(bool ShowProgress READ showProgress WRITE setShowProgress)
public:
    // As a QObject, a filter given a parent is deleted together with that parent; with no parent,
    // whoever creates it owns it, as the caller of frxCreateExportFilter does through the returned
    // unique_ptr.
    explicit TfrxCustomExportFilter(QObject *parent = nullptr);
    // Virtual through QObject, so deleting a concrete filter through a base pointer, as that
    // unique_ptr does, runs the derived destructor as well.
    ~TfrxCustomExportFilter() override;
    // The filters that exist now (the data module's), offered by the preview.
    static QList<TfrxCustomExportFilter *> registered();
    // The four shared settings are plain stored values; the setters do no checking, so an empty
    // FileName or a path without an extension is accepted here as it is.
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &v) { m_fileName = v; }
    bool showDialog() const { return m_showDialog; }
    void setShowDialog(bool v) { m_showDialog = v; }
    bool overwritePrompt() const { return m_overwrite; }
    void setOverwritePrompt(bool v) { m_overwrite = v; }
    bool showProgress() const { return m_progress; }
    void setShowProgress(bool v) { m_progress = v; }
    // The menu text and the file filter of the save dialog ("Файлы PDF (*.pdf)").
    virtual QString caption() const = 0;
    // Returned with the leading dot, as in ".txt" or ".xlsx", not as a bare suffix; every filter
    // below follows that form.
    virtual QString defaultExt() const = 0;
    // The save-dialog pattern in the form "label (*.ext)"; one filter may list several patterns,
    // as the HTML filter does with *.html and *.htm.
    virtual QString filter() const = 0;
    // Writes the pages to the file; throws EfrxError when it cannot, and for pages made with
    // sample values of the template (frxCheckNoSampleValues), which are not written.
    void exportTo(const TfrxPreparedPages &pages, const QString &path);
    // Exports the report's prepared pages to FileName.
    void exportReport(TfrxReport *report);

protected:
    // The filter's own writing of the pages to the file.
    virtual void writePages(const TfrxPreparedPages &pages, const QString &path) = 0;

private:
    QString m_fileName;
    // Defaults: no save dialog, no overwrite prompt and progress shown; they hold until a caller
    // changes them through the setters or the properties.
    bool m_showDialog = false, m_overwrite = false, m_progress = true;
};

// Plain-text export with five extra flags; OEMCodepage and UTF8 are two separate booleans rather
// than one choice of encoding.
class TfrxSimpleTextExport : public TfrxCustomExportFilter {
    Q_OBJECT
    Q_PROPERTY(bool DeleteEmptyColumns READ deleteEmptyColumns WRITE setDeleteEmptyColumns)
    Q_PROPERTY(bool Frames READ frames WRITE setFrames)
    Q_PROPERTY(bool EmptyLines READ emptyLines WRITE setEmptyLines)
    Q_PROPERTY(bool OEMCodepage READ oemCodepage WRITE setOemCodepage)
    Q_PROPERTY(bool UTF8 READ utf8 WRITE setUtf8)
public:
    using TfrxCustomExportFilter::TfrxCustomExportFilter;
    bool deleteEmptyColumns() const { return m_deleteEmpty; }
    void setDeleteEmptyColumns(bool v) { m_deleteEmpty = v; }
    bool frames() const { return m_frames; }
    void setFrames(bool v) { m_frames = v; }
    bool emptyLines() const { return m_emptyLines; }
    void setEmptyLines(bool v) { m_emptyLines = v; }
    bool oemCodepage() const { return m_oem; }
    void setOemCodepage(bool v) { m_oem = v; }
    bool utf8() const { return m_utf8; }
    void setUtf8(bool v) { m_utf8 = v; }
    QString caption() const override { return QStringLiteral("Текстовый файл"); }
    QString defaultExt() const override { return QStringLiteral(".txt"); }
    QString filter() const override { return QStringLiteral("Текстовые файлы (*.txt)"); }
    // Builds the text this filter produces, with no file involved; being const, it reads the
    // current property values without changing them.
    QString toText(const TfrxPreparedPages &pages) const;

protected:
    // The text format's implementation of the base hook that writes the pages to the file at path.
    void writePages(const TfrxPreparedPages &pages, const QString &path) override;

private:
    // Defaults: empty columns dropped, no frames, no empty lines, and neither the OEM code page
    // nor UTF-8 selected.
    bool m_deleteEmpty = true, m_frames = false, m_emptyLines = false, m_oem = false, m_utf8 = false;
};

// CSV export; Separator is a string rather than a single character, so the setter accepts any
// length, including an empty one.
class TfrxCSVExport : public TfrxCustomExportFilter {
    Q_OBJECT
    Q_PROPERTY(QString Separator READ separator WRITE setSeparator)
    Q_PROPERTY(bool OEMCodepage READ oemCodepage WRITE setOemCodepage)
    Q_PROPERTY(bool UTF8 READ utf8 WRITE setUtf8)
    Q_PROPERTY(bool NoSysSymbols READ noSysSymbols WRITE setNoSysSymbols)
    Q_PROPERTY(bool ForcedQuotes READ forcedQuotes WRITE setForcedQuotes)
public:
    using TfrxCustomExportFilter::TfrxCustomExportFilter;
    QString separator() const { return m_separator; }
    void setSeparator(const QString &v) { m_separator = v; }
    bool oemCodepage() const { return m_oem; }
    void setOemCodepage(bool v) { m_oem = v; }
    bool utf8() const { return m_utf8; }
    void setUtf8(bool v) { m_utf8 = v; }
    bool noSysSymbols() const { return m_noSys; }
    void setNoSysSymbols(bool v) { m_noSys = v; }
    bool forcedQuotes() const { return m_forced; }
    void setForcedQuotes(bool v) { m_forced = v; }
    QString caption() const override { return QStringLiteral("Файл CSV"); }
    QString defaultExt() const override { return QStringLiteral(".csv"); }
    QString filter() const override { return QStringLiteral("Файлы CSV (*.csv)"); }
    // Same role as the text filter's toText(): the CSV content as a string, built from the current
    // settings without writing a file.
    QString toText(const TfrxPreparedPages &pages) const;

protected:
    void writePages(const TfrxPreparedPages &pages, const QString &path) override;

private:
    // A semicolon until the caller sets another separator.
    QString m_separator = QStringLiteral(";");
    // Defaults: neither OEM nor UTF-8, NoSysSymbols on and ForcedQuotes off.
    bool m_oem = false, m_utf8 = false, m_noSys = true, m_forced = false;
};

// PDF export with font embedding, an integer Quality, outline, background, and Title and Author
// strings; unlike the text and CSV filters it offers no toText().
class TfrxPDFExport : public TfrxCustomExportFilter {
    Q_OBJECT
    Q_PROPERTY(bool EmbeddedFonts READ embeddedFonts WRITE setEmbeddedFonts)
    Q_PROPERTY(int Quality READ quality WRITE setQuality)
    Q_PROPERTY(bool Outline READ outline WRITE setOutline)
    Q_PROPERTY(bool Background READ background WRITE setBackground)
    Q_PROPERTY(QString Title READ title WRITE setTitle)
    Q_PROPERTY(QString Author READ author WRITE setAuthor)
public:
    using TfrxCustomExportFilter::TfrxCustomExportFilter;
    bool embeddedFonts() const { return m_embedded; }
    void setEmbeddedFonts(bool v) { m_embedded = v; }
    int quality() const { return m_quality; }
    // Stores the value as given; the setter does not clamp it to any range.
    void setQuality(int v) { m_quality = v; }
    bool outline() const { return m_outline; }
    void setOutline(bool v) { m_outline = v; }
    bool background() const { return m_background; }
    void setBackground(bool v) { m_background = v; }
    QString title() const { return m_title; }
    void setTitle(const QString &v) { m_title = v; }
    QString author() const { return m_author; }
    void setAuthor(const QString &v) { m_author = v; }
    QString caption() const override { return QStringLiteral("Файл PDF"); }
    QString defaultExt() const override { return QStringLiteral(".pdf"); }
    QString filter() const override { return QStringLiteral("Файлы PDF (*.pdf)"); }

protected:
    void writePages(const TfrxPreparedPages &pages, const QString &path) override;

private:
    // Fonts are embedded by default, Quality starts at 95, outline and background are off, and
    // Title and Author start empty.
    bool m_embedded = true;
    int m_quality = 95;
    bool m_outline = false, m_background = false;
    QString m_title, m_author;
};

// RTF export with three flags: Wysiwyg, ExportPictures and HeadersFootersAsText.
class TfrxRTFExport : public TfrxCustomExportFilter {
    Q_OBJECT
    Q_PROPERTY(bool Wysiwyg READ wysiwyg WRITE setWysiwyg)
    Q_PROPERTY(bool ExportPictures READ exportPictures WRITE setExportPictures)
    Q_PROPERTY(bool HeadersFootersAsText READ headersFootersAsText WRITE setHeadersFootersAsText)
public:
    using TfrxCustomExportFilter::TfrxCustomExportFilter;
    bool wysiwyg() const { return m_wysiwyg; }
    void setWysiwyg(bool v) { m_wysiwyg = v; }
    bool exportPictures() const { return m_pictures; }
    void setExportPictures(bool v) { m_pictures = v; }
    bool headersFootersAsText() const { return m_hfText; }
    void setHeadersFootersAsText(bool v) { m_hfText = v; }
    QString caption() const override { return QStringLiteral("Документ RTF"); }
    QString defaultExt() const override { return QStringLiteral(".rtf"); }
    QString filter() const override { return QStringLiteral("Документы RTF (*.rtf)"); }

protected:
    void writePages(const TfrxPreparedPages &pages, const QString &path) override;

private:
    // All three RTF options start switched on.
    bool m_wysiwyg = true, m_pictures = true, m_hfText = true;
};

// Excel: an Office Open XML workbook (.xlsx), one sheet, numbers kept as numbers.
class TfrxXLSExport : public TfrxCustomExportFilter {
    Q_OBJECT
    Q_PROPERTY(bool AsText READ asText WRITE setAsText)
    Q_PROPERTY(bool Background READ background WRITE setBackground)
    Q_PROPERTY(bool FastExport READ fastExport WRITE setFastExport)
    Q_PROPERTY(bool PageBreaks READ pageBreaks WRITE setPageBreaks)
    Q_PROPERTY(bool EmptyLines READ emptyLines WRITE setEmptyLines)
public:
    using TfrxCustomExportFilter::TfrxCustomExportFilter;
    bool asText() const { return m_asText; }
    void setAsText(bool v) { m_asText = v; }
    bool background() const { return m_background; }
    void setBackground(bool v) { m_background = v; }
    bool fastExport() const { return m_fast; }
    void setFastExport(bool v) { m_fast = v; }
    bool pageBreaks() const { return m_pageBreaks; }
    void setPageBreaks(bool v) { m_pageBreaks = v; }
    bool emptyLines() const { return m_emptyLines; }
    void setEmptyLines(bool v) { m_emptyLines = v; }
    QString caption() const override { return QStringLiteral("Книга Excel"); }
    QString defaultExt() const override { return QStringLiteral(".xlsx"); }
    QString filter() const override { return QStringLiteral("Книги Excel (*.xlsx)"); }

protected:
    void writePages(const TfrxPreparedPages &pages, const QString &path) override;

private:
    // Defaults: AsText off, while Background, FastExport, PageBreaks and EmptyLines are all on.
    bool m_asText = false, m_background = true, m_fast = true, m_pageBreaks = true, m_emptyLines = true;
};

// HTML export; among the six filters here its filter() is the only one listing two patterns, so a
// name ending in ".htm" also counts as one of its extensions for frxFileNameWithExt.
class TfrxHTMLExport : public TfrxCustomExportFilter {
    Q_OBJECT
    Q_PROPERTY(bool FixedWidth READ fixedWidth WRITE setFixedWidth)
    Q_PROPERTY(bool ExportPictures READ exportPictures WRITE setExportPictures)
    Q_PROPERTY(bool Background READ background WRITE setBackground)
    Q_PROPERTY(bool Centered READ centered WRITE setCentered)
    Q_PROPERTY(bool EmptyLines READ emptyLines WRITE setEmptyLines)
public:
    using TfrxCustomExportFilter::TfrxCustomExportFilter;
    bool fixedWidth() const { return m_fixed; }
    void setFixedWidth(bool v) { m_fixed = v; }
    bool exportPictures() const { return m_pictures; }
    void setExportPictures(bool v) { m_pictures = v; }
    bool background() const { return m_background; }
    void setBackground(bool v) { m_background = v; }
    bool centered() const { return m_centered; }
    void setCentered(bool v) { m_centered = v; }
    bool emptyLines() const { return m_emptyLines; }
    void setEmptyLines(bool v) { m_emptyLines = v; }
    QString caption() const override { return QStringLiteral("Документ HTML"); }
    QString defaultExt() const override { return QStringLiteral(".html"); }
    QString filter() const override { return QStringLiteral("Документы HTML (*.html *.htm)"); }

protected:
    void writePages(const TfrxPreparedPages &pages, const QString &path) override;

private:
    // Defaults: fixed width and pictures on, background and centering off, empty lines kept.
    bool m_fixed = true, m_pictures = true, m_background = false, m_centered = false, m_emptyLines = true;
};

// The export file name with the extension of what the filter writes: kept when it is one of the
// filter's ("report.htm" for HTML), replaced otherwise ("report.xls" → "report.xlsx"), added when
// there is none.
QString frxFileNameWithExt(const QString &path, const QString &ext, const QString &filter = QString());

// A filter with its default settings by its caption; null for an unknown caption.
std::unique_ptr<TfrxCustomExportFilter> frxCreateExportFilter(const QString &caption);

// Windows-1251 bytes of a text (the "ANSI" code page of the exports); characters outside it
// become '?'.
QByteArray frxToCp1251(const QString &text);

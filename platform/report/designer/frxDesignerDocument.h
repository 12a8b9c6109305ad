#pragma once
// The template being designed and every change the designer makes to it. Each editing command
// is one step of the undo stack: the template is written before and after the change, and undo
// and redo read it back, so that any sequence of undone and redone edits returns exactly to the
// template it started from. Objects are therefore remembered by name (the selection too), never
// by pointer, across undo and redo.
#include "frxclass.h"

#include <QFont>
#include <QMetaProperty>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QUndoStack>

#include <functional>

class TfrxDesigner;
class TfrxDataSet;

// Whether a property holds a nested persistent object (a font, a frame, a fill) that is copied
// and written field by field rather than as a value.
bool frxIsPersistentProperty(const QMetaProperty &p);

// Where the designer draws a band of a page: a caption strip above the band's own area.
struct TfrxBandPlace {
    TfrxBand *band = nullptr;
    double captionTop = 0;   // page coordinates, report units
    double top = 0;          // top of the band's area
};

class TfrxDesignerDocument : public QObject {
    Q_OBJECT
public:
    // Height of a band's caption strip and the gap below a band, in report units.
    static constexpr double captionHeight = 17;
    static constexpr double bandGap = 6;

    enum Alignment {
        AlignLefts, AlignRights, AlignTops, AlignBottoms, AlignHCenters, AlignVCenters,
        CenterInBand, SameWidth, SameHeight, SpaceHorizontally, SpaceVertically
    };
    Q_ENUM(Alignment)

    // `settings` gives the defaults of new pages and texts (may be null: A4 portrait, 10 mm
    // margins, Arial 10 pt).
    explicit TfrxDesignerDocument(TfrxReport *report, TfrxDesigner *settings = nullptr, QObject *parent = nullptr);
    ~TfrxDesignerDocument() override;

    TfrxReport *report() const { return m_report; }
    QUndoStack *undoStack() { return &m_undo; }
    bool isModified() const { return !m_undo.isClean(); }
    // Marks the present state as saved.
    void setSaved();

    // ---- grid -------------------------------------------------------------------------------
    double gridSize() const { return m_grid; }           // report units
    void setGridSize(double units) { m_grid = qMax(1.0, units); }
    bool snapToGrid() const { return m_snap; }
    void setSnapToGrid(bool on) { m_snap = on; }
    double snap(double v) const;

    // ---- pages and bands ----------------------------------------------------------------------
    QList<TfrxReportPage *> pages() const { return m_report->reportPages(); }
    int currentPageIndex() const { return m_page; }
    TfrxReportPage *currentPage() const;
    void setCurrentPage(int index);
    // The bands in the order they print (by Top, then by their order in the page).
    static QList<TfrxBand *> orderedBands(const TfrxReportPage *page);
    // Where each band is drawn, in that order.
    static QList<TfrxBandPlace> bandPlaces(const TfrxReportPage *page);
    // The page's height in the designer: the sheet, or more when the bands need more.
    static double designHeight(const TfrxReportPage *page);

    // ---- selection (by name) ------------------------------------------------------------------
    QList<TfrxComponent *> selection() const;
    QStringList selectionNames() const { return m_selection; }
    TfrxComponent *selected() const;   // the first selected, or null
    void select(const QList<TfrxComponent *> &components);
    void select(TfrxComponent *component);
    void selectNames(const QStringList &names);
    void toggleSelected(TfrxComponent *component);
    void clearSelection();
    void selectAll();   // every object of the current page
    TfrxComponent *find(const QString &name) const;

    // ---- editing commands; each is one undo step --------------------------------------------
    // Runs `change` as one undo step named `caption`; nothing is recorded when the template
    // did not change. Throws what the change throws, with the template as before.
    void edit(const QString &caption, const std::function<void()> &change);

    void newReport();
    // Reads a template from a file into the report (one undo step). The report keeps its
    // catalogue link (Tag and name) when it has one; otherwise its file name becomes the path.
    void openFile(const QString &path);

    QString addPage();
    void removePage(int index);
    void setPageSize(TfrxReportPage *page, double widthMM, double heightMM, TfrxReportPage::Orientation orientation);
    void setPageMargins(TfrxReportPage *page, double left, double top, double right, double bottom);

    // Adds a band of the class ("TfrxMasterData", ...) to the current page where that kind of
    // band goes: titles and headers first, footers and summaries last, other bands after the
    // selected band; a data band gets `dataSet`. Returns the band's name.
    QString addBand(const QString &className, const QString &dataSet = {});
    // Moves the band up (-1) or down (+1) in the order; false when it cannot move.
    bool moveBand(TfrxBand *band, int delta);
    void setBandHeight(TfrxBand *band, double height);

    // Puts a new object of the class into the band at `rect` (band coordinates; an empty size
    // gives the kind's default size). Returns its name; the new object is selected.
    QString insertObject(const QString &className, TfrxBand *band, const QRectF &rect);
    // Puts a text with `text` into the band (a field or expression dropped from the data tree).
    QString insertText(TfrxBand *band, const QPointF &pos, const QString &text, double width = 0);
    void setText(TfrxComponent *component, const QString &text);

    // Moves the selected objects by (dx, dy); `toBand` moves them into another band.
    void moveSelection(double dx, double dy, TfrxBand *toBand = nullptr);
    // Changes the size of the selected objects (objects whose size follows their content keep it).
    void resizeSelection(double dw, double dh);
    void setGeometry(TfrxComponent *component, const QRectF &rect);
    void deleteSelection();
    void align(Alignment how);
    void alignToGrid();
    void bringToFront();
    void sendToBack();

    // Sets a property (a path: "Font.Size", "CodeParams.Margin") on every selected object that
    // has it. Values are converted as the template reader would.
    void setSelectionProperty(const QString &path, const QVariant &value);
    void setProperty(const QList<TfrxComponent *> &components, const QString &path, const QVariant &value);

    // The selected objects as a template fragment, and putting such a fragment back.
    QByteArray copySelection() const;
    void copy() const;   // to the clipboard
    void cut();
    // Pastes the fragment into the band (default: the band of the selection, else the first
    // band of the page); returns the names of the new objects, which are selected.
    QStringList paste(const QByteArray &fragment, TfrxBand *band = nullptr);
    QStringList pasteFromClipboard();
    static bool clipboardHasObjects();

    // Datasets of the template.
    struct ParamDef {
        QString name;
        QString expression;
    };
    QString addDataSet(const QString &name, const QString &sql, const QList<ParamDef> &params);
    void changeDataSet(const QString &name, const QString &newName, const QString &sql, const QList<ParamDef> &params);
    void removeDataSet(const QString &name);

    // Variables.
    void addVariable(const QString &name, const QString &expression);
    void renameVariable(const QString &name, const QString &newName);
    void setVariableExpression(const QString &name, const QString &expression);
    void removeVariable(const QString &name);

    // ---- names ------------------------------------------------------------------------------
    QString uniqueName(const QString &base) const;
    static QString baseName(const QMetaObject *meta);
    // Whether the object's size follows its content (a QR code follows its code).
    static bool sizeFollowsContent(const TfrxComponent *c);

    // ---- data -------------------------------------------------------------------------------
    // The fields of a dataset of the template or of the program: remembered from the last test
    // of its SQL, else found by running the statement with empty parameters on the report's
    // connection. Empty when there is no connection or the statement fails.
    QStringList fieldsOf(const QString &dataSet);
    void setFields(const QString &dataSet, const QStringList &fields);
    void forgetFields(const QString &dataSet) { m_fields.remove(dataSet.toLower()); }
    void forgetAllFields() { m_fields.clear(); }
    // Names of every dataset templates can use: the template's and the program's.
    QStringList dataSetNames() const;

    // The parameter names (":NAME") of a statement, in order, without repeats.
    static QStringList sqlParams(const QString &sql);

    QFont defaultFont() const;

signals:
    // The template changed (after an edit, undo or redo).
    void changed();
    // The template was read anew: every object pointer held outside is stale.
    void reloaded();
    void selectionChanged();
    void pageChanged();

private:
    friend class TfrxSnapshotCommand;
    void restore(const QByteArray &bytes, const QStringList &selection, int page);
    QByteArray snapshot() const { return m_report->saveToBytes(); }
    void normalizeBands(TfrxReportPage *page);
    void applyNewPageDefaults(TfrxReportPage *page) const;
    void applyNewObjectDefaults(TfrxComponent *c) const;
    TfrxBand *bandOf(TfrxComponent *c) const;
    void updateContentSizes(TfrxComponent *c) const;

    TfrxReport *m_report;
    QPointer<TfrxDesigner> m_settings;
    QUndoStack m_undo;
    QStringList m_selection;
    int m_page = 0;
    double m_grid;
    bool m_snap = true;
    bool m_inEdit = false;
    QHash<QString, QStringList> m_fields;   // by dataset name, lower case
};

// Makes a copy of a component with all its properties and children, under `parent`.
TfrxComponent *frxCloneComponent(const TfrxComponent *source, QObject *parent);
// Reads or writes a property by its path ("Font.Name"); false when the object has no such property.
bool frxReadProperty(const QObject *o, const QString &path, QVariant &value, QMetaProperty *meta = nullptr);
bool frxWriteProperty(QObject *o, const QString &path, const QVariant &value);

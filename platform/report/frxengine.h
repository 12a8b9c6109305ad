#pragma once
// The layout engine: runs a report's pages against its data and produces prepared pages.
#include "frxclass.h"
#include "frxprepared.h"
#include "frxscript.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJSEngine>

#include <map>

class TfrxDataBand;
class TfrxDataSource;

// What one band instance produced: primitives with x on the page and y relative to the band's
// top, and the band's height.
struct TfrxBandOutput {
    double height = 0;
    double designHeight = 0;
    QVector<TfrxPrimitive> items;
    bool canGrow = false, canShrink = false;
};

class TfrxEngine : public QObject {
    Q_OBJECT
public:
    explicit TfrxEngine(TfrxReport *report);
    ~TfrxEngine() override;

    // Runs the report into pages (one or two passes); false when a dialog page was cancelled.
    bool run(TfrxPreparedPages &pages);
    int passCount() const { return m_passes; }
    // The variables whose sample values (TfrxReport::allowSampleValues) the run has read so far,
    // by their declared names in the order first read.
    QStringList samplesUsed() const { return m_samples; }

    // ---- for objects and exports ---------------------------------------------------------
    // Evaluates an expression in the current context.
    QVariant calc(const QString &expression);
    // Replaces the [expression] fragments of a text; when the whole text is one fragment its
    // raw value goes to *single.
    QString expandText(const QString &text, QChar open, QChar close, const TfrxDisplayFormat *format,
                       QVariant *single);
    // The current row's value of a field of a dataset (by the name templates use).
    QVariant fieldValue(const QString &dataSet, const QString &field);
    bool hasDataSet(const QString &name) const;
    // Opens a dataset (parameters evaluated now) and puts it on its first row.
    TfrxDataSource *openDataSet(const QString &name);
    void setCurrentRow(const QString &name, int row);
    int currentRow(const QString &name) const;
    // As calc and expandText, with the aggregates of the band being laid out.
    QVariant calcInBand(const QString &expression);
    QString expandInBand(const QString &text, QChar open, QChar close, const TfrxDisplayFormat *format, QVariant *single);
    double pageLeft() const { return m_pageLeft; }
    double pageContentWidth() const { return m_contentWidth; }
    TfrxReport *report() const { return m_report; }
    TfsScript &functions() { return *m_functions; }
    QJSEngine &js() { return m_js; }

    // Script-side entry points (called from JavaScript).
    Q_INVOKABLE bool has(const QString &name) const;
    Q_INVOKABLE QJSValue get(const QString &name);
    Q_INVOKABLE QJSValue v(const QString &name);
    Q_INVOKABLE QJSValue f(const QString &dataSet, const QString &field);
    Q_INVOKABLE QJSValue agg(int id);
    Q_INVOKABLE QJSValue call(int method, const QJSValue &args);
    Q_INVOKABLE void setVar(const QString &name, const QJSValue &value);

    struct Node;
    struct Aggregate;
    struct DataState;
    class Watchdog;
    class ScriptCall;

private:
    // ---- expressions ---------------------------------------------------------------------
    QJSValue compile(const QString &expression);
    QString translate(const QString &expression);
    QVariant evalSystem(const QString &name, bool &found) const;
    QVariant variableValue(const QString &name);
    QString declaredName(const QString &name) const;
    // After script code returned: when it was stopped as runaway, throws the message saying
    // so (and, at the outermost call, makes the script engine usable again).
    void checkInterrupted(const QString &where);
    QJSValue toJs(const QVariant &v);
    // Every object handed to scripts goes through here: scripts may use it, never free it.
    QJSValue wrap(QObject *object);
    QVariant fromJs(const QJSValue &v) const;
    QVariant fieldValue(DataState &state, const QString &field, const QString &dataSet);
    void setupScript();

    // ---- structure -----------------------------------------------------------------------
    void buildStructure(TfrxReportPage *page);
    void collectAggregates(TfrxReportPage *page);
    void scanAggregates(TfrxBand *band, QString &expression);

    // ---- layout --------------------------------------------------------------------------
    void runPage(TfrxReportPage *page);
    void printNodes(const std::vector<std::unique_ptr<Node>> &nodes);
    void printNode(Node &node);
    void printBand(TfrxBand *band, bool reprint = false);
    TfrxBandOutput layoutBand(TfrxBand *band);
    void placeOutput(TfrxBandOutput out, bool allowSplit);
    void emitOutput(const TfrxBandOutput &out, double y);
    void printPageBand(TfrxBand *band);
    bool detailEmpty(Node &node);
    void newPage();
    void startPage();
    void endPage();
    double freeSpace() const { return m_pageBottom - m_footerReserve - m_curY; }
    double fullPageSpace() const;
    void bandPrinted(TfrxBand *band, bool running);
    void resetAggregatesOf(TfrxBand *band);

    TfrxReport *m_report;
    QJSEngine m_js;
    std::unique_ptr<Watchdog> m_watchdog;   // after m_js: stopped before the engine goes
    int m_scriptDepth = 0;                  // script calls in progress (nested through callbacks)
    QJSValue m_scope;
    std::unique_ptr<TfsScript> m_functions;
    QHash<QString, QJSValue> m_compiled;
    QHash<QString, QJSValue> m_scriptVars;
    int m_scriptVarsAdded = 0;   // names added to m_scriptVars by scripts
    struct FieldRef {
        DataState *state;
        QString dataSet, field;   // as the expression names them
        int scriptVarsAdded;
    };
    QHash<QString, FieldRef> m_fieldRefs;   // expressions found to read a field, by their text
    QStringList m_evaluating;   // variables being evaluated (cycles)
    QStringList m_samples;      // variables read with their template's sample value
    QHash<QString, TfrxComponent *> m_components;   // by name, for scripts

    // data
    QHash<QString, DataState *> m_data;   // by template name, lower case
    std::vector<std::unique_ptr<DataState>> m_dataStates;
    std::vector<std::unique_ptr<Aggregate>> m_aggregates;
    QHash<TfrxBand *, QHash<QString, QString>> m_rewrites;   // expressions with aggregates, per band

    // structure of the current page
    TfrxReportPage *m_page = nullptr;
    TfrxBand *m_title = nullptr, *m_summary = nullptr, *m_pageHeader = nullptr, *m_pageFooter = nullptr;
    TfrxBand *m_columnHeader = nullptr;
    std::vector<std::unique_ptr<Node>> m_roots;
    QList<TfrxBand *> m_reprint;   // headers to print again on a new page

    // output
    TfrxPreparedPages *m_out = nullptr;
    TfrxPreparedPage *m_cur = nullptr;
    double m_pageTop = 0, m_pageBottom = 0, m_pageLeft = 0, m_contentWidth = 0;
    double m_curY = 0, m_footerReserve = 0, m_bodyTop = 0;
    bool m_firstPageOfRun = false, m_onFirstPage = false;
    bool m_inPageBand = false;
    int m_pass = 0, m_passes = 1;
    int m_totalPages = 0;
    int m_lineNo = 0;
    QDateTime m_now;
    bool m_needsTotal = false;
    TfrxBand *m_currentBand = nullptr;
    TfrxComponent *m_currentObject = nullptr;
    friend class TfrxEngineAccess;
};

#pragma once
// The main window's search box: a field in a toolbar of its own beside the module buttons
// ("Найти", Ctrl+Shift+F). As the user types, the rows of every kind the role may see are looked
// for (kwSearch.h) and listed under the box, grouped by kind, the matched beginnings in bold,
// each with the details that tell namesakes apart; a screenful at most, "Ещё…" reads more of a
// kind. Enter or a click opens the chosen row in its window.
//
// Typing is never held up: each keystroke starts a new search, whose queries run one per pass of
// the event loop (for a word with a digit, a number or a code, the exact comparisons of every kind
// first; then the word matches kind by kind),
// and a search overtaken by the next keystroke stops before its next query.
#include "kwSearch.h"

#include <QLineEdit>
#include <QMap>
#include <QPointer>

class QListView;
class QStandardItemModel;
class QTimer;
class TfrmMain;
class TAction;

class TkwSearchBox : public QLineEdit {
    Q_OBJECT
public:
    explicit TkwSearchBox(TpFIBDatabase *db, QWidget *parent = nullptr);
    ~TkwSearchBox() override;

    // The drop-down list (a window of its own) and its rows: a heading per kind (no key), the found
    // rows, "Ещё…" rows.
    QListView *Popup() const { return m_popup; }
    QStandardItemModel *Model() const { return m_model; }
    kw::TkwSearchEngine *Engine() const { return m_engine; }
    // Whether the search of the current text has run all its queries.
    bool Finished() const { return m_pending.isEmpty(); }
    // The rows found for the current text, in the order they are listed.
    QList<kw::SearchHit> Hits() const;
    // Rows of a kind listed at first (before "Ещё…").
    int PageSize() const { return m_pageSize; }
    // Fixes the rows of a kind listed at first (0: as many as a screenful allows).
    void SetPageSize(int rows) { m_fixedPageSize = rows; }

    // Opens the row of the list at `row` (a found row) or reads more of its kind ("Ещё…").
    void Activate(int row);

signals:
    // The search of the current text has listed all it found.
    void searchFinished();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Section {
        int kind = -1;
        QList<kw::SearchHit> hits;
        int wordRows = 0;  // rows read by the word match (exact ones not counted)
        bool more = false;
    };
    struct Step {
        int kind;
        bool exact;
    };

    void textChangedByUser(const QString &text);
    void runStep();
    void readWords(Section &s, int count);
    void rebuild();
    void showPopup();
    void hidePopup();
    void moveCurrent(int delta);
    Section *section(int kind);

    kw::TkwSearchEngine *m_engine;
    QListView *m_popup;
    QStandardItemModel *m_model;
    QTimer *m_step;
    QString m_text;
    QStringList m_words;  // the words and their Latin-layout variants, for the highlighting
    QList<Step> m_pending;
    QList<Section> m_sections;
    QMap<int, QString> m_failed;   // kinds whose search failed, with the reason
    int m_pageSize = 5;
    int m_fixedPageSize = 0;
    bool m_focusLost = false;
};

// Puts the search box into the main window: the toolbar "SearchToolBar" with the box
// ("SearchBox") and the action "aSearch" (Ctrl+Shift+F) that puts the focus into it.
TkwSearchBox *InstallSearchBox(TfrmMain *main, TpFIBDatabase *db);

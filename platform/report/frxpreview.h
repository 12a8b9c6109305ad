#pragma once
// The preview window of a prepared report: pages at a zoom, navigation, find, print, export and
// page setup.
#include <QDialog>
#include <QPointer>

class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QSpinBox;
class TfrxReport;
class TfrxPageWidget;

class TfrxPreviewForm : public QDialog {
    Q_OBJECT
public:
    explicit TfrxPreviewForm(TfrxReport *report, QWidget *parent = nullptr);
    int pageNo() const { return m_page; }   // 0-based
    int pageCount() const;
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    void zoomToPageWidth();
    void zoomToWholePage();
    void first();
    void prior();
    void next();
    void last();
    void setPageNo(int page);
    // Finds the next occurrence of the text (from the current match on); true when found.
    bool find(const QString &text);
    int foundItem() const { return m_foundItem; }
    bool print();
    // Exports through the filter whose caption is given, to the path (no dialog).
    void exportTo(const QString &caption, const QString &path);
    void pageSetup();
    void refresh();

private:
    void exportWithDialog(const QString &caption);
    void updateView();
    TfrxReport *m_report;
    int m_page = 0;
    double m_zoom = 1;
    int m_foundPage = -1, m_foundItem = -1;
    QString m_lastFind;
    TfrxPageWidget *m_view;
    QScrollArea *m_scroll;
    QSpinBox *m_pageBox;
    QLabel *m_pagesLabel;
    QComboBox *m_zoomBox;
    QLineEdit *m_findEdit;
};

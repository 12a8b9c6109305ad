#pragma once
// TPrintDBGridEh: a grid laid out on printed pages, with a preview window (zoom, pages, page
// setup, print). Every page carries the caption, the title rows of the grid and its page
// number ("Страница 2 из 5"); the footer rows follow the last record. A grid wider than a
// portrait page is printed landscape, and one wider still is scaled down to the page width.
//
//   TPrintDBGridEh print;  print.SetDBGridEh(grid);  print.Preview();
#include <QObject>
#include <QPageLayout>
#include <QPointer>
#include <QString>

#include <functional>

class QPrinter;
class QPrintPreviewDialog;
class TDBGridEh;

class TPrintDBGridEh : public QObject {
    Q_OBJECT
public:
    explicit TPrintDBGridEh(QObject *owner = nullptr);

    TDBGridEh *DBGridEh() const { return m_grid; }
    void SetDBGridEh(TDBGridEh *grid) { m_grid = grid; }
    // The caption over the grid on every page; empty: the grid's hint.
    QString Title;
    bool FitWidthToPage = true;
    bool PageNumbers = true;
    double MarginMM = 10;

    // The preview window of the grid; returns when it is closed.
    void Preview();
    // Prints with the print dialog; false when cancelled.
    bool Print();
    // Paper and orientation for the grid: A4, landscape when the grid is wider than a portrait page.
    void PreparePrinter(QPrinter &printer) const;
    // Lays the grid out on the printer's pages and draws them; returns the number of pages.
    int Render(QPrinter *printer);
    // The number of pages the grid takes on the printer (without drawing).
    int PageCount(QPrinter *printer);
    // Whether the grid is too wide for a portrait page.
    bool WideGrid() const;

    // Called with the preview window before it is shown (tests, automation).
    std::function<void(QPrintPreviewDialog *)> OnPreview;

private:
    int layout(QPrinter *printer, bool draw);
    QPointer<TDBGridEh> m_grid;
};

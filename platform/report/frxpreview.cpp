/*
 * Shows a report's prepared pages one at a time in a dialog, with a toolbar for printing,
 * exporting, zooming, moving between pages, finding text and setting up the page. TfrxPageWidget
 * paints the current page through frxDrawPage and holds a pointer into the report's page vector.
 * The form keeps the page index, the zoom and the last search hit, and pushes them into the widget
 * in updateView, where every navigation, zoom and find path ends. refresh clamps the page index
 * again after the page count may have changed, as pageSetup does when it prepares the report anew.
 */
#include "frxpreview.h"

#include "frxclass.h"
#include "frxexport.h"
#include "frxprepared.h"
#include "messages.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// Paints one page on a grey backdrop with a 10-pixel margin and a shadow; with no page it paints
// only the backdrop.
class TfrxPageWidget : public QWidget {
public:
    explicit TfrxPageWidget(QWidget *parent) : QWidget(parent) {}
    const TfrxPreparedPage *page = nullptr;
    double zoom = 1;
    int highlight = -1;
    // The widget is the zoomed page plus 10 pixels on each side, so the scroll area scrolls when
    // it is larger than the viewport; a page 800 units wide at zoom 1.5 gives 1220 pixels.
    void updateSize() {
        if (page)
            setFixedSize(int(page->width() * zoom) + 20, int(page->height() * zoom) + 20);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(128, 128, 128));
        if (!page)
            return;
        const QRectF sheet(10, 10, page->width() * zoom, page->height() * zoom);
        p.fillRect(sheet.translated(3, 3), QColor(60, 60, 60));
        p.fillRect(sheet, Qt::white);
        // The translation comes before the scale so that the 10-pixel margin is not zoomed, and
        // frxDrawPage then sees a transform that maps report units to the widget.
        p.translate(10, 10);
        p.scale(zoom, zoom);
        frxDrawPage(p, *page, highlight);
    }
};

TfrxPreviewForm::TfrxPreviewForm(TfrxReport *report, QWidget *parent) : QDialog(parent), m_report(report) {
    setObjectName(QStringLiteral("frxPreviewForm"));
    setWindowTitle(report->reportTitle().isEmpty() ? QStringLiteral("Предварительный просмотр") : report->reportTitle());
    // Pages made with sample values (the designer's preview) say so; they print nowhere.
    if (report->preparedPages() && !report->preparedPages()->sampleVariables.isEmpty())
        setWindowTitle(windowTitle() + QStringLiteral(" — образец: %1 из шаблона")
                                           .arg(frxVariableList(report->preparedPages()->sampleVariables)));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    auto layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto bar = new QToolBar(this);
    layout->addWidget(bar);
    // Errors from printing are shown in a message box here instead of leaving the toolbar's slot
    // as exceptions.
    bar->addAction(QStringLiteral("Печать"), this, [this] {
           try {
               print();
           } catch (const EfrxError &e) {
               MessageDlgCaption(windowTitle(), e.message(), TMsgDlgType::mtError, QMessageBox::Ok, QMessageBox::Ok, this);
           }
       })->setObjectName(QStringLiteral("PrintB"));
    auto exportButton = new QToolButton(bar);
    exportButton->setText(QStringLiteral("Экспорт"));
    exportButton->setObjectName(QStringLiteral("ExportB"));
    exportButton->setPopupMode(QToolButton::InstantPopup);
    auto menu = new QMenu(exportButton);
    // Each item passes its caption on; exportTo looks it up among registered filters and
    // frxCreateExportFilter, and throws when neither knows it.
    for (const QString &caption : {QStringLiteral("Текстовый файл"), QStringLiteral("Файл CSV"), QStringLiteral("Файл PDF"),
                                   QStringLiteral("Документ RTF"), QStringLiteral("Книга Excel"), QStringLiteral("Документ HTML")})
        menu->addAction(caption, this, [this, caption] { exportWithDialog(caption); });
    exportButton->setMenu(menu);
    bar->addWidget(exportButton);
    bar->addSeparator();
    m_zoomBox = new QComboBox(bar);
    m_zoomBox->setObjectName(QStringLiteral("ZoomCB"));
    m_zoomBox->addItems({QStringLiteral("50%"), QStringLiteral("75%"), QStringLiteral("100%"), QStringLiteral("150%"),
                         QStringLiteral("200%"), QStringLiteral("По ширине"), QStringLiteral("Страница целиком")});
    // Index 2 is 100%, matching the zooms table in the handler below.
    m_zoomBox->setCurrentIndex(2);
    // Indices 0–4 are fixed zooms and 5 and 6 fit the page to the viewport; index 7, the extra
    // percentage updateView may add, matches no branch, so choosing it changes nothing.
    connect(m_zoomBox, &QComboBox::activated, this, [this](int i) {
        static const double zooms[] = {0.5, 0.75, 1, 1.5, 2};
        if (i < 5)
            setZoom(zooms[i]);
        else if (i == 5)
            zoomToPageWidth();
        else if (i == 6)
            zoomToWholePage();
    });
    bar->addWidget(m_zoomBox);
    bar->addSeparator();
    bar->addAction(QStringLiteral("|<"), this, [this] { first(); })->setToolTip(QStringLiteral("Первая страница"));
    bar->addAction(QStringLiteral("<"), this, [this] { prior(); })->setToolTip(QStringLiteral("Предыдущая страница"));
    m_pageBox = new QSpinBox(bar);
    m_pageBox->setObjectName(QStringLiteral("PageE"));
    m_pageBox->setMinimum(1);
    // Converts the 1-based spin value to a page index; choosing the page already shown does
    // nothing.
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int v) {
        if (v - 1 != m_page)
            setPageNo(v - 1);
    });
    bar->addWidget(m_pageBox);
    m_pagesLabel = new QLabel(bar);
    bar->addWidget(m_pagesLabel);
    bar->addAction(QStringLiteral(">"), this, [this] { next(); })->setToolTip(QStringLiteral("Следующая страница"));
    bar->addAction(QStringLiteral(">|"), this, [this] { last(); })->setToolTip(QStringLiteral("Последняя страница"));
    bar->addSeparator();
    m_findEdit = new QLineEdit(bar);
    m_findEdit->setObjectName(QStringLiteral("FindE"));
    m_findEdit->setPlaceholderText(QStringLiteral("Найти текст"));
    m_findEdit->setMaximumWidth(200);
    // Shared by Enter in the edit and the find button; a message appears only when no match is
    // found.
    const auto findTyped = [this] {
        if (!find(m_findEdit->text()))
            MessageDlgCaption(windowTitle(), QStringLiteral("Текст не найден."),
                              TMsgDlgType::mtInformation, QMessageBox::Ok, QMessageBox::Ok, this);
    };
    connect(m_findEdit, &QLineEdit::returnPressed, this, findTyped);
    bar->addWidget(m_findEdit);
    bar->addAction(QStringLiteral("Найти"), this, findTyped);
    bar->addSeparator();
    bar->addAction(QStringLiteral("Параметры страницы"), this, [this] { pageSetup(); });
    bar->addAction(QStringLiteral("Закрыть"), this, &QDialog::accept);
    m_scroll = new QScrollArea(this);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_view = new TfrxPageWidget(m_scroll);
    m_scroll->setWidget(m_view);
    layout->addWidget(m_scroll, 1);
    resize(900, 700);
    // The zoom from the report's preview options is applied by the refresh below, without the
    // clamping that setZoom does.
    m_zoom = report->previewOptions()->zoom();
    refresh();
}

int TfrxPreviewForm::pageCount() const { return m_report->preparedPages() ? m_report->preparedPages()->count() : 0; }

void TfrxPreviewForm::refresh() {
    // With no pages the index becomes 0 and the spin box still allows 1, so the controls stay
    // valid.
    m_page = qBound(0, m_page, qMax(0, pageCount() - 1));
    m_pageBox->setMaximum(qMax(1, pageCount()));
    m_pagesLabel->setText(QStringLiteral(" из %1 ").arg(pageCount()));
    updateView();
}

void TfrxPreviewForm::updateView() {
    // With no pages the widget gets a null page and paints only its backdrop.
    m_view->page = pageCount() ? &m_report->preparedPages()->pages[m_page] : nullptr;
    m_view->zoom = m_zoom;
    // The highlight appears only while the page holding the last hit is shown.
    m_view->highlight = m_foundPage == m_page ? m_foundItem : -1;
    m_view->updateSize();
    // The blockers keep setValue and setCurrentIndex below from emitting signals that would call
    // setPageNo or the zoom handler again.
    const QSignalBlocker block(m_pageBox);
    m_pageBox->setValue(m_page + 1);
    const QSignalBlocker blockZoom(m_zoomBox);
    // A zoom that rounds to a listed percentage selects it (1.5 gives "150%"; 0.749 also selects
    // "75%"); any other zoom, such as 0.8, replaces the single extra item at index 7 with its own
    // text, here "80%".
    const QString percent = QStringLiteral("%1%").arg(qRound(m_zoom * 100));
    const int index = m_zoomBox->findText(percent);
    if (index >= 0) {
        m_zoomBox->setCurrentIndex(index);
    } else {
        if (m_zoomBox->count() > 7)
            m_zoomBox->removeItem(7);
        m_zoomBox->addItem(percent);
        m_zoomBox->setCurrentIndex(7);
    }
}

void TfrxPreviewForm::setZoom(double zoom) {
    // Every zoom request ends here, so the zoom always stays between 10% and 800%.
    m_zoom = qBound(0.1, zoom, 8.0);
    updateView();
}

// The page is fitted to the viewport width less 30 pixels: a viewport of 830 and a page 800 units
// wide give zoom 1.0.
void TfrxPreviewForm::zoomToPageWidth() {
    if (m_view->page)
        setZoom((m_scroll->viewport()->width() - 30) / m_view->page->width());
}

// The smaller of the two ratios is used, so the whole page fits both across and down.
void TfrxPreviewForm::zoomToWholePage() {
    if (m_view->page)
        setZoom(qMin((m_scroll->viewport()->width() - 30) / m_view->page->width(),
                     (m_scroll->viewport()->height() - 30) / m_view->page->height()));
}

void TfrxPreviewForm::first() { setPageNo(0); }
// At the first or last page these move nowhere, because setPageNo clamps the index.
void TfrxPreviewForm::prior() { setPageNo(m_page - 1); }
void TfrxPreviewForm::next() { setPageNo(m_page + 1); }
void TfrxPreviewForm::last() { setPageNo(pageCount() - 1); }

void TfrxPreviewForm::setPageNo(int page) {
    m_page = qBound(0, page, qMax(0, pageCount() - 1));
    updateView();
}

// Searching again for the same text continues from the item after the last hit; new text starts
// from item 0 of the current page. After a failure the hit is cleared, so the next search starts
// again from the current page; it does not go back to page 0.
bool TfrxPreviewForm::find(const QString &text) {
    if (!m_report->preparedPages() || text.isEmpty())
        return false;
    int page = m_page, item = 0;
    if (text == m_lastFind && m_foundPage >= 0) {
        page = m_foundPage;
        item = m_foundItem + 1;
    }
    m_lastFind = text;
    if (!m_report->preparedPages()->find(text, page, item)) {
        m_foundPage = m_foundItem = -1;
        updateView();
        return false;
    }
    m_foundPage = page;
    m_foundItem = item;
    m_page = page;
    updateView();
    // Scrolls so that the centre of the found item, zoomed and shifted by the widget's 10-pixel
    // margin, is visible with 50 and 100 pixels of room around it.
    const QRectF r = m_report->preparedPages()->pages[page].items[item].rect;
    m_scroll->ensureVisible(int(10 + r.center().x() * m_zoom), int(10 + r.center().y() * m_zoom), 50, 100);
    return true;
}

// Delegates to the report; EfrxError thrown from it is caught by the toolbar action.
bool TfrxPreviewForm::print() { return m_report->print(); }

// Registered filters are searched first, and the last one with the caption wins because the loop
// goes on after a match. Failing that, a filter from frxCreateExportFilter is owned here only for
// the length of this export.
void TfrxPreviewForm::exportTo(const QString &caption, const QString &path) {
    std::unique_ptr<TfrxCustomExportFilter> own;
    TfrxCustomExportFilter *filter = nullptr;
    for (TfrxCustomExportFilter *f : TfrxCustomExportFilter::registered())
        if (f->caption() == caption)
            filter = f;
    if (!filter) {
        own = frxCreateExportFilter(caption);
        filter = own.get();
    }
    if (!filter)
        throw EfrxError(QStringLiteral("Нет фильтра экспорта \"%1\"").arg(caption));
    filter->exportTo(*m_report->preparedPages(), path);
}

// The probe supplies only the dialog's file filter and the default extension; the export itself
// may use a registered filter with the same caption. An empty path means the dialog was cancelled.
void TfrxPreviewForm::exportWithDialog(const QString &caption) {
    std::unique_ptr<TfrxCustomExportFilter> probe = frxCreateExportFilter(caption);
    QString path = QFileDialog::getSaveFileName(this, caption, QString(), probe ? probe->filter() : QString());
    if (path.isEmpty())
        return;
    if (probe)
        path = frxFileNameWithExt(path, probe->defaultExt(), probe->filter());
    try {
        exportTo(caption, path);
    } catch (const EfrxError &e) {
        MessageDlgCaption(windowTitle(), e.message(), TMsgDlgType::mtError, QMessageBox::Ok, QMessageBox::Ok, this);
    }
}

// The dialog starts from the first report page's paper and margins, and an accepted layout is
// written to every report page. The report is then prepared again; refresh runs even if that
// fails, because the page count may have changed.
void TfrxPreviewForm::pageSetup() {
    const auto pages = m_report->reportPages();
    if (pages.isEmpty())
        return;
    TfrxReportPage *page = pages.first();
    QPrinter printer;
    // The paper is given as a custom size in millimetres from the page's width and height.
    printer.setPageSize(QPageSize(QSizeF(page->paperWidth(), page->paperHeight()), QPageSize::Millimeter));
    printer.setPageOrientation(page->orientation() == TfrxReportPage::poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(page->leftMargin(), page->topMargin(), page->rightMargin(), page->bottomMargin()),
                           QPageLayout::Millimeter);
    QPageSetupDialog dlg(&printer, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    const QPageLayout layout = printer.pageLayout();
    const QSizeF size = layout.pageSize().size(QPageSize::Millimeter);
    const QMarginsF m = layout.margins(QPageLayout::Millimeter);
    for (TfrxReportPage *p : pages) {
        p->setPaperWidth(size.width());
        p->setPaperHeight(size.height());
        p->setOrientation(layout.orientation() == QPageLayout::Landscape ? TfrxReportPage::poLandscape : TfrxReportPage::poPortrait);
        p->setLeftMargin(m.left());
        p->setTopMargin(m.top());
        p->setRightMargin(m.right());
        p->setBottomMargin(m.bottom());
    }
    try {
        m_report->prepareReport();
    } catch (const EfrxError &e) {
        MessageDlgCaption(windowTitle(), e.message(), TMsgDlgType::mtError, QMessageBox::Ok, QMessageBox::Ok, this);
    }
    refresh();
}

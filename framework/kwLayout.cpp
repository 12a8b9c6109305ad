/*
 * Builds the widget shapes that module windows repeat, and names each one through setObjectName.
 * Boxes and pages get a narrow vertical layout, so a grid or navigator added to them later is
 * placed in it. SplitFixed installs its own layout on the form. AddNavigator needs its dataset to
 * already carry the data source made by kw::AddDataSet.
 */
#include "kwLayout.h"

#include "DBGridEh.h"
#include "TpFIBDataSet.h"
#include "kwModuleDef.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kw {

namespace {

// Without a layout the child is only parented, not placed, and the caller must position it.
void addToLayout(QWidget *parent, QWidget *child) {
    if (parent && parent->layout())
        parent->layout()->addWidget(child);
}

// The constructor installs the layout on w; margins and spacing of 2 pixels keep nested boxes
// tight.
QVBoxLayout *narrowLayout(QWidget *w) {
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(2, 2, 2, 2);
    l->setSpacing(2);
    return l;
}

} // namespace

QGroupBox *CaptionBox(QWidget *parent, const char *name, const char *caption) {
    auto *box = new QGroupBox(QString::fromUtf8(caption), parent);
    box->setObjectName(QString::fromUtf8(name));
    narrowLayout(box);
    return box;
}

QSplitter *SplitFixed(QWidget *form, const char *name, QWidget *first, QWidget *second, Fixed fixed, int size,
                      Qt::Orientation orientation) {
    auto *lay = new QHBoxLayout(form);
    lay->setContentsMargins(0, 0, 0, 0);
    auto *splitter = new QSplitter(orientation, form);
    splitter->setObjectName(QString::fromUtf8(name));
    lay->addWidget(splitter);
    splitter->addWidget(first);
    splitter->addWidget(second);
    const bool firstFixed = fixed == Fixed::First;
    splitter->setStretchFactor(0, firstFixed ? 0 : 1);
    splitter->setStretchFactor(1, firstFixed ? 1 : 0);
    // Sizes come from the form's current extent: an 800-pixel-wide form with size 262 and
    // Fixed::Second gets {538, 262}, and a form narrower than size gives the other pane 0. A
    // stretch factor of 0 on the fixed pane sends later resizes to the other pane.
    const int total = orientation == Qt::Horizontal ? form->width() : form->height();
    const int rest = std::max(0, total - size);
    splitter->setSizes(firstFixed ? QList<int>{size, rest} : QList<int>{rest, size});
    return splitter;
}

TDBNavigator *AddNavigator(QWidget *box, const char *name, const char *dataSet, NavigatorButtons buttons) {
    TpFIBDataSet *ds = nullptr;
    if (dataSet) {
        ds = box->window()->findChild<TpFIBDataSet *>(QString::fromUtf8(dataSet));
        // Only datasets that carry a source from kw::AddDataSet are accepted; anything else is a
        // programming error.
        if (!ds || !SourceOf(ds))
            throw std::logic_error("a navigator of a dataset that kw::AddDataSet did not make");
    }
    auto *nav = new TDBNavigator(box);
    nav->setObjectName(QString::fromUtf8(name));
    if (ds)
        nav->SetDataSource(SourceOf(ds));
    // Every button is hidden first and then only the listed ones are shown, so the visible set is
    // exactly `buttons`.
    for (int b = TDBNavigator::nbFirst; b <= TDBNavigator::nbRefresh; ++b)
        nav->Button(TDBNavigator::TNavigateBtn(b))->setVisible(false);
    for (TDBNavigator::TNavigateBtn b : buttons)
        nav->Button(b)->setVisible(true);
    // Width follows the button count: the default seven buttons give 182 by 25 pixels.
    nav->setFixedSize(int(buttons.size()) * 26, 25);
    if (auto *l = qobject_cast<QBoxLayout *>(box->layout()))
        l->addWidget(nav, 0, Qt::AlignLeft);
    return nav;
}

QTabWidget *Pages(QWidget *parent, const char *name) {
    auto *pages = new QTabWidget(parent);
    pages->setObjectName(QString::fromUtf8(name));
    addToLayout(parent, pages);
    return pages;
}

QWidget *AddPage(QTabWidget *pages, const char *name, const char *caption) {
    auto *page = new QWidget(pages);
    page->setObjectName(QString::fromUtf8(name));
    narrowLayout(page);
    pages->addTab(page, QString::fromUtf8(caption));
    return page;
}

void RowDetail(TDBGridEh *grid, QWidget *content, int height) {
    grid->SetRowDetailPanelActive(true);
    grid->SetRowDetailPanelHeight(height);
    QWidget *data = grid->RowDetailPanel().Control();
    content->setParent(data);
    // The panel gets a layout only on the first call, so a second call stacks its content under
    // the first.
    if (!data->layout()) {
        auto *l = new QVBoxLayout(data);
        l->setContentsMargins(0, 0, 0, 0);
    }
    data->layout()->addWidget(content);
}

} // namespace kw

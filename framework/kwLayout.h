#pragma once
// Layout helpers for the shapes module windows repeat: a group box with a caption, two panes
// behind a splitter with one side of a fixed width, a box with a record navigator over a grid, a
// page control of grids, and a row-detail panel. Every widget gets its component name as its
// objectName(); boxes have a vertical layout, so kw::AddGrid places a grid in them.
//
//   GroupBox1 = kw::CaptionBox(this, "GroupBox1", "Группы");
//   GroupBox2 = kw::CaptionBox(this, "GroupBox2", "Контракты");
//   Splitter1 = kw::SplitFixed(this, "Splitter1", GroupBox1, GroupBox2, kw::Fixed::Second, 262);
#include "DBCtrlsEh.h"

#include <QString>

#include <initializer_list>

class QGroupBox;
class QSplitter;
class QTabWidget;
class QWidget;
class TDBGridEh;

namespace kw {

// A group box with a caption and a vertical layout of narrow margins.
QGroupBox *CaptionBox(QWidget *parent, const char *name, const char *caption);

enum class Fixed { First, Second };
// Fills `form` with a horizontal splitter of two panes; the fixed pane starts `size` pixels
// wide and keeps its width when the window is resized, the other one takes the rest.
QSplitter *SplitFixed(QWidget *form, const char *name, QWidget *first, QWidget *second, Fixed fixed, int size,
                      Qt::Orientation orientation = Qt::Horizontal);

// The record navigator of a box: the buttons shown, in the navigator's order.
using NavigatorButtons = std::initializer_list<TDBNavigator::TNavigateBtn>;
// First, Prior, Next, Last, Insert, Delete, Post.
inline constexpr NavigatorButtons kBrowseInsertDeletePost = {
    TDBNavigator::nbFirst, TDBNavigator::nbPrior,  TDBNavigator::nbNext, TDBNavigator::nbLast,
    TDBNavigator::nbInsert, TDBNavigator::nbDelete, TDBNavigator::nbPost};
// A navigator of a box (placed at its top, left-aligned, one button 26 pixels wide) over the
// data source of `dataSet` (a dataset of the same window); with no dataset (nullptr) it is bound
// to none and its buttons stay disabled.
TDBNavigator *AddNavigator(QWidget *box, const char *name, const char *dataSet,
                           NavigatorButtons buttons = kBrowseInsertDeletePost);

// A page control whose pages each hold one grid (kw::AddGrid on the page returned by AddPage).
QTabWidget *Pages(QWidget *parent, const char *name);
QWidget *AddPage(QTabWidget *pages, const char *name, const char *caption);

// Makes `content` the row-detail panel of a grid (`height` pixels high, resizable by the user,
// since the base window allows it): the grid's rows then expand to show it.
void RowDetail(TDBGridEh *grid, QWidget *content, int height);

} // namespace kw

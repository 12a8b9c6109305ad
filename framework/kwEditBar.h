#pragma once
// The visible record commands of a grid: two buttons at the left of the horizontal scroll bar of
// every grid of a module window in which the user may add or delete records and which no
// navigator of the window already serves. "+" inserts a record and "−" deletes the current one,
// as Ins and Ctrl+Shift+Del do in the grid (the hints name the keys); the buttons show only while
// the user's role may insert into or delete from the grid's dataset, each one only when its
// command is allowed.
#include <QWidget>

class QToolButton;
class TDBGridEh;

namespace kw {

class TEditBar : public QWidget {
    Q_OBJECT
public:
    explicit TEditBar(TDBGridEh *grid, QWidget *parent = nullptr);

    QToolButton *InsertButton() const { return m_insert; }
    QToolButton *DeleteButton() const { return m_delete; }
    TDBGridEh *Grid() const { return m_grid; }

    // Shows, hides and enables the strip and its buttons by the grid's dataset now.
    void UpdateButtons();

private:
    TDBGridEh *m_grid;
    QToolButton *m_insert;
    QToolButton *m_delete;
};

// Adds the buttons to every grid of `form` that takes new or deleted records from the user and
// has no navigator of its data source with an insert or delete button. Called once a module
// window is made.
void AddEditBars(QWidget *form);

} // namespace kw

#pragma once
// The drop-down text editor for long text fields of a grid column, and the placement of a
// drop-down window under a control.
#include <QDialog>

class QPushButton;
class QWidget;
class TAction;
class TColumnEh;
class TDBGridEh;
class TDBMemoEh;

class TdlgFormEditor : public QDialog {
    Q_OBJECT
public:
    explicit TdlgFormEditor(QWidget *parent = nullptr);

    TDBMemoEh *DBMemo1;
    QWidget *Panel1;  // the right side, 66 pixels wide
    QPushButton *Button1;  // "Ok": posts and closes
    QPushButton *Button2;  // "Отмена": cancels and closes
    TAction *DataSetPost1;
    TAction *DataSetCancel1;

    void Button1Click();
    void Button2Click();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *object, QEvent *event) override;
    void reject() override;
};

// Opens the text editor for the field of a grid column, dropped down under the grid's cell
// editor, and returns when it closes.
void EditColumnText(TColumnEh *Column);
// The same for the grid's selected column.
void EditSelectedColumnText(TDBGridEh *Grid);
// Places a form like a drop-down list under a control, inside the desktop's work area: below
// the control, or above it when it does not fit below and there is more room above; cut to the
// work area's width and height.
void DropDownFormUnder(QWidget *Form, QWidget *Control);
// The same under a rectangle in screen coordinates.
void DropDownFormUnderRect(QWidget *Form, const QRect &controlOnScreen);

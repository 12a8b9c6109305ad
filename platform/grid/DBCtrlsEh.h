#pragma once
// Data-aware controls bound to a field of a data source: a plain edit, a check box, a memo, a
// number edit (spin buttons or a drop-down calculator), a combo box with key and pick items, a
// date edit, a lookup combo box, and the dataset navigator.
//
//   auto *e = new TDBEditEh(page);
//   e->SetDataSource(dsStudent);  e->SetDataField("F");
//
// A control shows the field's value in the current record and follows the record as the dataset
// moves. What the user types goes into the field at once (the dataset goes into edit); a text
// that cannot be read for the field's type yet (a half-typed time) is written when the control
// loses focus or when FlushDataControls() runs before a post.
#include "DBDateEditEh.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QToolButton;
class TDataSource;
class TFIBField;
class TpFIBDataSet;

// The link of a control to one field of a data source.
class TFieldDataLinkEh : public QObject {
    Q_OBJECT
public:
    explicit TFieldDataLinkEh(QWidget *control);
    ~TFieldDataLinkEh() override;

    TDataSource *DataSource() const { return m_source; }
    void SetDataSource(TDataSource *source);
    QString FieldName() const { return m_fieldName; }
    void SetFieldName(const QString &name);
    TpFIBDataSet *DataSet() const;
    TFIBField *Field() const;  // nullptr while the dataset is closed or has no such field
    // Whether the field can take a value now (dataset open, field and dataset writable).
    bool CanModify() const;
    // Puts the dataset into edit (or insert when it is empty); false when it cannot be edited.
    bool Edit();
    // The control's text not yet written into the field.
    bool Pending() const { return m_pending; }
    void SetPending(bool on) { m_pending = on; }
    // True while the link itself writes into the field (the control ignores the echo).
    bool Writing() const { return m_writing; }

    // Shows the current value in the control.
    std::function<void()> OnDataChange;
    // Writes a pending text into the field (throws when it cannot be read).
    std::function<void()> OnUpdateData;
    // Writes a value into the field, with the echo suppressed; throws on a refused value.
    void WriteValue(const QVariant &value);
    void WriteText(const QString &text);
    void Refresh();

private:
    void bind();
    QWidget *m_control;
    QPointer<TDataSource> m_source;
    QPointer<TpFIBDataSet> m_bound;
    QString m_fieldName;
    bool m_pending = false;
    bool m_writing = false;
    QList<QMetaObject::Connection> m_connections;
};

// Writes the pending texts of every control bound to the data source into their fields (before
// a post). Throws the first error.
void FlushDataControls(TDataSource *source);

// Deletes the dataset's current record for the grid's and the navigator's delete commands. When
// another user changed the record since it was read, the user is asked, with the record as stored
// now, whether to delete it anyway; "Нет" leaves it. Other errors pass on.
void DeleteCurrentRecord(TpFIBDataSet *ds, QWidget *parent);

class TDBEditEh : public QLineEdit {
    Q_OBJECT
public:
    explicit TDBEditEh(QWidget *parent = nullptr);
    void SetDataSource(TDataSource *source) { m_link->SetDataSource(source); }
    void SetDataField(const QString &name) { m_link->SetFieldName(name); }
    TDataSource *DataSource() const { return m_link->DataSource(); }
    QString DataField() const { return m_link->FieldName(); }
    TFieldDataLinkEh *Link() const { return m_link; }
    // Read-only by the program (the field or the dataset may make it read-only too).
    void SetReadOnlyControl(bool on);
    bool ReadOnlyControl() const { return m_readOnly; }

protected:
    void focusOutEvent(QFocusEvent *e) override;

private:
    void showValue();
    void updateData();
    TFieldDataLinkEh *m_link;
    bool m_shownReadOnlyOnce = false;
    bool m_readOnly = false;
};

class TDBCheckBoxEh : public QCheckBox {
    Q_OBJECT
public:
    explicit TDBCheckBoxEh(QWidget *parent = nullptr);
    void SetDataSource(TDataSource *source) { m_link->SetDataSource(source); }
    void SetDataField(const QString &name) { m_link->SetFieldName(name); }
    TDataSource *DataSource() const { return m_link->DataSource(); }
    QString DataField() const { return m_link->FieldName(); }
    TFieldDataLinkEh *Link() const { return m_link; }
    // Values stored for a ticked and an unticked box in fields that are not Boolean.
    QString ValueChecked = QStringLiteral("1");
    QString ValueUnchecked = QStringLiteral("0");

private:
    void showValue();
    TFieldDataLinkEh *m_link;
    bool m_showing = false;
};

class TDBMemoEh : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TDBMemoEh(QWidget *parent = nullptr);
    void SetDataSource(TDataSource *source) { m_link->SetDataSource(source); }
    void SetDataField(const QString &name) { m_link->SetFieldName(name); }
    TDataSource *DataSource() const { return m_link->DataSource(); }
    QString DataField() const { return m_link->FieldName(); }
    TFieldDataLinkEh *Link() const { return m_link; }

private:
    void showValue();
    TFieldDataLinkEh *m_link;
    bool m_showing = false;
};

// A number edit: the edit button is spin buttons for integer fields and a drop-down calculator
// for the other numeric fields.
class TDBNumberEditEh : public QWidget {
    Q_OBJECT
public:
    explicit TDBNumberEditEh(QWidget *parent = nullptr);
    void SetDataSource(TDataSource *source) { m_link->SetDataSource(source); }
    void SetDataField(const QString &name);
    TDataSource *DataSource() const { return m_link->DataSource(); }
    QString DataField() const { return m_link->FieldName(); }
    TFieldDataLinkEh *Link() const { return m_link; }
    QLineEdit *Edit() const { return m_edit; }
    bool EditButtonVisible() const { return m_editButtonVisible; }
    void SetEditButtonVisible(bool on);
    // Spin buttons (integer fields) or the calculator button (float fields).
    bool SpinButtons() const { return m_spin; }
    void SetSpinButtons(bool on);
    QToolButton *UpButton() const { return m_up; }
    QToolButton *DownButton() const { return m_down; }
    QToolButton *CalculatorButton() const { return m_calc; }
    // Adds delta to the value (spin buttons, the arrow keys).
    void Step(int delta);
    // Opens the calculator under the edit; its "=" puts the result into the field.
    QWidget *DropDownCalculator();
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    void showValue();
    void updateData();
    void updateButtons();
    TFieldDataLinkEh *m_link;
    QLineEdit *m_edit;
    QToolButton *m_up;
    QToolButton *m_down;
    QToolButton *m_calc;
    bool m_editButtonVisible = true;
    bool m_spin = false;
};

// A combo box whose items are texts shown (Items) for values stored (KeyItems), paired by position.
class TDBComboBoxEh : public QComboBox {
    Q_OBJECT
public:
    explicit TDBComboBoxEh(QWidget *parent = nullptr);
    void SetDataSource(TDataSource *source) { m_link->SetDataSource(source); }
    void SetDataField(const QString &name) { m_link->SetFieldName(name); }
    TDataSource *DataSource() const { return m_link->DataSource(); }
    QString DataField() const { return m_link->FieldName(); }
    TFieldDataLinkEh *Link() const { return m_link; }
    void SetItemsAndKeys(const QStringList &items, const QStringList &keys);
    const QStringList &KeyItems() const { return m_keys; }
    QStringList Items() const;

private:
    void showValue();
    TFieldDataLinkEh *m_link;
    QStringList m_keys;
    bool m_showing = false;
};

// A date edit bound to a field (the shared date editor of DBDateEditEh.h). A typed text goes
// into the field as soon as it reads as a date, an empty text as NULL; a text that is not a date
// stays in the control, is refused with a message when the focus leaves it, and stops the post
// (FlushDataControls throws).
class TDBDateTimeEditEh : public TDateEditEh {
    Q_OBJECT
public:
    explicit TDBDateTimeEditEh(QWidget *parent = nullptr);
    void SetDataSource(TDataSource *source) { m_link->SetDataSource(source); }
    void SetDataField(const QString &name) { m_link->SetFieldName(name); }
    TDataSource *DataSource() const { return m_link->DataSource(); }
    QString DataField() const { return m_link->FieldName(); }
    TFieldDataLinkEh *Link() const { return m_link; }
    // Shows a date and writes it into the field (a null date: NULL).
    void setDate(const QDate &date);

protected:
    void focusOutEvent(QFocusEvent *e) override;

private:
    void showValue();
    void updateData();
    void write(const QVariant &value);
    TFieldDataLinkEh *m_link;
    bool m_showing = false;
};

// A lookup combo box: the field (KeyField values of the edited dataset) takes the key of the
// record chosen in the list dataset, which shows its ListField.
class TDBLookupComboboxEh : public QComboBox {
    Q_OBJECT
public:
    explicit TDBLookupComboboxEh(QWidget *parent = nullptr);
    void SetDataSource(TDataSource *source) { m_link->SetDataSource(source); }
    // The fields of the edited dataset that hold the key (";"-separated).
    void SetDataField(const QString &names);
    TDataSource *DataSource() const { return m_link->DataSource(); }
    QString DataField() const { return m_dataFields; }
    TFieldDataLinkEh *Link() const { return m_link; }
    TDataSource *ListSource() const { return m_listSource; }
    void SetListSource(TDataSource *source);
    QString KeyField() const { return m_keyField; }
    void SetKeyField(const QString &names);
    QString ListField() const { return m_listField; }
    void SetListField(const QString &name);
    // Re-reads the list from the list dataset.
    void FillList();
    // The chosen key. Without a data source the box keeps it itself: a choice from the list sets
    // it, and it stays chosen when the list is re-read without it (the box then shows the key).
    // With a data source it is the key held by the data fields. A null value: nothing chosen.
    QVariant KeyValue() const;
    void SetKeyValue(const QVariant &value);

private:
    void showValue();
    void choose(int index);
    TFieldDataLinkEh *m_link;
    QPointer<TDataSource> m_listSource;
    QPointer<TpFIBDataSet> m_listBound;
    QString m_dataFields, m_keyField, m_listField;
    QList<QVariantList> m_keys;
    QVariant m_keyValue;  // without a data source
    bool m_showing = false;
    bool m_filling = false;
};

// The dataset navigator: first, prior, next, last, insert, delete, edit, post, cancel, refresh.
class TDBNavigator : public QWidget {
    Q_OBJECT
public:
    enum TNavigateBtn { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh };
    Q_ENUM(TNavigateBtn)
    explicit TDBNavigator(QWidget *parent = nullptr);
    TDataSource *DataSource() const { return m_source; }
    void SetDataSource(TDataSource *source);
    bool Flat() const { return m_flat; }
    void SetFlat(bool on);
    bool ConfirmDelete = true;  // asks "Удалить запись?" before deleting
    QToolButton *Button(TNavigateBtn b) const { return m_buttons[b]; }
    // Runs a button's command (as a click does); errors reach the standard error box.
    void BtnClick(TNavigateBtn b);
    void UpdateButtons();
    QSize sizeHint() const override;

private:
    void focusEditingGrid();
    QString deleteQuestion() const;
    void bind();
    void doClick(TNavigateBtn b);
    QPointer<TDataSource> m_source;
    QPointer<TpFIBDataSet> m_bound;
    QToolButton *m_buttons[nbRefresh + 1] = {};
    bool m_flat = false;
    QList<QMetaObject::Connection> m_connections;
};

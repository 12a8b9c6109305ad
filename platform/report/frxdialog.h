/*
 * Declares the controls that can sit on a dialog page and the page that shows them. Each control
 * stores its value in a property that expressions can read. It makes a widget from that value with
 * createWidget, and after the form is accepted it reads the user's input back with readBack.
 * TfrxDialogPage::execute calls createWidget for each visible control and readBack for each of
 * them once the form is accepted, so the properties hold either the template's values or the
 * user's answers.
 */
#pragma once
// Dialog pages: a simple form shown before the report runs to ask for parameters. Controls are
// reached from expressions by name (<Edit1.Text>, DateEdit1.Date).
#include "frxclass.h"

#include <QDate>

class QWidget;

// Base of the dialog controls. Caption is the visible text for labels, check boxes and buttons,
// and the edit controls ignore it.
class TfrxDialogControl : public TfrxComponent {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
public:
    explicit TfrxDialogControl(QObject *parent = nullptr) : TfrxComponent(parent) {}
    QString caption() const { return m_caption; }
    void setCaption(const QString &v) { m_caption = v; }
    // Makes the widget of the control; readBack takes the user's input from it.
    virtual QWidget *createWidget(QWidget *parent) = 0;
    // Does nothing by default, so controls without input, such as labels and buttons, need not
    // override it.
    virtual void readBack(QWidget *) {}

private:
    QString m_caption;
};

// Shows its caption as a QLabel and has no input to read back.
class TfrxLabelControl : public TfrxDialogControl {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TfrxLabelControl(QObject *parent = nullptr) : TfrxDialogControl(parent) {}
    QString description() const override { return QStringLiteral("Label"); }
    QWidget *createWidget(QWidget *parent) override;
};

// Text is the starting value of the line edit and, once the form is accepted, what the user typed.
class TfrxEditControl : public TfrxDialogControl {
    Q_OBJECT
    Q_PROPERTY(QString Text READ text WRITE setText)
public:
    Q_INVOKABLE explicit TfrxEditControl(QObject *parent = nullptr) : TfrxDialogControl(parent) {}
    QString description() const override { return QStringLiteral("Edit"); }
    QString text() const { return m_text; }
    void setText(const QString &v) { m_text = v; }
    QWidget *createWidget(QWidget *parent) override;
    void readBack(QWidget *w) override;

private:
    QString m_text;
};

class TfrxDateEditControl : public TfrxDialogControl {
    Q_OBJECT
    Q_PROPERTY(QDate Date READ date WRITE setDate)
public:
    // Sets the date to today, so a template that never sets Date proposes the current day.
    Q_INVOKABLE explicit TfrxDateEditControl(QObject *parent = nullptr);
    QString description() const override { return QStringLiteral("Date edit"); }
    QDate date() const { return m_date; }
    void setDate(const QDate &v) { m_date = v; }
    QWidget *createWidget(QWidget *parent) override;
    void readBack(QWidget *w) override;

private:
    QDate m_date;
};

// Items fills the drop-down list. Text is the current entry and may be a value that is not in
// Items, because the box is editable.
class TfrxComboBoxControl : public TfrxDialogControl {
    Q_OBJECT
    Q_PROPERTY(QStringList Items READ items WRITE setItems)
    Q_PROPERTY(QString Text READ text WRITE setText)
public:
    Q_INVOKABLE explicit TfrxComboBoxControl(QObject *parent = nullptr) : TfrxDialogControl(parent) {}
    QString description() const override { return QStringLiteral("Combo box"); }
    QStringList items() const { return m_items; }
    void setItems(const QStringList &v) { m_items = v; }
    QString text() const { return m_text; }
    void setText(const QString &v) { m_text = v; }
    QWidget *createWidget(QWidget *parent) override;
    void readBack(QWidget *w) override;

private:
    QStringList m_items;
    QString m_text;
};

// Checked is the initial state and, after an accepted form, the user's choice.
class TfrxCheckBoxControl : public TfrxDialogControl {
    Q_OBJECT
    Q_PROPERTY(bool Checked READ checked WRITE setChecked)
public:
    Q_INVOKABLE explicit TfrxCheckBoxControl(QObject *parent = nullptr) : TfrxDialogControl(parent) {}
    QString description() const override { return QStringLiteral("Check box"); }
    bool checked() const { return m_checked; }
    void setChecked(bool v) { m_checked = v; }
    QWidget *createWidget(QWidget *parent) override;
    void readBack(QWidget *w) override;

private:
    bool m_checked = false;
};

// A button whose ModalResult decides what a click does on the form. Any button on a page stops
// execute from adding its own OK/Cancel box.
class TfrxButtonControl : public TfrxDialogControl {
    Q_OBJECT
    Q_PROPERTY(ModalResult ModalResult READ modalResult WRITE setModalResult)
public:
    // mrOk accepts the form and becomes the default button, mrCancel rejects it, and mrNone does
    // neither.
    enum ModalResult { mrNone, mrOk, mrCancel };
    Q_ENUM(ModalResult)
    Q_INVOKABLE explicit TfrxButtonControl(QObject *parent = nullptr) : TfrxDialogControl(parent) {}
    QString description() const override { return QStringLiteral("Button"); }
    ModalResult modalResult() const { return m_result; }
    void setModalResult(ModalResult v) { m_result = v; }
    QWidget *createWidget(QWidget *parent) override;

private:
    ModalResult m_result = mrNone;
};

// A page that is not printed but shown as a form before the report runs. Its width and height are
// the window size.
class TfrxDialogPage : public TfrxPage {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
public:
    Q_INVOKABLE explicit TfrxDialogPage(QObject *parent = nullptr);
    QString description() const override { return QStringLiteral("Dialog form"); }
    QString caption() const { return m_caption; }
    void setCaption(const QString &v) { m_caption = v; }
    // Only dialog controls may be placed on this page; report bands and views are refused.
    bool acceptsChild(const QMetaObject *meta) const override;
    // Shows the form modally; true when it was closed with an OK button (a form without
    // buttons gets OK and Cancel). The hook sees the form before it is shown.
    bool execute(const std::function<void(QWidget *)> &hook);

private:
    // Window title of the form.
    QString m_caption;
};

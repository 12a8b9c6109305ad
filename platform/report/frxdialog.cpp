/*
 * Turns the dialog components of a template into Qt widgets, shows them in a modal QDialog and
 * copies what the user entered back into the components. Each control builds its own widget in
 * createWidget and, if it holds input, takes the value back in readBack. TfrxDialogPage::execute
 * drives both: it builds every widget first and calls readBack only after the form is accepted, so
 * cancelling leaves the components' values as they were.
 */
#include "frxdialog.h"

#include "clock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

QWidget *TfrxLabelControl::createWidget(QWidget *parent) { return new QLabel(caption(), parent); }

QWidget *TfrxEditControl::createWidget(QWidget *parent) { return new QLineEdit(m_text, parent); }
void TfrxEditControl::readBack(QWidget *w) { m_text = static_cast<QLineEdit *>(w)->text(); }

// A new date edit proposes the program clock's current day until the template or the user sets
// another date.
TfrxDateEditControl::TfrxDateEditControl(QObject *parent) : TfrxDialogControl(parent), m_date(kalmora::clock::today()) {}

QWidget *TfrxDateEditControl::createWidget(QWidget *parent) {
    auto e = new QDateEdit(m_date, parent);
    e->setCalendarPopup(true);
    // The display format is fixed to day.month.year whatever the locale, so the form looks the
    // same on every machine.
    e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    return e;
}
void TfrxDateEditControl::readBack(QWidget *w) { m_date = static_cast<QDateEdit *>(w)->date(); }

QWidget *TfrxComboBoxControl::createWidget(QWidget *parent) {
    auto c = new QComboBox(parent);
    // Editable, so the user may type a value that is not among Items; readBack takes currentText,
    // so typed text counts as well as a picked item.
    c->setEditable(true);
    c->addItems(m_items);
    c->setCurrentText(m_text);
    return c;
}
void TfrxComboBoxControl::readBack(QWidget *w) { m_text = static_cast<QComboBox *>(w)->currentText(); }

QWidget *TfrxCheckBoxControl::createWidget(QWidget *parent) {
    auto c = new QCheckBox(caption(), parent);
    c->setChecked(m_checked);
    return c;
}
void TfrxCheckBoxControl::readBack(QWidget *w) { m_checked = static_cast<QCheckBox *>(w)->isChecked(); }

QWidget *TfrxButtonControl::createWidget(QWidget *parent) {
    auto b = new QPushButton(caption(), parent);
    // The button closes the form only when its parent really is a QDialog. A button with mrNone is
    // never connected, so clicking it closes nothing.
    auto dlg = qobject_cast<QDialog *>(parent);
    if (dlg && m_result == mrOk) {
        // The OK button becomes the default, so Enter accepts the form.
        b->setDefault(true);
        QObject::connect(b, &QPushButton::clicked, dlg, &QDialog::accept);
    } else if (dlg && m_result == mrCancel) {
        QObject::connect(b, &QPushButton::clicked, dlg, &QDialog::reject);
    }
    return b;
}

// A new dialog page starts at 300 by 200 units, and execute sizes the window from these values.
TfrxDialogPage::TfrxDialogPage(QObject *parent) : TfrxPage(parent) {
    setWidth(300);
    setHeight(200);
}

bool TfrxDialogPage::acceptsChild(const QMetaObject *meta) const {
    return meta->inherits(&TfrxDialogControl::staticMetaObject);
}

bool TfrxDialogPage::execute(const std::function<void(QWidget *)> &hook) {
    // The dialog lives on the stack and is the parent of every widget, so all widgets go away with
    // it, after readBack has run.
    QDialog dlg;
    dlg.setObjectName(name());
    dlg.setWindowTitle(m_caption);
    dlg.resize(int(width()), int(height()));
    QList<QPair<TfrxDialogControl *, QWidget *>> widgets;
    bool hasButtons = false;
    for (TfrxComponent *c : components()) {
        auto control = qobject_cast<TfrxDialogControl *>(c);
        // Components that are not dialog controls, and hidden controls, get no widget and no
        // readBack, so their values stay unchanged.
        if (!control || !control->visible())
            continue;
        QWidget *w = control->createWidget(&dlg);
        w->setObjectName(control->name());
        // Each widget is at least 20 wide and 18 high, so a control designed with zero size still
        // shows (width 0 becomes 20).
        w->setGeometry(int(control->left()), int(control->top()), int(qMax(20.0, control->width())),
                       int(qMax(18.0, control->height())));
        widgets.append({control, w});
        // Any button control counts here, even one with mrNone, and it suppresses the stock
        // OK/Cancel box.
        if (qobject_cast<TfrxButtonControl *>(control))
            hasButtons = true;
    }
    if (!hasButtons) {
        auto box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
        // The stock box runs along the bottom: for a 300 by 200 page it sits at y 160, 290 wide
        // and 32 high.
        box->setGeometry(0, int(height()) - 40, int(width()) - 10, 32);
        QObject::connect(box, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
        QObject::connect(box, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    }
    // The hook runs after every widget exists but before the form is shown. It can find widgets by
    // object name, which is the control's name.
    if (hook)
        hook(&dlg);
    // Any result other than Accepted (Cancel, Escape, closing the window) returns false, and
    // nothing is read back.
    if (dlg.exec() != QDialog::Accepted)
        return false;
    for (auto &[control, w] : widgets)
        control->readBack(w);
    return true;
}

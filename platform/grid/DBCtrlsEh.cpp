/*
 * Data-aware Qt controls that show and edit one field of the current record of a dataset reached
 * through a data source, plus a navigator that drives that dataset. Each control owns a
 * TFieldDataLinkEh that follows the dataset's signals and calls back OnDataChange to redraw. A
 * user change first goes through the link's Edit, which puts the dataset into its edit state, and
 * then through WriteText or WriteValue into the field. Text that cannot be written yet stays
 * pending in the control. FlushDataControls, called by the navigator before it moves or posts,
 * makes each pending control of that source write its text through OnUpdateData.
 */
#include "DBCtrlsEh.h"

#include "DBGridEh.h"
#include "DataSource.h"
#include "FIBFormat.h"
#include "TFIBField.h"
#include "TpFIBDataSet.h"
#include "messages.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QStyle>
#include <QScopeGuard>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Registry of the links that exist, so FlushDataControls can reach the controls of a source; each
// link adds itself in its constructor and removes itself in its destructor.
QSet<TFieldDataLinkEh *> &allLinks() {
    static QSet<TFieldDataLinkEh *> links;
    return links;
}

// Runs a user command; an error goes to the standard error box instead of the event loop.
template <class F>
void guarded(QWidget *w, F f) {
    // Only std::exception and types derived from it are caught; any other thrown type still leaves
    // the handler.
    try {
        f();
    } catch (const std::exception &e) {
        ShowException(e, w);
    }
}

// Equality for key values: a null matches only a null, and two values that both read as numbers
// after trimming compare as numbers, so " 5" and 5.0 match. Anything else compares as exact text,
// so "A" and "a" differ.
bool sameKey(const QVariant &a, const QVariant &b) {
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    bool ok1 = false, ok2 = false;
    const double x = a.toString().trimmed().toDouble(&ok1);
    const double y = b.toString().trimmed().toDouble(&ok2);
    if (ok1 && ok2)
        return x == y;
    return a.toString() == b.toString();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Link

TFieldDataLinkEh::TFieldDataLinkEh(QWidget *control) : QObject(control), m_control(control) {
    // The control is the QObject parent, so the link is deleted with the control and leaves the
    // registry then.
    allLinks().insert(this);
}

TFieldDataLinkEh::~TFieldDataLinkEh() {
    allLinks().remove(this);
}

// Setting the same source again does nothing. All signals from the old source to this link are
// cut. bind also runs for a null source, so the link drops its dataset connections and redraws the
// control empty.
void TFieldDataLinkEh::SetDataSource(TDataSource *source) {
    if (m_source == source)
        return;
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (source)
        connect(source, &TDataSource::dataSetChanged, this, [this] { bind(); });
    bind();
}

void TFieldDataLinkEh::SetFieldName(const QString &name) {
    // No rebinding is needed, because the fieldChanged handler compares against m_fieldName when
    // the signal arrives.
    m_fieldName = name;
    Refresh();
}

TpFIBDataSet *TFieldDataLinkEh::DataSet() const {
    return m_source ? m_source->DataSet() : nullptr;
}

// Null when there is no dataset, the dataset is closed or no field name is set; callers treat null
// as nothing to show or write.
TFIBField *TFieldDataLinkEh::Field() const {
    TpFIBDataSet *ds = DataSet();
    if (!ds || !ds->active() || m_fieldName.isEmpty())
        return nullptr;
    return ds->findField(m_fieldName);
}

// The field must exist, be writable and not be calculated. A dataset already in edit state allows
// the change; otherwise an empty dataset is judged by canInsert and a non-empty one by canEdit.
bool TFieldDataLinkEh::CanModify() const {
    TpFIBDataSet *ds = DataSet();
    TFIBField *f = Field();
    if (!ds || !f || f->readOnly() || f->fieldKind() == TFieldKind::fkCalculated)
        return false;
    if (ds->isEditing())
        return true;
    return ds->isEmpty() ? ds->canInsert() : ds->canEdit();
}

// Already editing means true without checking CanModify again. m_writing is reset on the exception
// path too, so a failing edit cannot leave it set. The result is whether the dataset really ended
// up in edit state.
bool TFieldDataLinkEh::Edit() {
    TpFIBDataSet *ds = DataSet();
    if (!ds || !ds->active())
        return false;
    if (ds->isEditing())
        return true;
    if (!CanModify())
        return false;
    // The control keeps what the user typed while the dataset enters the edit.
    m_writing = true;
    try {
        ds->edit();
    } catch (...) {
        m_writing = false;
        throw;
    }
    m_writing = false;
    return ds->isEditing();
}

// m_writing suppresses the Refresh that the field's own change signals would cause, so the control
// is not redrawn from the field while the user types. Pending is cleared only on success; on an
// exception it stays as it was and the exception goes to the caller.
void TFieldDataLinkEh::WriteValue(const QVariant &value) {
    TFIBField *f = Field();
    if (!f)
        return;
    m_writing = true;
    try {
        f->setValue(value);
    } catch (...) {
        m_writing = false;
        throw;
    }
    m_writing = false;
    m_pending = false;
}

// The field converts the text itself, so text of the wrong form throws here, and the control's
// text then stays pending.
void TFieldDataLinkEh::WriteText(const QString &text) {
    TFIBField *f = Field();
    if (!f)
        return;
    m_writing = true;
    try {
        f->setAsString(text);
    } catch (...) {
        m_writing = false;
        throw;
    }
    m_writing = false;
    m_pending = false;
}

// While a write is under way the control keeps its text. Otherwise, showing the stored value drops
// any pending text.
void TFieldDataLinkEh::Refresh() {
    if (m_writing)
        return;
    m_pending = false;
    if (OnDataChange)
        OnDataChange();
}

// Connections are rebuilt only when the dataset object changes, and only those kept in
// m_connections are cut, so the source connection made in SetDataSource survives. The control is
// redrawn in every case.
void TFieldDataLinkEh::bind() {
    TpFIBDataSet *ds = DataSet();
    if (m_bound != ds) {
        for (const auto &c : m_connections)
            disconnect(c);
        m_connections.clear();
        m_bound = ds;
        if (ds) {
            auto refresh = [this] { Refresh(); };
            m_connections << connect(ds, &TpFIBDataSet::currentChanged, this, refresh)
                          << connect(ds, &TpFIBDataSet::recordChanged, this,
                                     [this](int row) {
                                         // Changes to other rows leave the control alone.
                                         if (m_bound && row == m_bound->currentRow())
                                             Refresh();
                                     })
                          << connect(ds, &TpFIBDataSet::stateChanged, this,
                                     [this](TpFIBDataSet::State s) {
                                         // A cancelled edit or a new record shows the stored values.
                                         if (s != TpFIBDataSet::State::Edit)
                                             Refresh();
                                     })
                          << connect(ds, &TpFIBDataSet::fieldChanged, this,
                                     [this](TFIBField *f) {
                                         // A change of this field made by other code redraws the
                                         // control, matching the name without regard to case; the
                                         // link's own writes are skipped.
                                         if (!m_writing && f && f->fieldName().compare(m_fieldName, Qt::CaseInsensitive) == 0)
                                             Refresh();
                                     })
                          << connect(ds, &TpFIBDataSet::opened, this, refresh)
                          << connect(ds, &TpFIBDataSet::closed, this, refresh)
                          << connect(ds, &TpFIBDataSet::dataReset, this, refresh)
                          << connect(ds, &QObject::destroyed, this, refresh);
        }
    }
    Refresh();
}

// Any exception thrown by OnUpdateData reaches the caller, which lets the navigator stop a post
// when typed text is refused.
void FlushDataControls(TDataSource *source) {
    if (!source)
        return;
    // Iteration runs over a copy, because a callback may create or destroy links; the contains
    // check skips a link destroyed during the loop.
    const auto links = allLinks();
    for (TFieldDataLinkEh *l : links)
        if (allLinks().contains(l) && l->DataSource() == source && l->Pending() && l->OnUpdateData)
            l->OnUpdateData();
}

// ---------------------------------------------------------------------------------------------
// Plain edit

TDBEditEh::TDBEditEh(QWidget *parent) : QLineEdit(parent), m_link(new TFieldDataLinkEh(this)) {
    // Only this control, the number edit and the date edit set OnUpdateData, so only they take
    // part in FlushDataControls.
    m_link->OnDataChange = [this] { showValue(); };
    m_link->OnUpdateData = [this] { updateData(); };
    // textEdited comes only from typing, not from setText, so redrawing in showValue does not loop
    // back here. If Edit is refused, the typed text is replaced by the stored value.
    connect(this, &QLineEdit::textEdited, this, [this](const QString &text) {
        guarded(this, [&] {
            if (!m_link->Edit()) {
                showValue();
                return;
            }
            // Pending is set before the write: a successful write clears it, and a refused one
            // leaves it set for focus-out or the flush.
            m_link->SetPending(true);
            // Written at once when the text reads as a value of the field's type; a half-typed
            // value waits for the focus to leave or for the post.
            try {
                m_link->WriteText(text);
            } catch (const std::exception &) {
                m_link->SetPending(true);
            }
        });
    });
}

void TDBEditEh::SetReadOnlyControl(bool on) {
    // The forced read-only flag applies on top of what the link allows.
    m_readOnly = on;
    showValue();
}

void TDBEditEh::showValue() {
    TFIBField *f = m_link->Field();
    // When focused, the cursor position is kept and clamped to the new text: a cursor at 7 over a
    // new text of 4 characters ends at 4.
    const int pos = cursorPosition();
    setText(f ? f->editText() : QString());
    if (hasFocus())
        setCursorPosition(std::min(pos, int(text().size())));
    const bool readOnly = m_readOnly || !m_link->CanModify();
    // The palette is rebuilt only when the read-only state changes, or on the first redraw, not on
    // each record change.
    if (readOnly != isReadOnly() || !m_shownReadOnlyOnce) {
        m_shownReadOnlyOnce = true;
        setReadOnly(readOnly);
        // A field that takes no typing looks so (the window's colour behind its text).
        QPalette p = palette();
        p.setColor(QPalette::Base, QApplication::palette(this).color(readOnly ? QPalette::Window : QPalette::Base));
        setPalette(p);
    }
    // Only text fields with a positive size limit the length of input.
    if (f && f->size() > 0 && f->isText())
        setMaxLength(f->size());
}

// May throw; focusOutEvent wraps it in guarded, and FlushDataControls passes the exception up to
// the navigator.
void TDBEditEh::updateData() {
    if (m_link->Pending())
        m_link->WriteText(text());
}

void TDBEditEh::focusOutEvent(QFocusEvent *e) {
    // The base handler runs first. A refused write shows the error box and leaves the text
    // pending.
    QLineEdit::focusOutEvent(e);
    if (m_link->Pending())
        guarded(this, [this] { updateData(); });
}

// ---------------------------------------------------------------------------------------------
// Check box

TDBCheckBoxEh::TDBCheckBoxEh(QWidget *parent) : QCheckBox(parent), m_link(new TFieldDataLinkEh(this)) {
    m_link->OnDataChange = [this] { showValue(); };
    // setChecked in showValue also emits toggled; m_showing stops that from being written back
    // into the field.
    connect(this, &QCheckBox::toggled, this, [this](bool on) {
        if (m_showing)
            return;
        guarded(this, [&] {
            TFIBField *f = m_link->Field();
            if (!f || !m_link->Edit()) {
                showValue();
                return;
            }
            // Boolean fields get a bool; any other type gets ValueChecked or ValueUnchecked as
            // text.
            if (f->dataType() == TFieldType::ftBoolean)
                m_link->WriteValue(on);
            else
                m_link->WriteText(on ? ValueChecked : ValueUnchecked);
        });
    });
}

void TDBCheckBoxEh::showValue() {
    m_showing = true;
    TFIBField *f = m_link->Field();
    bool on = false;
    // A null field shows as unchecked. A non-boolean field is checked only when its trimmed text
    // equals ValueChecked, so any other text, ValueUnchecked included, shows unchecked.
    if (f && !f->isNull())
        on = f->dataType() == TFieldType::ftBoolean ? f->asBoolean() : f->asString().trimmed() == ValueChecked;
    setChecked(on);
    // With no field found the box stays enabled; it is disabled only for a field the link cannot
    // modify.
    setEnabled(m_link->CanModify() || !f);
    m_showing = false;
}

// ---------------------------------------------------------------------------------------------
// Memo

TDBMemoEh::TDBMemoEh(QWidget *parent) : QPlainTextEdit(parent), m_link(new TFieldDataLinkEh(this)) {
    m_link->OnDataChange = [this] { showValue(); };
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves the focus instead of inserting a tab character.
    setTabChangesFocus(true);
    // Each change writes the whole text at once. The memo has no pending state and no
    // OnUpdateData, so a refused write shows an error box and the text stays as typed.
    // setPlainText in showValue also fires this signal, which m_showing ignores.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (m_showing)
            return;
        guarded(this, [&] {
            if (!m_link->Edit()) {
                showValue();
                return;
            }
            m_link->WriteText(toPlainText());
        });
    });
}

void TDBMemoEh::showValue() {
    TFIBField *f = m_link->Field();
    const QString text = f ? f->asString() : QString();
    // setPlainText runs only when the text differs, because it resets the cursor and clears the
    // undo history.
    if (text != toPlainText()) {
        m_showing = true;
        setPlainText(text);
        m_showing = false;
    }
    setReadOnly(!m_link->CanModify());
}

// ---------------------------------------------------------------------------------------------
// Number edit

namespace {

// The drop-down calculator of a number edit.
class TCalculatorPopupEh : public QWidget {
public:
    // A Qt::Popup window owned by the number edit; WA_DeleteOnClose frees it on close. Its buttons
    // take no focus, so keys keep reaching keyPressEvent.
    TCalculatorPopupEh(TDBNumberEditEh *owner, double start) : QWidget(owner, Qt::Popup), m_owner(owner) {
        setObjectName(QStringLiteral("CalculatorPopup"));
        setAttribute(Qt::WA_DeleteOnClose);
        auto *lay = new QVBoxLayout(this);
        lay->setContentsMargins(3, 3, 3, 3);
        lay->setSpacing(2);
        m_display = new QLabel(this);
        m_display->setObjectName(QStringLiteral("CalculatorDisplay"));
        m_display->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_display->setFrameShape(QFrame::StyledPanel);
        m_display->setMinimumHeight(22);
        lay->addWidget(m_display);
        auto *grid = new QGridLayout;
        grid->setSpacing(2);
        // Five rows of four keys; each key's text is also the command passed to Key.
        const char *keys[5][4] = {{"C", "±", "%", "/"}, {"7", "8", "9", "*"}, {"4", "5", "6", "-"}, {"1", "2", "3", "+"},
                                  {"0", ",", "←", "="}};
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 4; ++c) {
                const QString k = QString::fromUtf8(keys[r][c]);
                auto *b = new QPushButton(k, this);
                b->setObjectName(QStringLiteral("CalcKey_") + k);
                b->setFixedSize(30, 24);
                b->setFocusPolicy(Qt::NoFocus);
                connect(b, &QPushButton::clicked, this, [this, k] { Key(k); });
                grid->addWidget(b, r, c);
            }
        lay->addLayout(grid);
        // The start value uses a comma as decimal point, so 12.5 shows as "12,5". m_fresh starts
        // true, so the first digit replaces it.
        m_text = start == 0 ? QStringLiteral("0") : number(start);
        show_();
    }
    // One key of the calculator: digits, ",", the four operations, "%", "±", "C", "←", "=".
    void Key(const QString &k) {
        // Example: "1", "2", "+", "3", "=" gives "12", then m_acc 12 with op "+", then "3", then
        // m_acc 15, and "15" is sent to the edit.
        if (k.size() == 1 && k[0].isDigit()) {
            if (m_fresh || m_text == QLatin1String("0"))
                m_text.clear();
            m_fresh = false;
            m_text += k;
        } else if (k == QLatin1String(",")) {
            // After an operator, a comma starts "0,"; a second comma in the same number is
            // ignored.
            if (m_fresh)
                m_text = QStringLiteral("0");
            m_fresh = false;
            if (!m_text.contains(QLatin1Char(',')))
                m_text += QLatin1Char(',');
        } else if (k == QStringLiteral("←")) {
            // Removing the last digit of "-5" leaves "-", which becomes "0", as does an empty
            // text.
            m_text.chop(1);
            if (m_text.isEmpty() || m_text == QLatin1String("-"))
                m_text = QStringLiteral("0");
        } else if (k == QLatin1String("C")) {
            m_text = QStringLiteral("0");
            m_op.clear();
            m_acc = 0;
            m_fresh = true;
        } else if (k == QStringLiteral("±")) {
            m_text = number(-value());
        } else if (k == QLatin1String("%")) {
            // A percentage of the accumulator: 200, "+", 10, "%" shows 20, and "=" then gives 220.
            m_text = number(m_acc * value() / 100);
        } else if (k == QLatin1String("=")) {
            // The result goes into the owner's edit, and textEdited is emitted by hand so that the
            // same path as typing writes it into the field.
            apply();
            m_op.clear();
            m_owner->Edit()->setText(m_text);
            emit m_owner->Edit()->textEdited(m_text);
            close();
            return;
        } else {
            // An operator first applies the pending one. When it follows another operator, m_fresh
            // is set, so apply leaves m_acc alone and only the operation is replaced.
            apply();
            m_op = k;
            m_fresh = true;
        }
        show_();
    }

protected:
    // Enter acts as "=", Backspace as "←", a point as the comma, and Escape closes without
    // writing. A typed "-" is the subtract key, not a sign.
    void keyPressEvent(QKeyEvent *e) override {
        const QString t = e->text();
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
            Key(QStringLiteral("="));
        else if (e->key() == Qt::Key_Escape)
            close();
        else if (e->key() == Qt::Key_Backspace)
            Key(QStringLiteral("←"));
        else if (t == QLatin1String("."))
            Key(QStringLiteral(","));
        else if (t.size() == 1 && QStringLiteral("0123456789,+-*/%=").contains(t))
            Key(t);
        else
            QWidget::keyPressEvent(e);
    }

private:
    // Fifteen significant digits in 'g' form, which can take an exponent for very large or very
    // small values.
    static QString number(double v) {
        QString s = QString::number(v, 'g', 15);
        s.replace(QLatin1Char('.'), QLatin1Char(','));
        return s;
    }
    // Reads the text back with a point; text that does not parse yields 0.
    double value() const {
        QString s = m_text;
        s.replace(QLatin1Char(','), QLatin1Char('.'));
        return s.toDouble();
    }
    // Folds the displayed value into m_acc with the pending operation. With no operation, the
    // value becomes m_acc. Right after an operator m_acc is unchanged. Division by zero gives 0
    // rather than an infinity.
    void apply() {
        const double v = value();
        if (m_op.isEmpty() || m_fresh)
            m_acc = m_op.isEmpty() ? v : m_acc;
        else if (m_op == QLatin1String("+"))
            m_acc += v;
        else if (m_op == QLatin1String("-"))
            m_acc -= v;
        else if (m_op == QLatin1String("*"))
            m_acc *= v;
        else if (m_op == QLatin1String("/"))
            m_acc = v == 0 ? 0 : m_acc / v;
        if (!m_op.isEmpty() && !m_fresh)
            m_text = number(m_acc);
        else if (m_op.isEmpty())
            m_acc = v;
    }
    void show_() { m_display->setText(m_text); }

    TDBNumberEditEh *m_owner;
    QLabel *m_display;
    QString m_text;
    QString m_op;
    double m_acc = 0;
    bool m_fresh = true;
};

} // namespace

// A compound widget: a right-aligned line edit, up and down buttons in a container, and a
// calculator button. updateButtons shows either the container or the calculator button, never
// both.
TDBNumberEditEh::TDBNumberEditEh(QWidget *parent) : QWidget(parent), m_link(new TFieldDataLinkEh(this)) {
    setFocusPolicy(Qt::StrongFocus);
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("NumberEdit"));
    m_edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Focus given to the widget passes to the inner line edit.
    setFocusProxy(m_edit);
    lay->addWidget(m_edit, 1);
    auto *spin = new QWidget(this);
    auto *sl = new QVBoxLayout(spin);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->setSpacing(0);
    m_up = new QToolButton(spin);
    m_up->setObjectName(QStringLiteral("UpButton"));
    m_up->setArrowType(Qt::UpArrow);
    m_down = new QToolButton(spin);
    m_down->setObjectName(QStringLiteral("DownButton"));
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton *b : {m_up, m_down}) {
        b->setFixedWidth(18);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        b->setFocusPolicy(Qt::NoFocus);
        // Held buttons repeat their click, stepping again each time.
        b->setAutoRepeat(true);
        sl->addWidget(b);
    }
    lay->addWidget(spin);
    m_calc = new QToolButton(this);
    m_calc->setObjectName(QStringLiteral("CalculatorButton"));
    m_calc->setArrowType(Qt::DownArrow);
    m_calc->setFixedWidth(18);
    m_calc->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    m_calc->setFocusPolicy(Qt::NoFocus);
    m_calc->setToolTip(QStringLiteral("Калькулятор"));
    lay->addWidget(m_calc);
    connect(m_up, &QToolButton::clicked, this, [this] { guarded(this, [this] { Step(1); }); });
    connect(m_down, &QToolButton::clicked, this, [this] { guarded(this, [this] { Step(-1); }); });
    connect(m_calc, &QToolButton::clicked, this, [this] { DropDownCalculator(); });
    // The filter catches Up, Down and Alt+Down before the line edit handles them.
    m_edit->installEventFilter(this);
    m_link->OnDataChange = [this] { showValue(); };
    m_link->OnUpdateData = [this] { updateData(); };
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString &text) {
        guarded(this, [&] {
            if (!m_link->Edit()) {
                showValue();
                return;
            }
            m_link->SetPending(true);
            try {
                // Spaces and no-break spaces are removed before writing, so a grouped "1 234,5"
                // reaches the field as "1234,5".
                m_link->WriteText(text.trimmed().remove(QChar(0x00A0)).remove(QLatin1Char(' ')));
            } catch (const std::exception &) {
                m_link->SetPending(true);
            }
        });
    });
    // Enter or loss of focus writes the pending text; an error is shown and the text stays
    // pending.
    connect(m_edit, &QLineEdit::editingFinished, this, [this] {
        if (m_link->Pending())
            guarded(this, [this] { updateData(); });
    });
    updateButtons();
}

void TDBNumberEditEh::SetDataField(const QString &name) {
    m_link->SetFieldName(name);
}

void TDBNumberEditEh::SetEditButtonVisible(bool on) {
    m_editButtonVisible = on;
    updateButtons();
}

void TDBNumberEditEh::SetSpinButtons(bool on) {
    m_spin = on;
    updateButtons();
}

void TDBNumberEditEh::updateButtons() {
    // Without the edit button nothing shows; with it, spin mode shows up and down, and calculator
    // mode shows the drop-down button.
    m_up->parentWidget()->setVisible(m_editButtonVisible && m_spin);
    m_calc->setVisible(m_editButtonVisible && !m_spin);
}

QSize TDBNumberEditEh::sizeHint() const {
    // A fixed preferred width of 120, with the height of the inner edit.
    return QSize(120, m_edit->sizeHint().height());
}

// Unlike the plain edit, the cursor position is not kept; the spin and calculator buttons follow
// the same modify permission as the text.
void TDBNumberEditEh::showValue() {
    TFIBField *f = m_link->Field();
    m_edit->setText(f ? f->editText() : QString());
    const bool canModify = m_link->CanModify();
    m_edit->setReadOnly(!canModify);
    m_up->setEnabled(canModify);
    m_down->setEnabled(canModify);
    m_calc->setEnabled(canModify);
}

void TDBNumberEditEh::updateData() {
    if (m_link->Pending())
        m_link->WriteText(m_edit->text().trimmed().remove(QChar(0x00A0)).remove(QLatin1Char(' ')));
}

// Pending typed text is written first, so the step adds to it: a typed "10", pending, becomes 11
// after Up. Float and BCD fields step as doubles, other types as 64-bit integers. The write
// suppressed the usual refresh, so the control redraws itself at the end. Exceptions go to the
// caller.
void TDBNumberEditEh::Step(int delta) {
    TFIBField *f = m_link->Field();
    if (!f || !m_link->Edit())
        return;
    updateData();
    if (f->dataType() == TFieldType::ftFloat || f->dataType() == TFieldType::ftBCD)
        m_link->WriteValue(f->asDouble() + delta);
    else
        m_link->WriteValue(f->asInt64() + delta);
    showValue();
}

// Starts from the stored field value (0 for null), not from unwritten text. Returns the popup, or
// null when the field is missing or cannot be modified.
QWidget *TDBNumberEditEh::DropDownCalculator() {
    TFIBField *f = m_link->Field();
    if (!f || !m_link->CanModify())
        return nullptr;
    auto *popup = new TCalculatorPopupEh(this, f->isNull() ? 0 : f->asDouble());
    popup->adjustSize();
    // Below the control with right edges aligned: for a control 120 wide and a popup 140 wide, the
    // popup starts 20 pixels left of the control.
    QPoint p = mapToGlobal(QPoint(width() - popup->width(), height()));
    if (QScreen *s = screen()) {
        const QRect a = s->availableGeometry();
        // If it would pass the screen's usable bottom, it opens above the control; the horizontal
        // position is then kept inside the screen.
        if (p.y() + popup->height() > a.bottom())
            p.setY(mapToGlobal(QPoint(0, 0)).y() - popup->height());
        p.setX(std::max(a.left(), std::min(p.x(), a.right() - popup->width())));
    }
    popup->move(p);
    popup->show();
    return popup;
}

bool TDBNumberEditEh::eventFilter(QObject *object, QEvent *event) {
    if (object == m_edit && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        // In spin mode Up and Down step, and the key is consumed so the line edit does not handle
        // it.
        if (m_spin && (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down)) {
            guarded(this, [&] { Step(k->key() == Qt::Key_Up ? 1 : -1); });
            return true;
        }
        // Alt+Down is consumed even when no calculator opens.
        if (!m_spin && k->key() == Qt::Key_Down && (k->modifiers() & Qt::AltModifier)) {
            DropDownCalculator();
            return true;
        }
    }
    return QWidget::eventFilter(object, event);
}

// ---------------------------------------------------------------------------------------------
// Combo box with key items

TDBComboBoxEh::TDBComboBoxEh(QWidget *parent) : QComboBox(parent), m_link(new TFieldDataLinkEh(this)) {
    m_link->OnDataChange = [this] { showValue(); };
    // activated comes only from a user choice. An index covered by m_keys writes that key; items
    // beyond the keys write their own text, which is all of them when there are no keys.
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        guarded(this, [&] {
            if (!m_link->Edit()) {
                showValue();
                return;
            }
            if (index >= 0 && index < m_keys.size())
                m_link->WriteText(m_keys.at(index));
            else if (index >= 0)
                m_link->WriteText(itemText(index));
        });
    });
}

// Keys pair with items by position.
void TDBComboBoxEh::SetItemsAndKeys(const QStringList &items, const QStringList &keys) {
    m_showing = true;
    clear();
    addItems(items);
    m_keys = keys;
    m_showing = false;
    showValue();
}

QStringList TDBComboBoxEh::Items() const {
    QStringList l;
    for (int i = 0; i < count(); ++i)
        l << itemText(i);
    return l;
}

void TDBComboBoxEh::showValue() {
    m_showing = true;
    TFIBField *f = m_link->Field();
    int index = -1;
    if (f && !f->isNull()) {
        const QVariant v = f->value();
        // Without keys the field's text is looked up among the items. With keys the first key
        // equal to the field by sameKey wins, so key "1" matches an integer 1. A null field or no
        // match selects nothing.
        if (m_keys.isEmpty()) {
            index = findText(f->asString());
        } else {
            for (int i = 0; i < m_keys.size() && index < 0; ++i)
                if (sameKey(m_keys.at(i), v))
                    index = i;
        }
    }
    setCurrentIndex(index);
    // Stays enabled when no field is found, as the check box does.
    setEnabled(m_link->CanModify() || !f);
    m_showing = false;
}

// ---------------------------------------------------------------------------------------------
// Date edit

TDBDateTimeEditEh::TDBDateTimeEditEh(QWidget *parent) : TDateEditEh(parent), m_link(new TFieldDataLinkEh(this)) {
    m_link->OnDataChange = [this] { showValue(); };
    m_link->OnUpdateData = [this] { updateData(); };
    // Parsed text of the Date kind is written as a date, text of any other valid kind as null;
    // invalid text only stays pending.
    connect(this, &QLineEdit::textEdited, this, [this](const QString &text) {
        guarded(this, [&] {
            if (!m_link->Edit()) {
                showValue();
                return;
            }
            m_link->SetPending(true);
            // A text that reads as a date (or an empty one) is written at once; any other waits
            // in the control for the focus to leave or for the post, which refuse it.
            const TDateTextEh v = ParseDateText(text);
            if (v.kind != TDateTextEh::Invalid)
                m_link->WriteValue(v.kind == TDateTextEh::Date ? QVariant(v.date) : QVariant());
        });
    });
    // A date picked from the calendar is written at once.
    connect(this, &TDateEditEh::dateChosen, this, [this](const QDate &d) {
        guarded(this, [&] { write(d); });
    });
}

// Dates set by code are written into the field as well, with an invalid date written as null;
// showValue calls the base setDate so that a redraw does not write back.
void TDBDateTimeEditEh::setDate(const QDate &date) {
    TDateEditEh::setDate(date);
    if (!m_showing)
        write(date.isValid() ? QVariant(date) : QVariant());
}

// If the dataset refuses to edit, the stored value is shown again.
void TDBDateTimeEditEh::write(const QVariant &value) {
    if (!m_link->Edit()) {
        showValue();
        return;
    }
    m_link->WriteValue(value);
}

void TDBDateTimeEditEh::showValue() {
    m_showing = true;
    TFIBField *f = m_link->Field();
    TDateEditEh::setDate(f && !f->isNull() ? f->asDate() : QDate());
    setReadOnly(!m_link->CanModify());
    m_showing = false;
}

// Invalid text throws a runtime_error with DateTextError's message, which stops a flush and so the
// navigator's post. Normalize runs only after a successful write.
void TDBDateTimeEditEh::updateData() {
    if (!m_link->Pending())
        return;
    const TDateTextEh v = ParseDateText(text());
    if (v.kind == TDateTextEh::Invalid)
        throw std::runtime_error(DateTextError(text()).toStdString());
    m_link->WriteValue(v.kind == TDateTextEh::Date ? QVariant(v.date) : QVariant());
    Normalize();
}

void TDBDateTimeEditEh::focusOutEvent(QFocusEvent *e) {
    TDateEditEh::focusOutEvent(e);
    // The calendar, a message box or another window taking the focus leave the text alone.
    if (e->reason() == Qt::PopupFocusReason || e->reason() == Qt::ActiveWindowFocusReason)
        return;
    // Otherwise, leaving with a complete date only normalizes the text.
    if (m_link->Pending()) {
        guarded(this, [this] { updateData(); });
    } else if (Value().kind == TDateTextEh::Date) {
        Normalize();
    }
}

// ---------------------------------------------------------------------------------------------
// Lookup combo box

TDBLookupComboboxEh::TDBLookupComboboxEh(QWidget *parent) : QComboBox(parent), m_link(new TFieldDataLinkEh(this)) {
    // activated comes from user choices; choose writes the key of the chosen list row.
    m_link->OnDataChange = [this] { showValue(); };
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int index) { choose(index); });
}

// Several data field names may be given; they pair by position with the key fields of the list.
void TDBLookupComboboxEh::SetDataField(const QString &names) {
    m_dataFields = names;
    // The link watches the first key field; the others are written with it.
    m_link->SetFieldName(fib::splitFieldNames(names).value(0));
}

// Each setter of the list side refills the list at once.
void TDBLookupComboboxEh::SetListSource(TDataSource *source) {
    if (m_listSource)
        disconnect(m_listSource, nullptr, this, nullptr);
    m_listSource = source;
    if (source)
        connect(source, &TDataSource::dataSetChanged, this, [this] { FillList(); });
    FillList();
}

void TDBLookupComboboxEh::SetKeyField(const QString &names) {
    m_keyField = names;
    FillList();
}

void TDBLookupComboboxEh::SetListField(const QString &name) {
    m_listField = name;
    FillList();
}

void TDBLookupComboboxEh::FillList() {
    // Opening the list dataset from here announces it again: that nested call would fill the
    // list once more under the items this call goes on adding.
    if (m_filling)
        return;
    // The scope guard clears the flag on each way out, including exceptions.
    m_filling = true;
    const auto done = qScopeGuard([this] { m_filling = false; });
    TpFIBDataSet *list = m_listSource ? m_listSource->DataSet() : nullptr;
    // List dataset signals are rebound only when the dataset object changes; all its old
    // connections to this control are cut.
    if (m_listBound != list) {
        if (m_listBound)
            disconnect(m_listBound, nullptr, this, nullptr);
        m_listBound = list;
        if (list) {
            connect(list, &TpFIBDataSet::dataReset, this, [this] { FillList(); });
            connect(list, &TpFIBDataSet::opened, this, [this] { FillList(); });
        }
    }
    m_showing = true;
    clear();
    m_keys.clear();
    const QStringList keys = fib::splitFieldNames(m_keyField);
    // The list dataset is opened if closed and fully fetched. If the shown field or any key field
    // is missing, the list stays empty. Each record adds one item and one entry of m_keys holding
    // its key values in the order of m_keyField: two key fields give two values per entry.
    if (list && !keys.isEmpty() && !m_listField.isEmpty()) {
        try {
            if (!list->active())
                list->open();
            list->fetchAll();
            TFIBField *shown = list->findField(m_listField);
            QList<int> keyIdx;
            for (const QString &k : keys)
                if (TFIBField *kf = list->findField(k))
                    keyIdx << kf->index();
            if (shown && keyIdx.size() == keys.size()) {
                for (int r = 0; r < list->recordCount(); ++r) {
                    QVariantList kv;
                    for (int i : keyIdx)
                        kv << list->value(r, i);
                    m_keys << kv;
                    addItem(list->displayText(r, shown->index()));
                }
            }
        } catch (const std::exception &) {
            // A list that cannot be read stays empty; the field keeps its value.
        }
    }
    m_showing = false;
    showValue();
}

// Without a data source the control works unbound and holds its key in m_keyValue. Bound, the key
// is the value of the first data field.
QVariant TDBLookupComboboxEh::KeyValue() const {
    if (!m_link->DataSource())
        return m_keyValue;
    TpFIBDataSet *ds = m_link->DataSet();
    const QStringList fields = fib::splitFieldNames(m_dataFields);
    if (!ds || !ds->active() || fields.isEmpty())
        return {};
    TFIBField *f = ds->findField(fields.first());
    return f ? f->value() : QVariant();
}

// Ignored while bound, where the field holds the key.
void TDBLookupComboboxEh::SetKeyValue(const QVariant &value) {
    if (m_link->DataSource())
        return;
    m_keyValue = value;
    showValue();
}

void TDBLookupComboboxEh::showValue() {
    m_showing = true;
    if (!m_link->DataSource()) {
        // Unbound, only the first key value of each entry is compared, and a null kept key matches
        // nothing.
        int index = -1;
        for (int i = 0; i < m_keys.size() && index < 0 && !m_keyValue.isNull(); ++i)
            if (!m_keys.at(i).isEmpty() && sameKey(m_keys.at(i).first(), m_keyValue))
                index = i;
        setCurrentIndex(index);
        // A kept key that the list no longer offers is still shown.
        setPlaceholderText(index < 0 ? m_keyValue.toString() : QString());
        setEnabled(true);
        m_showing = false;
        return;
    }
    TpFIBDataSet *ds = m_link->DataSet();
    const QStringList fields = fib::splitFieldNames(m_dataFields);
    int index = -1;
    // Bound, each data field's value is compared with each entry by position and the entry sizes
    // must match: data fields with 7 and "X" select the entry [7, "X"]. A missing data field
    // counts as null.
    if (ds && ds->active() && !fields.isEmpty()) {
        QVariantList values;
        for (const QString &n : fields) {
            TFIBField *f = ds->findField(n);
            values << (f ? f->value() : QVariant());
        }
        for (int i = 0; i < m_keys.size() && index < 0; ++i) {
            bool same = m_keys.at(i).size() == values.size();
            for (int k = 0; same && k < values.size(); ++k)
                same = sameKey(m_keys.at(i).at(k), values.at(k));
            if (same)
                index = i;
        }
    }
    setCurrentIndex(index);
    // Stays enabled when the first data field is not found.
    setEnabled(m_link->CanModify() || !m_link->Field());
    m_showing = false;
}

// Unbound, a choice only stores the entry's first key and redraws.
void TDBLookupComboboxEh::choose(int index) {
    if (m_showing)
        return;
    if (!m_link->DataSource()) {
        if (index >= 0 && index < m_keys.size() && !m_keys.at(index).isEmpty())
            m_keyValue = m_keys.at(index).first();
        showValue();
        return;
    }
    guarded(this, [&] {
        TpFIBDataSet *ds = m_link->DataSet();
        if (!ds || index < 0 || index >= m_keys.size() || !m_link->Edit()) {
            showValue();
            return;
        }
        const QStringList fields = fib::splitFieldNames(m_dataFields);
        // Each data field gets the key value at its position, up to the shorter of the two lists.
        // The writes go to the fields directly rather than through the link; showValue then shows
        // the result.
        for (int k = 0; k < fields.size() && k < m_keys.at(index).size(); ++k) {
            TFIBField &f = ds->fieldByName(fields.at(k));
            f.setValue(m_keys.at(index).at(k));
        }
        showValue();
    });
}

// ---------------------------------------------------------------------------------------------
// Navigator

TDBNavigator::TDBNavigator(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("DBNavigator"));
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    struct Def {
        const char *name;
        const char *glyph;
        const char *hint;
    };
    // Entries are indexed by the same numbers as TNavigateBtn from nbFirst to nbRefresh, so their
    // order must match the enum.
    static const Def defs[] = {
        {"nbFirst", "|◀", "Первая запись"},        {"nbPrior", "◀", "Предыдущая запись"},
        {"nbNext", "▶", "Следующая запись"},       {"nbLast", "▶|", "Последняя запись"},
        {"nbInsert", "+", "Вставить запись"},      {"nbDelete", "−", "Удалить запись"},
        {"nbEdit", "▲", "Изменить запись"},        {"nbPost", "✓", "Подтвердить изменения"},
        {"nbCancel", "✗", "Отменить изменения"}, {"nbRefresh", "↻", "Обновить данные"},
    };
    for (int i = 0; i <= nbRefresh; ++i) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(defs[i].name));
        b->setText(QString::fromUtf8(defs[i].glyph));
        b->setToolTip(QString::fromUtf8(defs[i].hint));
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        b->setMinimumWidth(18);
        // Prior and Next repeat while held.
        if (i == nbPrior || i == nbNext)
            b->setAutoRepeat(true);
        connect(b, &QToolButton::clicked, this, [this, i] { BtnClick(TNavigateBtn(i)); });
        lay->addWidget(b, 1);
        m_buttons[i] = b;
    }
    setMinimumHeight(24);
    UpdateButtons();
}

QSize TDBNavigator::sizeHint() const {
    return QSize(240, 25);
}

void TDBNavigator::SetFlat(bool on) {
    m_flat = on;
    for (QToolButton *b : m_buttons)
        b->setAutoRaise(on);
}

// Same source handling as the link: a repeat does nothing, and a null source disables the buttons.
void TDBNavigator::SetDataSource(TDataSource *source) {
    if (m_source == source)
        return;
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (source)
        connect(source, &TDataSource::dataSetChanged, this, [this] { bind(); });
    bind();
}

void TDBNavigator::bind() {
    TpFIBDataSet *ds = m_source ? m_source->DataSet() : nullptr;
    if (m_bound != ds) {
        for (const auto &c : m_connections)
            disconnect(c);
        m_connections.clear();
        m_bound = ds;
        if (ds) {
            auto upd = [this] { UpdateButtons(); };
            m_connections << connect(ds, &TpFIBDataSet::currentChanged, this, upd)
                          << connect(ds, &TpFIBDataSet::stateChanged, this, upd)
                          << connect(ds, &TpFIBDataSet::opened, this, upd)
                          << connect(ds, &TpFIBDataSet::closed, this, upd)
                          << connect(ds, &TpFIBDataSet::dataReset, this, upd)
                          << connect(ds, &TpFIBDataSet::recordsInserted, this, upd)
                          << connect(ds, &TpFIBDataSet::recordsRemoved, this, upd)
                          << connect(ds, &QObject::destroyed, this, upd);
        }
    }
    UpdateButtons();
}

// Next and Last stay enabled until the current row is the last loaded one and nothing more can be
// fetched: with 10 records loaded, row 9 and more to fetch, Next stays enabled. Edit is off while
// editing; Post and Cancel are on only while editing.
void TDBNavigator::UpdateButtons() {
    TpFIBDataSet *ds = m_source ? m_source->DataSet() : nullptr;
    const bool active = ds && ds->active();
    const bool editing = active && ds->isEditing();
    const int row = active ? ds->currentRow() : -1;
    const bool empty = !active || ds->isEmpty();
    const bool atEnd = !active || (row >= ds->recordCount() - 1 && !ds->canFetchMore());
    m_buttons[nbFirst]->setEnabled(active && row > 0);
    m_buttons[nbPrior]->setEnabled(active && row > 0);
    m_buttons[nbNext]->setEnabled(active && !atEnd);
    m_buttons[nbLast]->setEnabled(active && !atEnd);
    m_buttons[nbInsert]->setEnabled(active && ds->canInsert());
    m_buttons[nbDelete]->setEnabled(active && !empty && ds->canDelete());
    m_buttons[nbEdit]->setEnabled(active && !editing && !empty && ds->canEdit());
    m_buttons[nbPost]->setEnabled(editing);
    m_buttons[nbCancel]->setEnabled(editing);
    m_buttons[nbRefresh]->setEnabled(active);
}

// Errors go to the error box, and the buttons are brought up to date even after one. A successful
// Insert or Edit moves the keyboard into the grid.
void TDBNavigator::BtnClick(TNavigateBtn b) {
    guarded(this, [&] { doClick(b); });
    UpdateButtons();
    TpFIBDataSet *ds = m_source ? m_source->DataSet() : nullptr;
    if ((b == nbInsert || b == nbEdit) && ds && ds->isEditing())
        focusEditingGrid();
}

// The first visible grid of this source in the window supplies the question; otherwise a fixed
// text is used.
QString TDBNavigator::deleteQuestion() const {
    // The record as the grid that shows it names it.
    for (TDBGridEh *g : window()->findChildren<TDBGridEh *>())
        if (g->DataSource() == m_source && g->isVisible())
            return g->DeleteQuestion();
    return QStringLiteral("Удалить запись?");
}

void TDBNavigator::focusEditingGrid() {
    // The keyboard goes to the record just opened for editing, in the grid that shows it, at
    // its first cell that takes a value: never left where it was (another grid's record).
    QWidget *top = window();
    // Only the first visible grid of this source is used. Its first visible editable column gets
    // the current cell, and the grid takes the focus even when no such column exists.
    for (TDBGridEh *g : top->findChildren<TDBGridEh *>()) {
        if (g->DataSource() != m_source || !g->isVisible())
            continue;
        TpFIBDataSet *ds = m_source->DataSet();
        for (int i = 0; i < g->Columns().Count(); ++i) {
            TColumnEh *c = g->Columns()[i];
            if (c->Visible() && !c->IsReadOnly() && ds->currentRow() >= 0) {
                g->setCurrentIndex(g->model()->index(ds->currentRow(), g->logicalOf(c)));
                break;
            }
        }
        g->setFocus(Qt::OtherFocusReason);
        return;
    }
}

// When the record changed in the database since it was read, the user sees the stored values and
// is asked again, with No as default; Yes deletes anyway. Other exceptions reach the caller.
void DeleteCurrentRecord(TpFIBDataSet *ds, QWidget *parent) {
    try {
        ds->deleteRecord();
    } catch (const EFIBRecordChanged &e) {
        const QString text = e.message() + QStringLiteral("\n\nСейчас в базе данных:\n") +
                             e.storedValues().join(QLatin1Char('\n')) + QStringLiteral("\n\nВсё равно удалить запись?");
        if (MessageDlg(text, TMsgDlgType::mtConfirmation, QMessageBox::Yes | QMessageBox::No, QMessageBox::No, parent) ==
            QMessageBox::Yes)
            ds->deleteChangedRecord();
    }
}

void TDBNavigator::doClick(TNavigateBtn b) {
    TpFIBDataSet *ds = m_source ? m_source->DataSet() : nullptr;
    if (!ds || !ds->active())
        return;
    // Pending typed text is written first, so a post or a move carries it into the record; a
    // refused text throws and stops the action. Cancel and Delete skip this because they discard
    // the edit.
    if (b != nbCancel && b != nbDelete && ds->isEditing())
        FlushDataControls(m_source);
    switch (b) {
    case nbFirst: ds->first(); break;
    case nbPrior: ds->prior(); break;
    case nbNext: ds->next(); break;
    case nbLast: ds->last(); break;
    case nbInsert: ds->insert(); break;
    case nbDelete:
        // Asks only when ConfirmDelete is set.
        if (!ConfirmDelete || Confirm(deleteQuestion(), this))
            DeleteCurrentRecord(ds, this);
        break;
    case nbEdit: ds->edit(); break;
    case nbPost: ds->post(); break;
    case nbCancel: ds->cancel(); break;
    case nbRefresh: ds->reopenLocate(); break;
    }
}

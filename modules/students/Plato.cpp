/*
 * Reads a payment register file, matches each line to a student and shows the lines in an editable
 * table. The clerk can correct any line and tick it, and the ticked lines are then written to PAY
 * in one transaction. TPlatoModel holds the rows and lets TfrmPlato reach them directly. Its
 * setData passes student and tick changes to SetStudent and SetAccepted, which keep a row's
 * accepted flag in step with bookable() and refresh the footer. LoadRegister must come first,
 * because it loads the student list that matching, StudentText and the search delegate all use.
 * btnPostClick then calls Post and shows PlatoPostMessage.
 */
#include "Plato.h"

#include "FIBErrors.h"
#include "TpFIBDatabase.h"
#include "TpFIBQuery.h"
#include "TpFIBTransaction.h"
#include "data.h"
#include "messages.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QProgressDialog>
#include <QPushButton>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace plato;

namespace {

// GROUP_CODE goes into m_groups, which is kept apart from the name index m_students.
const char *const kStudentsSQL = "select ID, F, I, O, GROUP_CODE from STUDENT";
// The posting statement: a new entry only, never one the student has already.
const char *const kInsertSQL = "insert into pay(STUDENT_ID, pay_date, amount, doc)\nvalues (:STUDENT_ID, :pay_date, :amount, :doc)";
// Read only after an insert fails with one of the listed codes, to compare the stored entry with
// the line.
const char *const kExistingSQL = "select AMOUNT, DOC from PAY where STUDENT_ID = :STUDENT_ID and PAY_DATE = :PAY_DATE";

// Example: a 1999-line register shows no progress window, while a 2000-line one does.
constexpr int kProgressFrom = 2000;  // rows from which a progress window is shown
constexpr int kProgressStep = 1000;

// Always shows at least two decimals in the Russian locale, with a decimal comma and a group
// separator. Example: 1234.5 becomes "1 234,50".
QString money(double v, int decimals = 2) { return QLocale(QLocale::Russian).toString(v, 'f', std::max(2, decimals)); }

// True only for an EFIBError whose GDS codes contain either of the two listed numbers. Any other
// EDatabaseError gives false and is rethrown by Post.
bool isDuplicateKey(const EDatabaseError &e) {
    const auto *f = dynamic_cast<const EFIBError *>(&e);
    return f && (f->gdsCodes().contains(335544665) || f->gdsCodes().contains(335544349));
}

// A progress window for long runs; nothing for short ones.
class Progress {
public:
    // For shorter runs m_dialog stays null, so step does nothing. For long runs the window has no
    // cancel button, is modal to its parent window and appears only after 300 ms.
    Progress(QWidget *parent, const QString &text, int total) {
        if (total < kProgressFrom)
            return;
        m_dialog = std::make_unique<QProgressDialog>(text, QString(), 0, total, parent);
        m_dialog->setObjectName(QStringLiteral("PlatoProgress"));
        m_dialog->setWindowModality(Qt::WindowModal);
        m_dialog->setMinimumDuration(300);
        m_dialog->setCancelButton(nullptr);
        m_dialog->setValue(0);
    }
    // Updates only on multiples of kProgressStep. Example: a 2500-row run moves the bar at 1000
    // and 2000.
    void step(int done) {
        if (m_dialog && done % kProgressStep == 0)
            m_dialog->setValue(done);
    }

private:
    // The dialog is owned here and goes away when the Progress object leaves scope at the end of
    // the run.
    std::unique_ptr<QProgressDialog> m_dialog;
};

} // namespace

// ---- the table of the register ---------------------------------------------------------------

class TPlatoModel : public QAbstractTableModel {
public:
    // rows is public: TfrmPlato reads and changes it directly, then calls rowChanged or reset so
    // the view follows.
    explicit TPlatoModel(TfrmPlato *owner) : QAbstractTableModel(owner), m_owner(owner) {}
    QList<TPlatoRow> rows;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : TfrmPlato::colCount; }

    // The titles are indexed by column number, in the same order as the widths set in the dialog's
    // constructor.
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o != Qt::Horizontal || role != Qt::DisplayRole)
            return QAbstractTableModel::headerData(section, o, role);
        static const char *const titles[] = {"Дата и время", "№",          "ФИО",      "Сумма",        "Источник",
                                             "Студент",      "Совпадение", "Провести", "Не проводится"};
        return QString::fromUtf8(titles[section]);
    }

    // Quality and reason cells are never editable. The tick cell can be checked only while the row
    // is bookable.
    Qt::ItemFlags flags(const QModelIndex &index) const override {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // A line that is not a payment is shown as read, never edited or ticked.
        if (rows[index.row()].flag != TLineFlag::None)
            return f;
        switch (index.column()) {
        case TfrmPlato::colStamp:
        case TfrmPlato::colStudentId:
        case TfrmPlato::colFio:
        case TfrmPlato::colAmount:
        case TfrmPlato::colComment:
        case TfrmPlato::colStudent:
            return f | Qt::ItemIsEditable;
        case TfrmPlato::colAccepted:
            return rows[index.row()].bookable() ? f | Qt::ItemIsUserCheckable : f;
        }
        return f;
    }

    // Display and edit roles give the same text. The cell editor therefore starts from the
    // formatted amount and date, and setData parses that same format back.
    QVariant data(const QModelIndex &index, int role) const override {
        if (!index.isValid())
            return {};
        const TPlatoRow &r = rows[index.row()];
        const int c = index.column();
        if (role == Qt::DisplayRole || role == Qt::EditRole) {
            switch (c) {
            case TfrmPlato::colStamp:
                return r.stamp.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
            case TfrmPlato::colStudentId:
                return r.student_id;
            case TfrmPlato::colFio:
                return r.fio;
            case TfrmPlato::colAmount:
                return money(r.amount, r.decimals);
            case TfrmPlato::colComment:
                return r.comment;
            case TfrmPlato::colStudent:
                return m_owner->StudentText(r.student_id);
            case TfrmPlato::colQuality:
                return r.manual ? QStringLiteral("назначен вручную") : MatchQualityText(r.quality);
            case TfrmPlato::colReason:
                return LineFlagText(r.flag);
            }
            return {};
        }
        // A row that is no longer bookable shows unchecked, even if its accepted flag is still
        // set.
        if (role == Qt::CheckStateRole && c == TfrmPlato::colAccepted)
            return r.accepted && r.bookable() ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::TextAlignmentRole && (c == TfrmPlato::colAmount || c == TfrmPlato::colStudentId))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        // A row with no student (id 0) or with a flag is drawn grey and struck through.
        const bool struck = r.student_id == 0 || r.flag != TLineFlag::None;
        if (role == Qt::FontRole && struck) {
            QFont f = QApplication::font();
            f.setStrikeOut(true);
            return f;
        }
        if (role == Qt::ForegroundRole && struck)
            return QColor(128, 128, 128);
        // A line that is not a payment stands out; a doubtful row waits for the clerk's word.
        if (role == Qt::BackgroundRole && r.flag != TLineFlag::None)
            return QColor(255, 215, 215);
        // Yellow marks a row that could be posted but is not ticked.
        if (role == Qt::BackgroundRole && r.bookable() && !r.accepted)
            return QColor(255, 240, 180);
        return {};
    }

    // A tick goes through SetAccepted, even on a flagged row, which then stays unticked. Any other
    // edit of a flagged row is refused.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override {
        if (!index.isValid())
            return false;
        TPlatoRow &r = rows[index.row()];
        const int c = index.column();
        if (role == Qt::CheckStateRole && c == TfrmPlato::colAccepted) {
            m_owner->SetAccepted(index.row(), value.toInt() == Qt::Checked);
            return true;
        }
        if (role != Qt::EditRole || r.flag != TLineFlag::None)
            return false;
        switch (c) {
        case TfrmPlato::colStamp: {
            // Accepts only the display format. Invalid text is refused and the old stamp is kept.
            const QDateTime t = QDateTime::fromString(value.toString().trimmed(), QStringLiteral("dd.MM.yyyy hh:mm:ss"));
            if (!t.isValid())
                return false;
            r.stamp = t;
            break;
        }
        case TfrmPlato::colStudentId:
        case TfrmPlato::colStudent: {
            // A number, or a line of the students' search ending in "№ <number>".
            const QString text = value.toString().trimmed();
            const qsizetype mark = text.lastIndexOf(QStringLiteral("№"));
            bool ok = false;
            // Example: "Иванов Иван Иванович, 101, № 345" gives 345, and plain "345" gives the
            // same. 0 clears the student. An id with no known student is refused.
            const qint64 id = (mark >= 0 ? text.mid(mark + 1) : text).trimmed().toLongLong(&ok);
            if (!ok || (id != 0 && m_owner->StudentText(id).isEmpty()))
                return false;
            m_owner->SetStudent(index.row(), id);
            return true;
        }
        case TfrmPlato::colFio:
            r.fio = value.toString().trimmed().toUpper();
            break;
        case TfrmPlato::colAmount: {
            // A payment stays a payment: above zero, in roubles and kopecks.
            double v = 0;
            int decimals = 0;
            // Example: "1500,5" is accepted. An amount with three decimal places, zero or a
            // negative value is refused. After acceptance decimals is set to 2, so the cell shows
            // kopecks, and updateFooter refreshes the sums.
            if (!ParseRegisterAmount(value.toString(), v, &decimals) || !(v > 0) || decimals > 2)
                return false;
            r.amount = v;
            r.decimals = 2;
            m_owner->updateFooter();
            break;
        }
        case TfrmPlato::colComment:
            // Text with damaged characters is refused. Accepted text is cut to kCommentSize
            // characters.
            if (HasDamagedCharacters(value.toString()))
                return false;
            r.comment = value.toString().left(kCommentSize);
            break;
        default:
            return false;
        }
        // Only the edited cell is refreshed here. Student changes return earlier, because
        // SetStudent refreshes the whole row.
        emit dataChanged(index, index);
        return true;
    }

    // Covers every column, since a student change affects the student, quality, tick, font and
    // colour cells.
    void rowChanged(int row) { emit dataChanged(this->index(row, 0), this->index(row, TfrmPlato::colCount - 1)); }
    // Replaces all rows at once, so the view drops its old indexes.
    void reset(QList<TPlatoRow> &&r) {
        beginResetModel();
        rows = std::move(r);
        endResetModel();
    }

private:
    TfrmPlato *m_owner;
};

namespace {

// The student cells: a search of the students by any part of "Фамилия Имя Отчество, группа, № id".
class TStudentSearchDelegate : public QStyledItemDelegate {
public:
    // m_list is called only once, at the first editor. Its list is kept in m_model and reused for
    // every later editor.
    TStudentSearchDelegate(std::function<QStringList()> list, QObject *parent)
        : QStyledItemDelegate(parent), m_list(std::move(list)) {}
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override {
        auto *e = new QLineEdit(parent);
        e->setObjectName(QStringLiteral("StudentSearch"));
        e->setPlaceholderText(QStringLiteral("фамилия или номер студента"));
        if (!m_model)
            m_model = new QStringListModel(m_list(), const_cast<TStudentSearchDelegate *>(this));
        auto *c = new QCompleter(m_model, e);
        c->setCaseSensitivity(Qt::CaseInsensitive);
        c->setFilterMode(Qt::MatchContains);
        c->setMaxVisibleItems(15);
        c->popup()->setMinimumWidth(460);
        e->setCompleter(c);
        return e;
    }
    // The editor starts with the row's student number, or empty when there is none, and the
    // completer offers matches as the user types.
    void setEditorData(QWidget *editor, const QModelIndex &index) const override {
        const qint64 id = index.model()->index(index.row(), TfrmPlato::colStudentId).data().toLongLong();
        static_cast<QLineEdit *>(editor)->setText(id > 0 ? QString::number(id) : QString());
    }
    // The raw text goes to the model's setData for this cell, which parses the number after the
    // last "№".
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override {
        model->setData(index, static_cast<QLineEdit *>(editor)->text(), Qt::EditRole);
    }

private:
    std::function<QStringList()> m_list;
    mutable QStringListModel *m_model = nullptr;
};

} // namespace

// ---- the dialog -------------------------------------------------------------------------------

TfrmPlato::TfrmPlato(QWidget *parent, TpFIBDatabase *database)
    : QDialog(parent), m_db(database ? database : dmCommonData->pFIBDatabase1), m_model(new TPlatoModel(this)),
      m_notesModel(new QStringListModel(this)) {
    setObjectName(QStringLiteral("frmPlato"));
    setWindowTitle(QStringLiteral("Ведомость платежей"));
    setSizeGripEnabled(true);
    resize(1100, 600);
    auto *layout = new QVBoxLayout(this);
    lblNotes = new QLabel(this);
    lblNotes->setObjectName(QStringLiteral("lblNotes"));
    lblNotes->setWordWrap(true);
    lblNotes->setVisible(false);
    lstNotes = new QListView(this);
    lstNotes->setObjectName(QStringLiteral("lstNotes"));
    lstNotes->setModel(m_notesModel);
    lstNotes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstNotes->setUniformItemSizes(true);
    lstNotes->setMaximumHeight(lstNotes->fontMetrics().height() * 6 + 8);
    lstNotes->setVisible(false);

    DBGridEh1 = new QTableView(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setModel(m_model);
    DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh1->setSelectionMode(QAbstractItemView::SingleSelection);
    // AnyKeyPressed lets typing start an edit at once, for example to begin a student search.
    DBGridEh1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::AnyKeyPressed);
    DBGridEh1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DBGridEh1->verticalHeader()->setDefaultSectionSize(DBGridEh1->fontMetrics().height() + 6);
    DBGridEh1->verticalHeader()->setVisible(false);
    DBGridEh1->horizontalHeader()->setStretchLastSection(false);
    // One width per column, in column order.
    const int widths[colCount] = {150, 60, 189, 85, 211, 250, 170, 70, 300};
    for (int c = 0; c < colCount; ++c)
        DBGridEh1->setColumnWidth(c, widths[c]);
    // Builds "full name, group, № id" for each student in m_groups. The text after "№" is exactly
    // what setData parses back.
    auto *search = new TStudentSearchDelegate(
        [this] {
            QStringList out;
            out.reserve(m_students.size());
            for (auto it = m_groups.cbegin(); it != m_groups.cend(); ++it)
                out << StudentText(it.key()) + QStringLiteral(", № ") + QString::number(it.key());
            out.sort(Qt::CaseInsensitive);
            return out;
        },
        this);
    DBGridEh1->setItemDelegateForColumn(colStudentId, search);
    DBGridEh1->setItemDelegateForColumn(colStudent, search);
    layout->addWidget(DBGridEh1, 1);
    layout->addWidget(lblNotes);
    layout->addWidget(lstNotes);

    lblFooter = new QLabel(this);
    lblFooter->setObjectName(QStringLiteral("lblFooter"));
    layout->addWidget(lblFooter);

    auto *buttons = new QDialogButtonBox(this);
    btnPost = buttons->addButton(QStringLiteral("Провести"), QDialogButtonBox::AcceptRole);
    btnPost->setObjectName(QStringLiteral("btnPost"));
    btnPost->setDefault(true);
    btnCancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnPost, &QPushButton::clicked, this, [this] { btnPostClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
    updateFooter();
}

TfrmPlato::~TfrmPlato() = default;

// Reads the students once per dialog, and later calls return at once. Both maps are cleared before
// they are filled.
void TfrmPlato::loadStudents() {
    if (m_studentsLoaded)
        return;
    TpFIBQuery q;
    q.setDatabase(m_db);
    q.setSQL(QString::fromLatin1(kStudentsSQL));
    q.execQuery();
    m_students.clear();
    m_groups.clear();
    while (!q.eof()) {
        const qint64 id = q.field(0).asInt64();
        m_students.add({id, q.field(1).asString(), q.field(2).asString(), q.field(3).asString()});
        m_groups.insert(id, q.field(4).asString());
        q.next();
    }
    q.close();
    m_studentsLoaded = true;
}

// A read error is shown over the parent window and gives false, and the table keeps its current
// rows.
bool TfrmPlato::LoadRegister(const QString &path) {
    TRegister reg;
    try {
        reg = ReadRegisterFile(path);
    } catch (const ERegisterError &e) {
        MessageDlg(e.message(), TMsgDlgType::mtError, QMessageBox::Ok, QMessageBox::Ok, parentWidget());
        return false;
    }
    LoadRegister(reg);
    return true;
}

void TfrmPlato::LoadRegister(const TRegister &reg) {
    setWindowTitle(QStringLiteral("Ведомость платежей %1").arg(reg.fileName));
    loadStudents();
    QList<TPlatoRow> rows;
    rows.reserve(reg.lines.size());
    Progress progress(parentWidget(), QStringLiteral("Сверка ведомости со списком студентов…"), int(reg.lines.size()));
    int n = 0;
    for (const TRegisterLine &l : reg.lines) {
        TPlatoRow r;
        r.stamp = l.stamp;
        r.fio = l.fio;
        r.amount = l.amount;
        r.decimals = l.decimals;
        r.comment = l.comment;
        r.lineNo = l.lineNo;
        r.flag = l.flag;
        const TMatch m = m_students.match(l.id, l.fio);
        r.student_id = m.id;
        r.quality = m.quality;
        r.accepted = r.bookable() && IsSureMatch(m.quality);
        rows.append(std::move(r));
        progress.step(++n);
    }
    m_model->reset(std::move(rows));
    m_notes = reg.notes;
    m_notesModel->setStringList(m_notes);
    lblNotes->setText(QStringLiteral("Не прочитаны как платежи и не проводятся строки файла: %1").arg(m_notes.size()));
    lblNotes->setVisible(!m_notes.isEmpty());
    lstNotes->setVisible(!m_notes.isEmpty());
    updateFooter();
}

int TfrmPlato::RowCount() const { return int(m_model->rows.size()); }

const TPlatoRow &TfrmPlato::Row(int row) const { return m_model->rows.at(row); }

// Empty for an id of 0 or less and for an unknown id. The group is added after a comma when one is
// known.
QString TfrmPlato::StudentText(qint64 studentId) const {
    if (studentId <= 0)
        return QString();
    const TStudentName *s = m_students.byId(studentId);
    if (!s)
        return QString();
    const QString group = m_groups.value(studentId);
    return group.isEmpty() ? TStudentIndex::FullName(*s) : TStudentIndex::FullName(*s) + QStringLiteral(", ") + group;
}

// An unknown non-zero id is ignored. 0 clears the student. The row is marked manual and its tick
// is set to bookable(), so assigning a student can tick it again.
void TfrmPlato::SetStudent(int row, qint64 studentId) {
    TPlatoRow &r = m_model->rows[row];
    if (studentId != 0 && !m_students.byId(studentId))
        return;
    r.student_id = studentId;
    r.manual = true;
    r.accepted = r.bookable();
    m_model->rowChanged(row);
    updateFooter();
}

// A tick on a row that is not bookable is stored as unticked.
void TfrmPlato::SetAccepted(int row, bool accepted) {
    TPlatoRow &r = m_model->rows[row];
    r.accepted = accepted && r.bookable();
    m_model->rowChanged(row);
    updateFooter();
}

// Flagged rows are counted apart and left out of both sums, and file lines not read as payments
// are added to that count. Example: 10 rows, 2 of them flagged, and 1 note give "Строк: 10 ... Не
// платежи, не проводятся: 3".
void TfrmPlato::updateFooter() {
    double all = 0, ticked = 0;
    int count = 0, flagged = 0;
    for (const TPlatoRow &r : m_model->rows) {
        if (r.flag != TLineFlag::None) {
            ++flagged;
            continue;
        }
        all += r.amount;
        if (r.accepted && r.bookable()) {
            ticked += r.amount;
            ++count;
        }
    }
    QString text = QStringLiteral("Строк: %1, сумма %2.   К проведению: %3 на сумму %4")
                       .arg(m_model->rows.size())
                       .arg(money(all))
                       .arg(count)
                       .arg(money(ticked));
    if (flagged + m_notes.size() > 0)
        text += QStringLiteral(".   Не платежи, не проводятся: %1").arg(flagged + m_notes.size());
    lblFooter->setText(text);
}

TfrmPlato::TPostResult TfrmPlato::Post() {
    TPostResult res;
    res.unread = int(m_notes.size());
    QList<int> todo;
    for (int i = 0; i < m_model->rows.size(); ++i) {
        const TPlatoRow &r = m_model->rows[i];
        if (r.flag != TLineFlag::None)
            ++res.flagged;
        else if (r.accepted && r.bookable())
            todo << i;
        else
            ++res.notAccepted;
    }
    if (todo.isEmpty())
        return res;
    // One transaction of its own: the whole register is written, or nothing of it.
    TpFIBTransaction tr;
    tr.setDefaultDatabase(m_db);
    tr.setTRParams(TpFIBTransaction::WriteParams());
    TpFIBQuery qPay, existing;
    for (TpFIBQuery *q : {&qPay, &existing}) {
        q->setDatabase(m_db);
        q->setTransaction(&tr);
    }
    qPay.setObjectName(QStringLiteral("qPay"));
    qPay.setSQL(QString::fromLatin1(kInsertSQL));
    existing.setSQL(QString::fromLatin1(kExistingSQL));
    // Starts before the loop, so every insert and check below is part of this one transaction.
    tr.startTransaction();
    Progress progress(this, QStringLiteral("Проведение ведомости…"), int(todo.size()));
    // done starts with the counts gathered above, and the loop adds posted, total, repeated and
    // conflicts.
    TPostResult done = res;
    try {
        qPay.prepare();
        int n = 0;
        for (int i : todo) {
            const TPlatoRow &r = m_model->rows[i];
            qPay.setParamValue(QStringLiteral("STUDENT_ID"), r.student_id);
            qPay.setParamValue(QStringLiteral("PAY_DATE"), r.stamp);
            qPay.setParamValue(QStringLiteral("AMOUNT"), r.amount);
            qPay.setParamValue(QStringLiteral("DOC"), r.comment);
            try {
                // Only the listed codes are handled row by row. Any other error leaves the loop
                // through the outer catch.
                qPay.execQuery();
                ++done.posted;
                done.total += r.amount;
            } catch (const EDatabaseError &e) {
                if (!isDuplicateKey(e))
                    throw;
                // The student has an entry at that second already: the same payment is passed
                // over, another one is reported and left alone.
                existing.setParamValue(QStringLiteral("STUDENT_ID"), r.student_id);
                existing.setParamValue(QStringLiteral("PAY_DATE"), r.stamp);
                existing.execQuery();
                // Counts as the same payment when a stored entry exists, its amount is within half
                // a kopeck and its DOC is equal. Without a stored entry the line is reported as a
                // conflict.
                const bool same = !existing.eof() && std::abs(existing.field(0).asDouble() - r.amount) < 0.005 &&
                                  existing.field(1).asString() == r.comment;
                existing.close();
                if (same)
                    ++done.repeated;
                else
                    done.conflicts << QStringLiteral("строка %1: %2, %3, %4 — у студента уже есть другая запись на это время")
                                          .arg(r.lineNo)
                                          .arg(r.stamp.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")), StudentText(r.student_id),
                                               money(r.amount));
            }
            progress.step(++n);
        }
        // Repeats and conflicts do not stop the commit: every other ticked row is still written.
        tr.commit();
    } catch (...) {
        if (tr.inTransaction())
            tr.rollback();
        throw;
    }
    return done;
}

// Each line after the first two appears only when its count is not zero or, for conflicts, when
// the list is not empty.
QString PlatoPostMessage(const TfrmPlato::TPostResult &r) {
    QString text = QStringLiteral("Проведено платежей на сумму %1").arg(money(r.total));
    text += QStringLiteral("\nЗаписано платежей: %1").arg(r.posted);
    if (r.repeated)
        text += QStringLiteral("\nУже были проведены ранее (пропущены): %1").arg(r.repeated);
    if (!r.conflicts.isEmpty())
        text += QStringLiteral("\nНе проведены (%1):\n").arg(r.conflicts.size()) + r.conflicts.join(QLatin1Char('\n'));
    if (r.notAccepted)
        text += QStringLiteral("\nНе отмечены к проведению или без студента: %1").arg(r.notAccepted);
    if (r.flagged)
        text += QStringLiteral("\nНе платежи (отрицательная или нулевая сумма, больше двух знаков после запятой, "
                               "поврежденная строка), не проведены: %1").arg(r.flagged);
    if (r.unread)
        text += QStringLiteral("\nСтроки файла, не прочитанные как платежи: %1").arg(r.unread);
    return text;
}

// On an error the dialog stays open and says that nothing was written. After a run, the summary is
// shown, as a warning when there are conflicts, and then the dialog closes.
void TfrmPlato::btnPostClick() {
    TPostResult r;
    try {
        r = Post();
    } catch (const std::exception &e) {
        ShowErrorText(QStringLiteral("Ведомость не проведена, ни один платеж не записан:\n%1").arg(QString::fromUtf8(e.what())),
                      this);
        return;
    }
    MessageDlg(PlatoPostMessage(r), r.conflicts.isEmpty() ? TMsgDlgType::mtInformation : TMsgDlgType::mtWarning,
               QMessageBox::Ok, QMessageBox::Ok, this);
    accept();
}

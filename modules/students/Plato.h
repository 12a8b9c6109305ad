#pragma once
// TfrmPlato ("Ведомость платежей …"): the review of a bank's payments register before it is
// posted. Every payment line of the file is one row: its moment, the student it was matched to,
// the payer's name, the amount and the line itself, with how sure the match is. Rows without a
// student are struck out; a doubtful row is posted only when the clerk ticks it or assigns it a
// student (the number cell offers a search of the students by name). A line that is not a payment
// (a negative or zero amount, more than two decimals, a damaged line) is shown with its reason,
// never ticked and never posted; the file's lines that did not read as payments are listed under
// the grid with theirs. "Провести" writes the ticked rows in one transaction: an entry the student
// already has at that second is never overwritten (the same payment again is passed over, a
// different one is reported).
#include "PlatoReader.h"

#include <QDialog>
#include <QHash>
#include <QStringList>

class QLabel;
class QListView;
class QPushButton;
class QStringListModel;
class QTableView;
class TPlatoModel;
class TpFIBDatabase;

struct TPlatoRow {
    QDateTime stamp;        // "Дата и время"
    qint64 student_id = 0;  // "№": 0 when no student
    QString fio;            // "ФИО" as the bank wrote it, upper case
    double amount = 0;      // "Сумма"
    int decimals = 2;       // digits shown after the amount's separator: two, or more as written
    QString comment;        // "Источник": the register's line
    int lineNo = 0;
    plato::TMatchQuality quality = plato::TMatchQuality::None;
    plato::TLineFlag flag = plato::TLineFlag::None;  // "Не проводится": why the line is not a payment
    bool manual = false;    // the clerk assigned the student
    bool accepted = false;  // to be posted

    // A payment with a student: a row that may be ticked and posted.
    bool bookable() const { return student_id > 0 && flag == plato::TLineFlag::None; }
};

class TfrmPlato : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPlato(QWidget *parent = nullptr, TpFIBDatabase *database = nullptr);
    ~TfrmPlato() override;

    // Reads the register file and matches its lines; a file that cannot be read is reported in
    // an error box and false is returned.
    bool LoadRegister(const QString &path);
    // Matches the lines of a register read already.
    void LoadRegister(const plato::TRegister &reg);

    int RowCount() const;
    const TPlatoRow &Row(int row) const;
    // The clerk's decisions: another student for a row (0 takes it away), a row ticked or not;
    // a row that is not bookable is never ticked.
    void SetStudent(int row, qint64 studentId);
    void SetAccepted(int row, bool accepted);
    // The student's name and group as the dialog shows them ("" for an unknown number).
    QString StudentText(qint64 studentId) const;
    // The lines of the file that did not read as payments, each with its reason.
    QStringList Notes() const { return m_notes; }

    struct TPostResult {
        int posted = 0;
        double total = 0;        // of the entries written
        int repeated = 0;        // the same payment already booked: passed over
        QStringList conflicts;   // another entry of the student at that second: not posted
        int notAccepted = 0;     // payments not ticked or without a student
        int flagged = 0;         // rows that are not payments (their reason shown)
        int unread = 0;          // lines of the file that did not read as payments
    };
    // Writes the ticked rows with a student in one transaction and commits it; on an error
    // nothing is written and the error passes on.
    TPostResult Post();
    // "Провести": posts, tells the result and closes; an error is shown and the dialog stays.
    void btnPostClick();

    QTableView *DBGridEh1;
    QLabel *lblNotes;        // how many lines of the file did not read as payments
    QListView *lstNotes;     // those lines with their reasons
    QLabel *lblFooter;
    QPushButton *btnPost;    // "Провести"
    QPushButton *btnCancel;  // "Отмена"

    // Columns of the grid.
    enum Column {
        colStamp, colStudentId, colFio, colAmount, colComment, colStudent, colQuality, colAccepted, colReason, colCount
    };

private:
    void loadStudents();
    void updateFooter();
    friend class TPlatoModel;

    TpFIBDatabase *m_db;
    TPlatoModel *m_model;
    QStringListModel *m_notesModel;
    plato::TStudentIndex m_students;
    QHash<qint64, QString> m_groups;
    bool m_studentsLoaded = false;
    QStringList m_notes;
};

// The message after posting ("Проведено платежей на сумму …" and what was not posted).
QString PlatoPostMessage(const TfrmPlato::TPostResult &r);

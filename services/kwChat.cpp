/*
 * Builds and runs the chat window: a message box with an addressee list above a read-only grid of
 * today's messages, newest first. Two datasets feed it: fdsChat reads CHAT_INBOX through two
 * conditions, and fdsConnectedUser reads USERLIST for the addressee list. Each non-spontaneous
 * show re-reads both, clears the addressee and moves the window to the top right. Enter in the
 * message box reaches sendMessage through the event filter. An error in any of these steps is
 * caught and shown in the application's error box, so the window stays usable.
 */
#include "kwChat.h"

#include "DBCtrlsEh.h"
#include "DBGridEh.h"
#include "DataSource.h"
#include "FIBCharset.h"
#include "TpFIBDataSet.h"
#include "TpFIBDatabase.h"
#include "TpFIBQuery.h"
#include "TpFIBTransaction.h"
#include "kwFIBChat.h"
#include "messages.h"
#include "regini.h"

#include <QGuiApplication>
#include <QHideEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

const QString kAllUsers = QStringLiteral("*");
const QString kSection = QStringLiteral("Оповещения");
const QSize kDefaultSize(560, 300);
const QSize kMinimumSize(320, 140);

// Height of a menu bar of this desktop: what a menu bar with one menu asks for.
int menuBarHeight() {
    QMenuBar bar;
    bar.addMenu(QStringLiteral("Файл"));
    return bar.sizeHint().height();
}

// Runs a handler; an error reaches the application's error box.
template <typename F> void guardedCall(QWidget *window, F &&handler) {
    // Only std::exception is caught; any other exception leaves the handler's caller.
    try {
        handler();
    } catch (const std::exception &e) {
        ShowException(e, window);
    }
}

} // namespace

TfrmChat::TfrmChat(TkwFIBChat *chat)
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint), m_chat(chat) {
    setObjectName(QStringLiteral("frmChat"));
    // With this, closing the window deletes it, and the QPointer held by TkwFIBChat becomes null,
    // so the next ShowChatForm builds a fresh window.
    setAttribute(Qt::WA_DeleteOnClose);
    // The program ends with its main window, whether or not this one is open.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Оповещения"));
    // Several whole messages in sight; the reader's own size is kept for the next time.
    const TRegIniFile &ini = programSettings();
    // A stored size below the minimum is raised to it: a saved width of 200 gives 320, and a
    // missing entry gives 560 by 300.
    resize(qMax(kMinimumSize.width(), ini.ReadInteger(kSection, QStringLiteral("Ширина"), kDefaultSize.width())),
           qMax(kMinimumSize.height(), ini.ReadInteger(kSection, QStringLiteral("Высота"), kDefaultSize.height())));
    setMinimumSize(kMinimumSize);

    fdsChat = new TpFIBDataSet(this);
    fdsChat->setObjectName(QStringLiteral("fdsChat"));
    fdsChat->setSelectSQL(QStringLiteral("select * from chat_inbox\nwhere 1=1\norder by stamp desc"));
    fdsChat->setReadOnly(true);
    // The first condition keeps messages stamped today or later, and the second keeps messages to
    // the user, to the user's role, to everyone (null SOURCER) or sent by the user.
    fdsChat->conditions().add(QStringLiteral("Сегодня"), QStringLiteral("stamp>=current_date"), true);
    fdsChat->conditions().add(QStringLiteral("Мои и мне$"),
                              QStringLiteral("sourcer in (current_user, current_role) or sourcer is null\n"
                                             "or sender=current_user\n"),
                              true);
    fdsChat->fieldDef(QStringLiteral("STAMP")).setDisplayFormat(QStringLiteral("dd.mm.yyyy hh:mm"));

    fdsConnectedUser = new TpFIBDataSet(this);
    fdsConnectedUser->setObjectName(QStringLiteral("fdsConnectedUser"));
    fdsConnectedUser->setSelectSQL(QStringLiteral("select user_name from userlist"));
    fdsConnectedUser->setFetchBlockSize(0);
    fdsConnectedUser->setReadOnly(true);

    dsChat = new TDataSource(fdsChat, this);
    dsChat->setObjectName(QStringLiteral("dsChat"));
    dsConnectedUser = new TDataSource(fdsConnectedUser, this);
    dsConnectedUser->setObjectName(QStringLiteral("dsConnectedUser"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(22);
    auto *top = new QHBoxLayout(Panel1);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    Edit1 = new QLineEdit(Panel1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setPlaceholderText(QStringLiteral("Введите сообщение"));
    Edit1->installEventFilter(this);
    top->addWidget(Edit1, 1);
    // The list shows USER_NAME, and its key is USER_NAME too, so KeyValue is the user name itself.
    DBLookupComboBox1 = new TDBLookupComboboxEh(Panel1);
    DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
    DBLookupComboBox1->setFixedWidth(127);
    DBLookupComboBox1->setMaxVisibleItems(100);
    DBLookupComboBox1->SetKeyField(QStringLiteral("USER_NAME"));
    DBLookupComboBox1->SetListField(QStringLiteral("USER_NAME"));
    DBLookupComboBox1->SetListSource(dsConnectedUser);
    // Choosing a user only rewrites the hint in the message box; the addressee is read again when
    // Enter is pressed.
    connect(DBLookupComboBox1, qOverload<int>(&QComboBox::activated), this, [this] { DBLookupComboBox1Click(); });
    top->addWidget(DBLookupComboBox1);
    layout->addWidget(Panel1);

    DBGridEh1 = new TDBGridEh(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->SetDataSource(dsChat);
    DBGridEh1->SetReadOnly(true);
    DBGridEh1->AllowInsert = DBGridEh1->AllowEdit = DBGridEh1->AllowDelete = false;
    DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    struct ColumnDef {
        const char *field;
        const char *title;
    };
    const ColumnDef columns[] = {
        {"STAMP", "Дата, время"}, {"SENDER", "Отправитель"}, {"MSG", "Сообщение"}, {"SOURCER", "Получатель"}};
    for (const ColumnDef &c : columns) {
        TColumnEh *column = DBGridEh1->Columns().Add(QString::fromLatin1(c.field));
        column->Title().Caption = QString::fromUtf8(c.title);
        // The stamp column keeps a fixed width sized to a sample date and time plus 12 pixels of
        // padding, while the grid fits the other columns to its width.
        if (QLatin1String(c.field) == QLatin1String("STAMP")) {
            column->SetDisplayFormat(QStringLiteral("dd.mm.yyyy hh:mm"));
            column->AutoFitColWidth = false;
            column->SetWidth(DBGridEh1->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000 00:00")) + 12);
        }
        // A message is read whole: its lines wrap and its row grows.
        if (QLatin1String(c.field) == QLatin1String("MSG"))
            column->WordWrap = true;
    }
    DBGridEh1->SetAutoFitColWidths(true);
    DBGridEh1->SetRowHeightsFitText(true);
    connect(DBGridEh1, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &index) { DBGridEh1CellClick(index.row()); });
    layout->addWidget(DBGridEh1, 1);
}

TfrmChat::~TfrmChat() = default;

// The base handler runs first in both show and hide events. A spontaneous hide, such as minimizing
// by the window system, saves nothing, so only hiding or closing by the program stores the size.
void TfrmChat::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    TRegIniFile &ini = programSettings();
    ini.WriteInteger(kSection, QStringLiteral("Ширина"), width());
    ini.WriteInteger(kSection, QStringLiteral("Высота"), height());
}

void TfrmChat::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Only a show requested by the program re-reads the data; a restore by the window system
    // leaves it as it was.
    if (!event->spontaneous())
        FormShow();
}

void TfrmChat::FormShow() {
    // A database error stops only the re-reading; the addressee reset and the move below still
    // run.
    guardedCall(this, [this] {
        if (!fdsConnectedUser->active())
            fdsConnectedUser->open();
        fdsChat->applyConditions(true);
    });
    // An empty key means no addressee is picked, and the hint then tells the user the message goes
    // to everyone.
    DBLookupComboBox1->SetKeyValue(QVariant());
    DBLookupComboBox1Click();
    move(PlacementOnScreen());
}

QPoint TfrmChat::PlacementOnScreen() const {
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen, a 1024 by 768 area at the origin is assumed.
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    const int caption = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    const int width = frameGeometry().width();
    // The window ends three menu-bar heights left of the right edge and one title-bar height below
    // the top: on a 1920-wide screen with a 560-wide frame and 24-pixel menu bars, x is 1920 - 560
    // - 72 = 1288.
    return {area.x() + area.width() - width - 3 * menuBarHeight(), area.y() + caption};
}

void TfrmChat::DBLookupComboBox1Click() {
    const QString addressee = DBLookupComboBox1->KeyValue().toString();
    QString hint = addressee.isEmpty() ? QStringLiteral("Введите сообщение для ВСЕХ пользователей ")
                                       : QStringLiteral("Введите сообщение для ") + addressee;
    hint += QStringLiteral(" и нажмите Enter");
    Edit1->setPlaceholderText(hint);
}

bool TfrmChat::eventFilter(QObject *watched, QEvent *event) {
    // Return and Enter are consumed here, so the line edit never handles them itself; every other
    // key, and every event of other objects, goes on to the base filter.
    if (watched == Edit1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Edit1KeyDown(key);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmChat::Edit1KeyDown(int key) {
    // The key is checked again because the handler is public and can be called with any key.
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return;
    guardedCall(this, [this] { sendMessage(); });
}

void TfrmChat::sendMessage() {
    TpFIBDatabase *db = m_chat->FIBDatabase();
    // Without a database the text stays in the box and nothing is reported.
    if (!db)
        return;
    // The texts travel as parameters, so the message is stored exactly as typed; a character
    // the database's code page has no place for would be stored as "?", so it is refused.
    const QString text = Edit1->text();
    // An empty box sends nothing: Enter there is a slip, not a message to everyone.
    if (text.trimmed().isEmpty()) {
        Edit1->clear();
        return;
    }
    // Each offending character is listed once, in the order it first appears; toUcs4 makes a
    // surrogate pair count as one character. The thrown error reaches the error box through
    // guardedCall in Edit1KeyDown, and the typed text stays in the box.
    if (!fib::fitsWin1251(text)) {
        QString foreign;
        for (const char32_t code : text.toUcs4()) {
            const QString one = QString::fromUcs4(&code, 1);
            if (!fib::fitsWin1251(one) && !foreign.contains(one))
                foreign += one;
        }
        throw std::runtime_error(QStringLiteral("Сообщение не отправлено: знаки «%1» нельзя сохранить в базе данных.")
                                     .arg(foreign)
                                     .toStdString());
    }
    const QString addressee = DBLookupComboBox1->KeyValue().toString();
    TpFIBQuery insert;
    insert.setDatabase(db);
    // Only the key "*" stores a message without SOURCER. Any other key, the empty one included, is
    // stored as the recipient.
    if (addressee == kAllUsers) {
        insert.setSQL(QStringLiteral("insert into chat(msg) values (:MSG)"));
    } else {
        insert.setSQL(QStringLiteral("insert into chat(msg, sourcer) values (:MSG, :SOURCER)"));
        insert.paramByName(QStringLiteral("SOURCER")).setValue(addressee);
    }
    insert.paramByName(QStringLiteral("MSG")).setValue(text);
    insert.execQuery();
    // The box is cleared only after the insert succeeds, so a failed insert leaves the text for
    // another try.
    Edit1->clear();
    // The commit is retained, so the default transaction stays open for the datasets that share
    // it.
    if (TpFIBTransaction *tr = db->defaultTransaction(); tr && tr->inTransaction())
        tr->commitRetaining();
    // The sender's own window shows the message at once; the "chat" event that follows then
    // finds the newest message unchanged.
    fdsChat->applyConditions(true);
}

void TfrmChat::DBGridEh1CellClick(int row) {
    // A click that comes before the grid has rows, or on a row past the fetched records, does
    // nothing. The handler gets the component's owner as sender, and an empty text when there is
    // no MSG field.
    if (!m_chat->OnSelectRow || row < 0 || row >= fdsChat->recordCount())
        return;
    TFIBField *msg = fdsChat->findField(QStringLiteral("MSG"));
    m_chat->OnSelectRow(m_chat->parent(), msg ? fdsChat->value(row, msg->index()).toString() : QString());
}

// The query orders by stamp descending, so row 0 is the newest message. ShowChatForm compares its
// field values before and after a re-read to decide whether to sound.
QVariantList TfrmChat::NewestMessage() const {
    QVariantList values;
    if (!fdsChat->active() || fdsChat->recordCount() == 0)
        return values;
    for (int i = 0; i < fdsChat->fieldCount(); ++i)
        values << fdsChat->value(0, i);
    return values;
}

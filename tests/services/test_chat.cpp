// The chat between users: two clients logged in as different server users on the run's
// database, each with its chat component and the event reactions of the data module; a third
// user in a process of its own (isql) for the list of connected users and crashed sessions.
#include "DBCtrlsEh.h"
#include "DBGridEh.h"
#include "FIBAliasStore.h"
#include "TSIBfibEventAlerter.h"
#include "TpFIBDataSet.h"
#include "actions.h"
#include "data.h"
#include "kwChat.h"
#include "kwFIBChat.h"
#include "kwUtilsEh.h"
#include "Main.h"
#include "regini.h"
#include "servicefixture.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QStyle>
#include <QTest>

using namespace kalmora::test;

namespace {

const QString kRole = QStringLiteral("KASSA");

ServerUsers &users() {
    static ServerUsers u;
    return u;
}

struct Accounts {
    ServerUser a, b, c;
};

Accounts &accounts() {
    static Accounts acc;
    static bool made = false;
    if (!made) {
        made = true;
        acc.a = users().make("A", kRole);
        acc.b = users().make("B", kRole);
        acc.c = users().make("C", kRole);
    }
    return acc;
}

// One running copy of the program as far as the chat goes: its connection, the event listener
// of the data module with its chat reactions, and the chat component.
struct ChatClient {
    Connection conn;
    TSIBfibEventAlerter alerter;
    TkwFIBChat chat;
    int sounds = 0;
    int chatEvents = 0;
    int loginEvents = 0;
    bool reacting = true;  // events of other tests' clients come at any time

    explicit ChatClient(const ServerUser &u) : conn(u.name, u.password, kRole) {
        chat.setObjectName(QStringLiteral("kwFIBChat1"));
        chat.SetFIBDatabase(&conn.db);
        chat.OnPlaySound = [this] { ++sounds; };
        alerter.setDatabase(&conn.db);
        alerter.setEvents({QStringLiteral("chat"), QStringLiteral("login_out")});
        alerter.OnEventAlert = [this](TSIBfibEventAlerter &, const QString &name, int) {
            if (!reacting)
                return;
            if (name == QLatin1String("chat")) {
                ++chatEvents;
                chat.ShowChatForm();
            } else if (name == QLatin1String("login_out")) {
                ++loginEvents;
                chat.RefreshConnectedUsers();
            }
        };
        alerter.registerEvents();
        EXPECT_TRUE(waitFor([this] { return alerter.ready(); }));
    }
    ~ChatClient() { alerter.unRegisterEvents(); }

    TfrmChat *form() const { return chat.ChatForm(); }

    // Chooses an addressee as the user does (empty: none), types the text and presses Enter.
    void send(const QString &text, const QString &to = QString()) {
        if (!form())
            chat.ShowChatForm();
        TDBLookupComboboxEh *box = form()->DBLookupComboBox1;
        if (to.isEmpty()) {
            box->SetKeyValue(QVariant());
        } else {
            // A user who is not connected is not in the list: he is chosen as kept before.
            const int index = box->findText(to);
            if (index >= 0) {
                box->setCurrentIndex(index);
                emit box->activated(index);
            } else {
                box->SetKeyValue(to);
                form()->DBLookupComboBox1Click();
            }
        }
        form()->Edit1->setText(text);
        QTest::keyClick(form()->Edit1, Qt::Key_Return);
    }

    // The messages the window shows.
    QStringList messages() const {
        QStringList out;
        if (!form())
            return out;
        TpFIBDataSet *ds = form()->fdsChat;
        const int msg = ds->fieldByName(QStringLiteral("MSG")).index();
        for (int r = 0; r < ds->recordCount(); ++r)
            out << ds->value(r, msg).toString();
        return out;
    }
    QStringList addressees() const {
        QStringList out;
        if (!form())
            return out;
        for (int i = 0; i < form()->DBLookupComboBox1->count(); ++i)
            out << form()->DBLookupComboBox1->itemText(i);
        return out;
    }
    bool shows(const QString &text) const { return messages().contains(text); }
};

QString unique(const QString &text) {
    return text + QStringLiteral(" ") + QUuid::createUuid().toString(QUuid::Id128).left(6);
}

// The other copy of the program: a process of its own (chat_peer) logged in as another server
// user, driven through its standard input.
class Peer {
public:
    explicit Peer(const ServerUser &u) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KALMORA_PEER_DATABASE", serviceDatabase());
        env.insert("KALMORA_PEER_USER", u.name);
        env.insert("KALMORA_PEER_PASSWORD", u.password);
        env.insert("KALMORA_PEER_ROLE", kRole);
        m_process.setProcessEnvironment(env);
        m_process.start(QStringLiteral(KALMORA_CHAT_PEER), QStringList());
        m_started = m_process.waitForStarted() && waitLine(QStringLiteral("ready"));
    }
    ~Peer() { quit(); }
    bool started() const { return m_started; }
    void quit() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.write("quit\n");
        if (!m_process.waitForFinished(30000))
            m_process.kill();
    }
    // Sends a command and returns the lines it printed before "done".
    QStringList command(const QString &line) {
        m_lines.clear();
        m_process.write((line + u'\n').toUtf8());
        if (!waitLine(QStringLiteral("done")))
            ADD_FAILURE() << "the peer did not finish " << line.toStdString();
        QStringList out = m_lines;
        out.removeAll(QStringLiteral("done"));
        return out;
    }
    void send(const QString &text, const QString &to = QStringLiteral("-")) { command("send " + to + u'\t' + text); }
    QStringList messages() {
        QStringList out;
        for (const QString &l : command(QStringLiteral("show")))
            if (l.startsWith(QLatin1String("msg:")))
                out << l.mid(4);
        return out;
    }

private:
    bool waitLine(const QString &wanted) {
        return waitFor([&] {
            m_buffer += m_process.readAllStandardOutput();
            qsizetype eol;
            bool seen = false;
            while ((eol = m_buffer.indexOf('\n')) >= 0) {
                const QString line = QString::fromUtf8(m_buffer.left(eol));
                m_buffer.remove(0, eol + 1);
                m_lines << line;
                seen = seen || line == wanted;
            }
            return seen || m_lines.contains(wanted);
        }, 30000);
    }
    QProcess m_process;
    QByteArray m_buffer;
    QStringList m_lines;
    bool m_started = false;
};

class ChatTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A database of its own: messages and events of other test programs would come into
        // these windows at any moment (sounds, windows made again).
        if (serviceDatabase() == database())
            serviceDatabase() = createDatabase(QStringLiteral("chat"));
        accounts();
        InstallKwDBGridEhCenter();
    }
    static void TearDownTestSuite() { users().drop(); }
    MessageRecorder boxes;
};

} // namespace

TEST_F(ChatTest, FirstEventOpensTheWindowAtTheTopRightWithTheHintForEverybody) {
    ChatClient a(accounts().a), b(accounts().b);
    ASSERT_EQ(a.form(), nullptr);
    const QString text = unique("Всем привет");
    b.send(text);
    ASSERT_TRUE(waitFor([&] { return a.form() && a.shows(text); }));
    TfrmChat *w = a.form();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Оповещения"));
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(w->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->Panel1->height(), 22);
    EXPECT_EQ(w->DBLookupComboBox1->width(), 127);
    // Top right: one caption bar from the top, three menu bars from the right edge.
    QMenuBar bar;
    bar.addMenu(QStringLiteral("Файл"));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const int caption = w->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, w);
    EXPECT_EQ(w->frameGeometry().topLeft(),
              QPoint(screen.right() + 1 - w->frameGeometry().width() - 3 * bar.sizeHint().height(),
                     screen.top() + caption));
    // Nobody chosen: the message goes to everybody.
    EXPECT_TRUE(w->DBLookupComboBox1->currentText().isEmpty());
    EXPECT_TRUE(w->DBLookupComboBox1->KeyValue().isNull());
    EXPECT_EQ(w->Edit1->placeholderText(), QStringLiteral("Введите сообщение для ВСЕХ пользователей  и нажмите Enter"));
    // Columns and the newest message first.
    QStringList titles;
    for (TColumnEh *col : w->DBGridEh1->Columns().toList())
        titles << col->TitleCaption();
    EXPECT_EQ(titles, (QStringList{"Дата, время", "Отправитель", "Сообщение", "Получатель"}));
    EXPECT_EQ(a.messages().value(0), text);
    const int stamp = w->fdsChat->fieldByName("STAMP").index();
    EXPECT_TRUE(QRegularExpression("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d$")
                    .match(w->fdsChat->displayText(0, stamp))
                    .hasMatch())
        << w->fdsChat->displayText(0, stamp).toStdString();
    const int sender = w->fdsChat->fieldByName("SENDER").index();
    EXPECT_EQ(w->fdsChat->value(0, sender).toString(), accounts().b.name);
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(ChatTest, AMessageToOneUserReachesOnlyHimAndItsSender) {
    ChatClient a(accounts().a), b(accounts().b);
    a.chat.ShowChatForm();
    b.chat.ShowChatForm();
    // The third user is not connected: the message is addressed by name all the same.
    const QString toC = unique("Только для C");
    const QString toB = unique("Только для B");
    const QString all = unique("Для всех");
    a.form()->DBLookupComboBox1->SetKeyValue(accounts().c.name);
    a.form()->DBLookupComboBox1Click();
    EXPECT_EQ(a.form()->Edit1->placeholderText(),
              QStringLiteral("Введите сообщение для %1 и нажмите Enter").arg(accounts().c.name));
    a.form()->Edit1->setText(toC);
    QTest::keyClick(a.form()->Edit1, Qt::Key_Return);
    ASSERT_TRUE(a.form()->Edit1->text().isEmpty());
    a.send(toB, accounts().b.name);
    a.send(all, QStringLiteral("*"));
    ASSERT_TRUE(waitFor([&] { return b.shows(all) && b.shows(toB); }));
    EXPECT_FALSE(b.shows(toC));
    EXPECT_TRUE(a.shows(toC) && a.shows(toB) && a.shows(all)) << "the sender sees what he sent";

    auto admin = Connection::admin();
    auto stored = [&](const QString &text) {
        return admin->value("select coalesce(sourcer, '<null>') from chat where msg = :M", {{"M", text}}).toString();
    };
    EXPECT_EQ(stored(toC), accounts().c.name);
    EXPECT_EQ(stored(toB), accounts().b.name);
    EXPECT_EQ(stored(all), QStringLiteral("<null>")) << "\"*\" is everybody";
    // The receiver's grid names sender and addressee.
    TpFIBDataSet *ds = b.form()->fdsChat;
    const int row = int(b.messages().indexOf(toB));
    EXPECT_EQ(ds->value(row, ds->fieldByName("SENDER").index()).toString(), accounts().a.name);
    EXPECT_EQ(ds->value(row, ds->fieldByName("SOURCER").index()).toString(), accounts().b.name);
}

TEST_F(ChatTest, OlderMessagesAppearWithoutTodayButOthersMessagesNever) {
    ChatClient a(accounts().a), b(accounts().b);
    const QString oldToAll = unique("Вчера всем");
    const QString oldToC = unique("Вчера для C");
    a.send(oldToAll);
    a.send(oldToC, QString());
    a.form()->DBLookupComboBox1->SetKeyValue(accounts().c.name);
    a.form()->Edit1->setText(oldToC);
    QTest::keyClick(a.form()->Edit1, Qt::Key_Return);
    auto admin = Connection::admin();
    admin->exec("delete from chat where msg = :M and sourcer is null", {{"M", oldToC}});
    admin->exec("update chat set stamp = dateadd(-2 day to current_timestamp) where msg in (:A, :C)",
                {{"A", oldToAll}, {"C", oldToC}});
    b.chat.ShowChatForm();
    EXPECT_FALSE(b.shows(oldToAll)) << "only today's messages at first";
    TpFIBDataSet *ds = b.form()->fdsChat;
    // "Сегодня" is the user's to switch (in the grid's menu); "Мои и мне$" is not offered.
    QMenu *menu = b.form()->DBGridEh1->BuildIndicatorTitleMenu();
    ASSERT_NE(menu, nullptr);
    QStringList conditions;
    if (auto *sub = menu->findChild<QMenu *>(QStringLiteral("miConditions")))
        for (QAction *item : sub->actions())
            conditions << item->text();
    EXPECT_EQ(conditions, QStringList{"Сегодня"});
    ds->conditions().byName(QStringLiteral("Сегодня")).enabled = false;
    ds->applyConditions(true);
    EXPECT_TRUE(b.shows(oldToAll));
    EXPECT_FALSE(b.shows(oldToC));
    EXPECT_TRUE(ds->conditions().byName(QStringLiteral("Мои и мне$")).enabled);
}

TEST_F(ChatTest, TextsAreStoredExactlyAndTooLongOnesStayInTheBox) {
    ChatClient a(accounts().a);
    auto admin = Connection::admin();
    auto count = [&] { return admin->value("select count(*) from chat").toInt(); };
    auto storedText = [&] {
        return admin->value("select first 1 msg from chat where sender = :S order by id desc", {{"S", accounts().a.name}})
            .toString();
    };
    const QString quotes = QStringLiteral("д'Артаньян: 'всё' \"готово\"'); delete from chat; --");
    const QString longest = QString(255, QChar(u'щ'));
    const QString tooLong = QString(256, QChar(u'ы'));
    struct Case {
        QString text;
        bool stored;
        bool refused;  // not stored, and the clerk is told why
    };
    for (const Case &c : {Case{quotes, true, false}, Case{longest, true, false}, Case{QString(), false, false},
                          Case{QStringLiteral("  \t "), false, false}, Case{tooLong, false, true},
                          Case{QStringLiteral("Готово ✔"), false, true}}) {
        SCOPED_TRACE(c.text.left(20).toStdString());
        const int before = count();
        const int errors = int(boxes.shown.size());
        a.send(c.text);
        if (!c.stored && !c.refused) {
            // Enter in an empty box is a slip: nothing goes to anybody, nothing to tell.
            EXPECT_EQ(count(), before);
            EXPECT_EQ(boxes.shown.size(), errors);
            EXPECT_TRUE(a.form()->Edit1->text().isEmpty());
        } else if (c.stored) {
            EXPECT_EQ(count(), before + 1);
            EXPECT_EQ(storedText(), c.text);
            EXPECT_TRUE(a.form()->Edit1->text().isEmpty());
            EXPECT_EQ(boxes.shown.size(), errors);
        } else {
            EXPECT_EQ(count(), before);
            EXPECT_EQ(a.form()->Edit1->text(), c.text) << "the text stays in the box";
            ASSERT_EQ(boxes.shown.size(), errors + 1);
            EXPECT_EQ(boxes.shown.last().type, TMsgDlgType::mtError);
        }
    }
    // Keys other than Enter send nothing.
    const int before = count();
    a.form()->Edit1->setText(QStringLiteral("не отправлять"));
    for (Qt::Key key : {Qt::Key_A, Qt::Key_Tab, Qt::Key_Escape, Qt::Key_Space, Qt::Key_F5})
        QTest::keyClick(a.form()->Edit1, key);
    a.form()->Edit1KeyDown(Qt::Key_Down);
    EXPECT_EQ(count(), before);
    EXPECT_FALSE(a.form()->Edit1->text().isEmpty());
    a.form()->Edit1KeyDown(Qt::Key_Enter);
    EXPECT_EQ(count(), before + 1);
}

TEST_F(ChatTest, SoundOnlyWhenTheNewestMessageIsAnotherOne) {
    ChatClient a(accounts().a), b(accounts().b);
    a.chat.ShowChatForm();
    b.chat.ShowChatForm();
    a.sounds = b.sounds = 0;
    // A message from the other user: one sound.
    const QString first = unique("Первое");
    b.send(first);
    ASSERT_TRUE(waitFor([&] { return a.shows(first) && b.chatEvents > 0; }));
    EXPECT_EQ(a.sounds, 1);
    EXPECT_EQ(b.sounds, 0) << "the sender's own window was refreshed already";
    // A message to a third user is a "chat" event whose newest message (for A) is unchanged.
    const int aEvents = a.chatEvents;
    b.send(unique("Не для A"), accounts().c.name);
    ASSERT_TRUE(waitFor([&] { return a.chatEvents > aEvents; }));
    EXPECT_EQ(a.sounds, 1);
    // The same text again is another message.
    const int aEvents2 = a.chatEvents;
    b.send(first);
    ASSERT_TRUE(waitFor([&] { return a.chatEvents > aEvents2; }));
    EXPECT_EQ(a.sounds, 2);
    EXPECT_EQ(b.sounds, 0);
    // The menu command with nothing new: no sound.
    a.chat.ShowChatForm();
    EXPECT_EQ(a.sounds, 2);
}

TEST_F(ChatTest, ClosedWindowIsMadeAgainAndCellClicksReachTheHandler) {
    ChatClient a(accounts().a);
    const QString text = unique("Щелчок");
    a.send(text);
    QPointer<TfrmChat> first = a.form();
    ASSERT_TRUE(first);
    QObject owner;
    a.chat.setParent(nullptr);
    QObject *sender = nullptr;
    QString clicked;
    a.chat.OnSelectRow = [&](QObject *s, const QString &m) {
        sender = s;
        clicked = m;
    };
    TDBGridEh *grid = first->DBGridEh1;
    const int row = int(a.messages().indexOf(text));
    ASSERT_GE(row, 0);
    const QRect cell = grid->visualRect(grid->model()->index(row, 2));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(clicked, text);
    EXPECT_EQ(sender, a.chat.parent());

    a.reacting = false;
    first->close();
    ASSERT_TRUE(waitFor([&] { return first.isNull(); }));
    EXPECT_EQ(a.chat.ChatForm(), nullptr);
    a.chat.RefreshConnectedUsers();  // no window: nothing to do
    a.chat.ShowChatForm();
    ASSERT_NE(a.form(), nullptr);
    EXPECT_TRUE(a.shows(text));
}

// A reader sees whole messages: a long one wraps in a taller row, and its tooltip holds it;
// the window opens large enough for several and keeps the size the reader gives it.
TEST_F(ChatTest, MessagesAreShownWholeAndTheWindowKeepsItsSize) {
    programSettings().EraseSection(QStringLiteral("Оповещения"));
    ChatClient a(accounts().a);
    const QString shortText = unique("Коротко");
    const QString longText = unique(QStringLiteral("Длинное сообщение, которое не помещается в одну строку таблицы: ").repeated(3));
    a.send(shortText);
    a.send(longText);
    TfrmChat *w = a.form();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->size(), QSize(560, 300));
    ASSERT_TRUE(waitFor([&] { return a.shows(longText) && a.shows(shortText); }));
    TDBGridEh *grid = w->DBGridEh1;
    const int msg = 2;
    auto rowHeight = [&](const QString &text) {
        return grid->visualRect(grid->model()->index(int(a.messages().indexOf(text)), msg)).height();
    };
    // The long message wraps onto lines of its own.
    EXPECT_TRUE(waitFor([&] { return rowHeight(longText) >= 3 * rowHeight(shortText); }))
        << rowHeight(longText) << " " << rowHeight(shortText);
    const int narrow = rowHeight(longText);
    EXPECT_EQ(grid->model()->index(int(a.messages().indexOf(longText)), msg).data(Qt::ToolTipRole).toString(), longText);
    // Wider columns, shorter rows.
    w->resize(1400, 300);
    EXPECT_TRUE(waitFor([&] { return rowHeight(longText) < narrow; })) << rowHeight(longText) << " " << narrow;
    EXPECT_GT(rowHeight(longText), rowHeight(shortText));
    // The reader's size, kept for the next window.
    w->resize(700, 420);
    a.reacting = false;
    QPointer<TfrmChat> first = w;
    w->close();
    ASSERT_TRUE(waitFor([&] { return first.isNull(); }));
    a.chat.ShowChatForm();
    ASSERT_TRUE(a.form());
    EXPECT_EQ(a.form()->size(), QSize(700, 420));
}

TEST_F(ChatTest, ConnectedUsersAreListedForAnOrdinaryUser) {
    ChatClient a(accounts().a);
    a.chat.ShowChatForm();
    EXPECT_EQ(a.addressees().value(0), QStringLiteral("*"));
    EXPECT_TRUE(a.addressees().contains(accounts().a.name));
    EXPECT_FALSE(a.addressees().contains(accounts().c.name));
    // The third user connects in a process of his own and is shown; he leaves and is not.
    QProcess isql;
    isql.setProgram(QStringLiteral("isql-fb"));
    isql.setArguments({QStringLiteral("-q"), QStringLiteral("-user"), accounts().c.name, QStringLiteral("-password"),
                       accounts().c.password, QStringLiteral("-role"), kRole, serviceDatabase()});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("ISC_USER"));
    env.remove(QStringLiteral("ISC_PASSWORD"));
    isql.setProcessEnvironment(env);
    isql.start();
    ASSERT_TRUE(isql.waitForStarted());
    ASSERT_TRUE(waitFor([&] { return a.addressees().contains(accounts().c.name); }));
    a.chat.ShowChatForm();
    const QStringList listed = a.addressees();
    EXPECT_EQ(QSet<QString>(listed.begin(), listed.end()).size(), listed.size()) << listed.join(", ").toStdString();
    // Chosen as addressee, he stays chosen while the list is re-read.
    a.form()->DBLookupComboBox1->SetKeyValue(accounts().c.name);
    EXPECT_EQ(a.form()->DBLookupComboBox1->currentText(), accounts().c.name);
    isql.write("quit;\n");
    isql.closeWriteChannel();
    ASSERT_TRUE(isql.waitForFinished(30000));
    ASSERT_TRUE(waitFor([&] { return !a.addressees().contains(accounts().c.name); }));
    EXPECT_EQ(a.form()->DBLookupComboBox1->KeyValue().toString(), accounts().c.name);
    EXPECT_EQ(a.form()->DBLookupComboBox1->placeholderText(), accounts().c.name);
}

TEST_F(ChatTest, SessionsOfCrashedClientsAreCleanedUp) {
    ChatClient a(accounts().a);
    a.chat.ShowChatForm();
    // The third user's client, a process of its own.
    QProcess isql;
    isql.setProgram(QStringLiteral("isql-fb"));
    isql.setArguments({QStringLiteral("-q"), QStringLiteral("-user"), accounts().c.name, QStringLiteral("-password"),
                       accounts().c.password, serviceDatabase()});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("ISC_USER"));
    env.remove(QStringLiteral("ISC_PASSWORD"));
    isql.setProcessEnvironment(env);
    isql.start();
    ASSERT_TRUE(isql.waitForStarted());
    ASSERT_TRUE(waitFor([&] { return a.addressees().contains(accounts().c.name); }));

    // Sessions whose attachments are gone without their disconnect trigger (a server that
    // stopped): the same user's next connection removes his, SYSDBA's removes everybody's;
    // live sessions stay whoever connects.
    auto admin = Connection::admin();
    auto sessions = [&](const QString &user, bool stale) {
        return admin
            ->value(QStringLiteral("select count(*) from user_session where user_name = :U and attachment_id %1 4000000000")
                        .arg(stale ? ">=" : "<"),
                    {{"U", user}})
            .toInt();
    };
    admin->exec("insert into user_session (attachment_id, user_name) values (4000000001, :U)", {{"U", accounts().b.name}});
    admin->exec("insert into user_session (attachment_id, user_name) values (4000000002, :U)", {{"U", accounts().c.name}});
    ASSERT_EQ(sessions(accounts().b.name, true), 1);
    { Connection b(accounts().b.name, accounts().b.password, kRole); }
    EXPECT_EQ(sessions(accounts().b.name, true), 0);
    EXPECT_GE(sessions(accounts().c.name, false), 1) << "an ordinary user leaves other users' live sessions alone";
    Connection::admin();
    EXPECT_EQ(sessions(accounts().c.name, true), 0);
    EXPECT_GE(sessions(accounts().c.name, false), 1);

    // A client killed outright: the server ends its attachment and the session goes.
    isql.kill();
    isql.waitForFinished();
    ASSERT_TRUE(waitFor([&] { return !a.addressees().contains(accounts().c.name); }));
    EXPECT_EQ(sessions(accounts().c.name, false), 0);

    // Users themselves cannot write sessions.
    Connection b(accounts().b.name, accounts().b.password, kRole);
    EXPECT_THROW(b.db.execute("insert into user_session (attachment_id, user_name) values (4000000003, 'X')"),
                 std::exception);
    EXPECT_THROW(b.db.execute("delete from user_session"), std::exception);
}

TEST_F(ChatTest, DataModuleRoutesItsEventsAndTheMenuCommandToTheChat) {
    const ServerUser &u = accounts().a;
    QApplication::setApplicationDisplayName(QStringLiteral("Velmont Kalmora"));
    FIBAliasStore::save(QStringLiteral("KWCHAT"),
                        TFIBAlias{serviceDatabase(), {"user_name=" + u.name, "sql_role_name=" + kRole, "lc_ctype=WIN1251"}});
    qputenv("ISC_USER", u.name.toUtf8());
    qputenv("ISC_PASSWORD", u.password.toUtf8());
    {
        TdmCommonData data({QStringLiteral("KWCHAT")});
        ASSERT_TRUE(data.Connected());
        TkwFIBChat *chat = InstallChat(&data);
        EXPECT_EQ(data.kwFIBChat1, chat);
        EXPECT_EQ(chat->objectName(), QStringLiteral("kwFIBChat1"));
        EXPECT_EQ(chat->FIBDatabase(), data.pFIBDatabase1);
        int sounds = 0;
        chat->OnPlaySound = [&] { ++sounds; };
        ASSERT_TRUE(waitFor([&] { return data.SIBfibEventAlerter->ready(); }));

        ChatClient b(accounts().b);
        const QString text = unique("Через модуль данных");
        b.send(text);
        ASSERT_TRUE(waitFor([&] { return chat->ChatForm() && chat->ChatForm()->fdsChat->findRow("MSG", {text}) >= 0; }));

        // "Чат" of the main window opens the same window.
        TfrmMain main(&data, {QStringLiteral("KWCHAT")});
        TAction *menu = main.action(QStringLiteral("N26"));
        ASSERT_NE(menu, nullptr);
        QPointer<TfrmChat> shown = chat->ChatForm();
        EXPECT_TRUE(menu->Execute());
        EXPECT_EQ(chat->ChatForm(), shown);
        shown->close();
        ASSERT_TRUE(waitFor([&] { return shown.isNull(); }));
        EXPECT_EQ(chat->ChatForm(), nullptr);
        EXPECT_TRUE(menu->Execute());
        EXPECT_NE(chat->ChatForm(), nullptr);
        // "login_out" re-reads the users: the third user appears.
        Connection c(accounts().c.name, accounts().c.password, kRole);
        ASSERT_TRUE(waitFor([&] {
            return chat->ChatForm()->DBLookupComboBox1->findText(accounts().c.name) >= 0;
        }));
    }
    qunsetenv("ISC_USER");
    qunsetenv("ISC_PASSWORD");
}

TEST_F(ChatTest, TwoProgramsOfDifferentUsersTalkAndKeepOthersMessagesApart) {
    ChatClient a(accounts().a);
    a.chat.ShowChatForm();
    Peer b(accounts().b);
    ASSERT_TRUE(b.started());
    ASSERT_TRUE(waitFor([&] { return a.addressees().contains(accounts().b.name); })) << "login_out from the other program";

    const QString bToC = unique("B для C");
    const QString bToA = unique("B для A: д'Артаньян's");
    b.send(bToC, accounts().c.name);
    b.send(bToA, accounts().a.name);
    ASSERT_TRUE(waitFor([&] { return a.shows(bToA); }));
    EXPECT_FALSE(a.shows(bToC));

    const QString aToC = unique("A для C");
    const QString aToAll = unique("A всем");
    a.send(aToC, accounts().c.name);
    a.send(aToAll);
    QStringList seenByB;
    ASSERT_TRUE(waitFor([&] {
        seenByB = b.messages();
        return seenByB.contains(aToAll);
    }));
    EXPECT_FALSE(seenByB.contains(aToC));
    EXPECT_TRUE(seenByB.contains(bToA) && seenByB.contains(bToC)) << "the sender sees what he sent";

    b.quit();
    ASSERT_TRUE(waitFor([&] { return !a.addressees().contains(accounts().b.name); }));
}

// The window parts of network accounts: the accounts tab, the actions of the student and
// personnel windows, the USER_NAME pop-up and the bind password prompt.
#include "kwAccountsPage.h"

#include "actions.h"
#include "kwAccounts.h"
#include "messages.h"
#include "regini.h"
#include "tag.h"
#include "testldap.h"
#include "testsupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QMap>
#include <QMenu>
#include <QRegularExpression>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace kalmora::test;

namespace {

// The same recorder as in the other account tests: boxes are answered with OK and their texts kept
// until the destructor restores the previous hook.
class Messages {
public:
    Messages() {
        m_previous = setMessageHook([this](const TMessageInfo &info) {
            texts << info.text;
            return QMessageBox::Ok;
        });
    }
    ~Messages() { setMessageHook(m_previous); }
    QStringList texts;

private:
    TMessageHook m_previous;
};

// The page's toolbar holds three entries: the two given actions first, then a third. The password
// button has an icon and no text. With the window shown, the toolbar must not reach below the
// list's top. One click on the password button raises one box with a six-character password.
TEST(AccountsPage, ToolbarWithTheActionsAndThePasswordButtonAboveTheList) {
    QWidget window;
    TAction aGetAccounts(QStringLiteral("aGetAccounts"), QString(), &window);
    TAction aNewAccount(QStringLiteral("aNewAccount"), QString(), &window);
    TAction aGenName(QStringLiteral("aGenName"), QString(), &window);
    QString userName, recordBook;
    SetupStudentAccountActions(&aGetAccounts, &aNewAccount, &aGenName, [&] { return userName; }, [&] { return recordBook; });
    TkwAccountsPage page({&aGetAccounts, &aNewAccount}, &window);
    EXPECT_EQ(page.ListBox1->objectName(), QStringLiteral("ListBox1"));
    EXPECT_TRUE(page.ListBox1->isSortingEnabled());
    const QList<QAction *> bar = page.ToolBar1->actions();
    ASSERT_EQ(bar.size(), 3);
    EXPECT_EQ(bar[0], &aGetAccounts);
    EXPECT_EQ(bar[1], &aNewAccount);
    EXPECT_TRUE(page.PasswordButton->text().isEmpty());
    EXPECT_FALSE(page.PasswordButton->icon().isNull());
    window.resize(500, 300);
    page.resize(500, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // QRect::bottom() is the last row inside the rectangle, so "< top + 1" means the toolbar's
    // last row is at or above the list's first row.
    EXPECT_LT(page.ToolBar1->geometry().bottom(), page.ListBox1->geometry().top() + 1);
    Messages boxes;
    QTest::mouseClick(page.PasswordButton, Qt::LeftButton);
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9]{6}$")).match(boxes.texts[0]).hasMatch());
}

// While the login or record-book getter returns an empty text, the new-account and generate
// actions are disabled, and triggering them, or the popup's copy, reaches no OnExecute. After both
// getters return text and Update() runs, each trigger counts once. The list action stays enabled
// throughout.
TEST(AccountsPage, StudentActionsFollowTheCurrentStudent) {
    QWidget window;
    TAction aGetAccounts(QStringLiteral("aGetAccounts"), QString(), &window);
    TAction aNewAccount(QStringLiteral("aNewAccount"), QString(), &window);
    TAction aGenName(QStringLiteral("aGenName"), QString(), &window);
    QString userName, recordBook;
    SetupStudentAccountActions(&aGetAccounts, &aNewAccount, &aGenName, [&] { return userName; }, [&] { return recordBook; });
    EXPECT_EQ(aGetAccounts.text(), QStringLiteral("Получить список"));
    EXPECT_EQ(aGetAccounts.toolTip(), QStringLiteral("Получить учетные запис"));
    EXPECT_EQ(aNewAccount.text(), QStringLiteral("Новая запись"));
    EXPECT_EQ(aNewAccount.toolTip(), QStringLiteral("Новая учетная запись"));
    EXPECT_EQ(aNewAccount.Tag(), 43);
    EXPECT_EQ(aGenName.text(), QStringLiteral("Генерировать"));
    // No login: no account; no record book: no login can be made.
    EXPECT_FALSE(aNewAccount.isEnabled());
    EXPECT_FALSE(aGenName.isEnabled());
    int made = 0, generated = 0;
    aNewAccount.OnExecute = [&](TAction *) { ++made; };
    aGenName.OnExecute = [&](TAction *) { ++generated; };
    // The popup holds aGenName itself and a separate item "aNewAccount1" with tag 42 and the same
    // caption, which follows aNewAccount's enabled state.
    QMenu *popup = CreateUserNamePopup(&aGenName, &aNewAccount, &window);
    EXPECT_EQ(popup->objectName(), QStringLiteral("PopupMenu1"));
    const QList<QAction *> items = popup->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0], &aGenName);
    EXPECT_EQ(items[1]->objectName(), QStringLiteral("aNewAccount1"));
    EXPECT_EQ(Tag(items[1]), 42);
    EXPECT_EQ(items[1]->text(), QStringLiteral("Новая запись"));
    items[1]->trigger();
    aGenName.trigger();
    EXPECT_EQ(made, 0);
    EXPECT_EQ(generated, 0);
    userName = QStringLiteral("st_1");
    recordBook = QStringLiteral("1");
    aNewAccount.Update();
    aGenName.Update();
    EXPECT_TRUE(aNewAccount.isEnabled());
    EXPECT_TRUE(items[1]->isEnabled());
    items[1]->trigger();
    aGenName.trigger();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(generated, 1);
    EXPECT_TRUE(aGetAccounts.isEnabled());
}

// The staff new-account action has tag 42, and its menu item miNewAccount has tag 425. The item
// stays disabled until the login getter returns text, and once enabled its trigger reaches the
// action's OnExecute.
TEST(AccountsPage, StaffActionsAndTheirPopupItem) {
    QWidget window;
    TAction aListAccounts(QStringLiteral("aListAccounts"), QString(), &window);
    TAction aNewAccount(QStringLiteral("aNewAccount"), QString(), &window);
    QString login;
    SetupStaffAccountActions(&aListAccounts, &aNewAccount, [&] { return login; });
    EXPECT_EQ(aListAccounts.text(), QStringLiteral("Учетные записи"));
    EXPECT_EQ(aListAccounts.toolTip(), QStringLiteral("Получить список|Получить список учетных записей пользователей"));
    EXPECT_EQ(aNewAccount.text(), QStringLiteral("Создать"));
    EXPECT_EQ(aNewAccount.Tag(), 42);
    EXPECT_FALSE(aNewAccount.isEnabled());
    QMenu menu;
    QAction *item = AddStaffAccountItem(&menu, &aNewAccount);
    EXPECT_EQ(item->objectName(), QStringLiteral("miNewAccount"));
    EXPECT_EQ(Tag(item), 425);
    int made = 0;
    aNewAccount.OnExecute = [&](TAction *) { ++made; };
    login = QStringLiteral("ivanov");
    aNewAccount.Update();
    EXPECT_TRUE(item->isEnabled());
    item->trigger();
    EXPECT_EQ(made, 1);
}

// Answers the next password dialog with the text, or cancels it.
void answerPasswordDialog(const QString &text, bool accept, int *shown) {
    // A zero-delay single shot runs once the event loop turns, which happens inside the modal
    // dialog's own loop. If the active modal widget is not yet the password dialog, the lambda
    // posts itself again. It captures by value, so the counter pointed to by shown must outlive
    // the dialog.
    QTimer::singleShot(0, [=] {
        auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != QStringLiteral("dlgAccountPassword")) {
            answerPasswordDialog(text, accept, shown);
            return;
        }
        ++*shown;
        // The dialog must hide the typed text, and its label must name the bind DN the password is
        // for.
        EXPECT_EQ(dialog->textEchoMode(), QLineEdit::Password);
        EXPECT_TRUE(dialog->labelText().contains(directory().appDn));
        dialog->setTextValue(text);
        // Accepting hands the text to the prompt; rejecting makes the prompt report that no
        // password was entered.
        accept ? dialog->accept() : dialog->reject();
    });
}

// With the environment password removed and the prompt installed, each Fill needs the prompt until
// a password has been entered. A cancelled prompt fails with its own message. After one accepted
// prompt, two further Fills succeed, and shown is 2 in total.
TEST(AccountsPage, BindPasswordIsAskedOncePerSession) {
    TNetApiSettings s = directorySettings(TDirectoryKind::ActiveDirectory);
    qunsetenv("KALMORA_LDAP_PASSWORD");
    ResetNetApiSettings();
    SetNetApiSettings(s);
    SetNetApiPasswordPrompt({});
    InstallAccountPasswordPrompt();
    ASSERT_TRUE(NetApiPasswordPrompt());
    TkwAccountListBox list;
    Messages boxes;
    int shown = 0;
    answerPasswordDialog(QString(), false, &shown);
    EXPECT_FALSE(list.Fill()) << "cancelled";
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Список учетных записей не получен.\n"
                                                      "Пароль для входа на сервер учетных записей не введен.")});
    answerPasswordDialog(directory().password, true, &shown);
    EXPECT_TRUE(list.Fill());
    EXPECT_TRUE(list.Fill());
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(list.containsLogin(QStringLiteral("AD_USER_001")));
    SetNetApiPasswordPrompt({});
    ResetNetApiSettings();
}

// Gives an empty array when the file cannot be opened.
QByteArray fileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The section [NetApi] as the README shows it, with this run's server and DNs written the same
// way (unquoted, with their commas, a space after one), read by the program from its settings
// file: the account list comes over TLS, and the file stays byte for byte as it was written,
// also when the program then saves settings of its own.
TEST(AccountsSettingsFile, TheReadmeExampleWorksAndStaysAsWritten) {
    // Copies the indented block that begins with "    [NetApi]" out of the README and drops the
    // four-space indent. The block ends at the first line without that indent.
    QFile readme(QStringLiteral(KALMORA_README));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(readme.readAll()).split(QLatin1Char('\n'));
    const qsizetype start = lines.indexOf(QStringLiteral("    [NetApi]"));
    ASSERT_GE(start, 0) << "the README shows the section";
    QStringList section;
    for (qsizetype i = start; i < lines.size() && lines[i].startsWith(QStringLiteral("    ")); ++i)
        section << lines[i].mid(4);
    const Directory &d = directory();
    QString users = d.usersBase(TDirectoryKind::ActiveDirectory);
    // Adds a space after a comma, as the README writes its DNs. The settings reader must then
    // return the value with that space.
    users.replace(QStringLiteral(",ou=ad,"), QStringLiteral(", ou=ad,"));
    const QMap<QString, QString> values{{QStringLiteral("Server"), d.ldapsUri},
                                        {QStringLiteral("UsersBase"), users},
                                        {QStringLiteral("GroupsBase"), d.groupsBase(TDirectoryKind::ActiveDirectory)},
                                        {QStringLiteral("BindDN"), d.appDn},
                                        {QStringLiteral("CACertFile"), d.caFile}};
    int replaced = 0;
    // Lines commented with "; " are left alone, except CACertFile, which is uncommented by being
    // rewritten. Every replaced line keeps its key and takes this run's value.
    for (QString &line : section) {
        const bool commented = line.startsWith(QStringLiteral("; "));
        const QString body = commented ? line.mid(2) : line;
        const qsizetype eq = body.indexOf(QLatin1Char('='));
        const QString key = body.left(eq);
        if (eq <= 0 || !values.contains(key) || (commented && key != QLatin1String("CACertFile")))
            continue;
        if (key.endsWith(QLatin1String("Base")) || key == QLatin1String("BindDN")) {
            EXPECT_TRUE(body.mid(eq + 1).contains(QLatin1Char(',')) && !body.contains(QLatin1Char('"')))
                << "the README writes its DNs unquoted: " << line.toStdString();
        }
        line = key + QLatin1Char('=') + values[key];
        ++replaced;
    }
    // All five keys must have been found and replaced, or the README section no longer matches
    // what this test expects.
    ASSERT_EQ(replaced, values.size()) << section.join(QLatin1Char('\n')).toStdString();
    const QByteArray written = "; the account server\n" + section.join(QLatin1Char('\n')).toUtf8() + '\n';

    // Dropping the settings object before writing makes the program read the new file on its next
    // access rather than using values it already holds.
    destroyProgramSettings();
    const QString path = programSettings().fileName();
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(written);
    }
    ResetNetApiSettings();
    SetNetApiPasswordPrompt({});
    qputenv("KALMORA_LDAP_PASSWORD", d.password.toUtf8());
    // startTls and allowPlainBind are checked as read from this file, which sets neither key.
    const TNetApiSettings s = NetApiSettings();
    EXPECT_EQ(s.server, d.ldapsUri);
    EXPECT_EQ(s.kind, TDirectoryKind::ActiveDirectory);
    EXPECT_EQ(s.usersBase, users);
    EXPECT_EQ(s.groupsBase, d.groupsBase(TDirectoryKind::ActiveDirectory));
    EXPECT_EQ(s.bindDn, d.appDn);
    EXPECT_EQ(s.caCertFile, d.caFile);
    EXPECT_TRUE(s.startTls);
    EXPECT_FALSE(s.allowPlainBind);

    TkwAccountListBox list;
    Messages boxes;
    EXPECT_TRUE(list.Fill()) << NetApiLastError().toStdString();
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(list.containsLogin(QStringLiteral("ad_user_001")));
    // Reading the settings and filling the list must leave the file byte for byte as written.
    EXPECT_EQ(fileBytes(path), written);

    // The program's own settings (the main window's on closing) go after it.
    programSettings().WriteBool(QStringLiteral("Окна"), QStringLiteral("Студенты"), true);
    programSettings().WriteString(QStringLiteral("Панели"), QStringLiteral("Скрытые кнопки"), QStringLiteral("a,b"));
    // The program's own sections are added after the written text and leave that text untouched,
    // and rereading the settings still gives the same users base and bind DN.
    const QByteArray after = fileBytes(path);
    EXPECT_TRUE(after.startsWith(written)) << after.toStdString();
    EXPECT_GT(after.size(), written.size());
    ResetNetApiSettings();
    EXPECT_EQ(NetApiSettings().usersBase, users);
    EXPECT_EQ(NetApiSettings().bindDn, d.appDn);

    // Removes the file and the settings object, so later tests start from default settings.
    ResetNetApiSettings();
    QFile::remove(path);
    destroyProgramSettings();
}

} // namespace

// A second running copy of the program for the chat tests, in a process of its own: it logs in
// as the server user given in KALMORA_PEER_USER / KALMORA_PEER_PASSWORD / KALMORA_PEER_ROLE on
// the database KALMORA_PEER_DATABASE, reacts to "chat" and "login_out" like the data module and
// takes commands on its standard input, one per line:
//   send <addressee>\t<text>   types the text into its chat window and presses Enter ("-": nobody chosen)
//   show                       prints "msg:<text>" for every message its window shows, then "end"
//   quit                       ends
// It prints "ready" once it listens to the events, and "done" after each command.
#include "DataSource.h"
#include "DBCtrlsEh.h"
#include "TSIBfibEventAlerter.h"
#include "TpFIBDataSet.h"
#include "TpFIBDatabase.h"
#include "TpFIBTransaction.h"
#include "kwChat.h"
#include "kwFIBChat.h"
#include "messages.h"

#include <QApplication>
#include <QLineEdit>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

void say(const QString &line) {
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv) {
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    setMessageHook([](const TMessageInfo &m) {
        say(QStringLiteral("box:") + m.text.simplified());
        return QMessageBox::Ok;
    });
    TpFIBDatabase db;
    TpFIBTransaction tr;
    db.setDatabaseName(qEnvironmentVariable("KALMORA_PEER_DATABASE"));
    db.setConnectParams({"user_name=" + qEnvironmentVariable("KALMORA_PEER_USER"),
                         "password=" + qEnvironmentVariable("KALMORA_PEER_PASSWORD"),
                         "sql_role_name=" + qEnvironmentVariable("KALMORA_PEER_ROLE"), "lc_ctype=WIN1251"});
    tr.setDefaultDatabase(&db);
    tr.setTRParams({"write", "nowait", "rec_version", "read_committed"});
    db.setDefaultTransaction(&tr);
    try {
        db.open();
    } catch (const std::exception &e) {
        say(QStringLiteral("error:") + QString::fromUtf8(e.what()));
        return 1;
    }
    tr.startTransaction();

    TkwFIBChat chat;
    chat.SetFIBDatabase(&db);
    chat.OnPlaySound = [] {};
    TSIBfibEventAlerter alerter;
    alerter.setDatabase(&db);
    alerter.setEvents({QStringLiteral("chat"), QStringLiteral("login_out")});
    alerter.OnEventAlert = [&](TSIBfibEventAlerter &, const QString &name, int) {
        if (name == QLatin1String("chat"))
            chat.ShowChatForm();
        else if (name == QLatin1String("login_out"))
            chat.RefreshConnectedUsers();
    };
    alerter.registerEvents();
    QTimer readyCheck;
    QObject::connect(&readyCheck, &QTimer::timeout, [&] {
        if (alerter.ready()) {
            readyCheck.stop();
            say(QStringLiteral("ready"));
        }
    });
    readyCheck.start(20);

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buf[4096];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            app.quit();
            return;
        }
        pending.append(buf, n);
        qsizetype eol;
        while ((eol = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(eol));
            pending.remove(0, eol + 1);
            if (line == QLatin1String("quit")) {
                app.quit();
                return;
            }
            if (!chat.ChatForm())
                chat.ShowChatForm();
            TfrmChat *form = chat.ChatForm();
            if (line.startsWith(QLatin1String("send "))) {
                const QString to = line.mid(5).section(u'\t', 0, 0);
                form->DBLookupComboBox1->SetKeyValue(to == QLatin1String("-") ? QVariant() : QVariant(to));
                form->DBLookupComboBox1Click();
                form->Edit1->setText(line.section(u'\t', 1));
                QTest::keyClick(form->Edit1, Qt::Key_Return);
            } else if (line == QLatin1String("show")) {
                TpFIBDataSet *ds = form->fdsChat;
                const int msg = ds->fieldByName(QStringLiteral("MSG")).index();
                for (int r = 0; r < ds->recordCount(); ++r)
                    say(QStringLiteral("msg:") + ds->value(r, msg).toString());
                say(QStringLiteral("end"));
            }
            say(QStringLiteral("done"));
        }
    });
    const int rc = app.exec();
    alerter.unRegisterEvents();
    return rc;
}

// The program's start-up in small, for the termination signal tests: the data module
// connected to a database alias, the main window with its exit command bound to the
// signals, and one module window holding a change that is not saved yet. Its close query
// asks through the message hook, which prints the question on standard output and gives
// the answers of $KALMORA_PROBE_ANSWERS in turn ("Yes", "No" or "Cancel"). "Yes" writes the
// change into the table $KALMORA_PROBE_TABLE.
//   kalmora_signal_probe ALIAS [--wait] [--box]
// --wait: reads one line of input before connecting; --box: shows a real box (not through the
// hook) before connecting, prints "box shown" once it waits for an answer and "box closed" after.
#include "Main.h"
#include "TpFIBDatabase.h"
#include "TpFIBTransaction.h"
#include "data.h"
#include "kwApplication.h"
#include "messages.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

void say(const QString &line) {
    std::cout << line.toStdString() << std::endl;
}

class TfrmPending : public QWidget {
public:
    explicit TfrmPending(TdmCommonData *data) : m_data(data) { setObjectName(QStringLiteral("frmPending")); }

protected:
    void closeEvent(QCloseEvent *e) override {
        const QMessageBox::StandardButton answer =
            MessageDlg(QStringLiteral("Изменения не сохранены в базе данных.\nСохранить их?"),
                       TMsgDlgType::mtConfirmation, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                       QMessageBox::Yes, this);
        if (answer == QMessageBox::Cancel) {
            say(QStringLiteral("refused"));
            e->ignore();
            return;
        }
        if (answer == QMessageBox::Yes) {
            const QString table = qEnvironmentVariable("KALMORA_PROBE_TABLE");
            m_data->pFIBDatabase1->execute(QStringLiteral("insert into %1 (NOTE) values (:NOTE)").arg(table),
                                           {{QStringLiteral("NOTE"), QStringLiteral("сохранено при выходе")}});
            m_data->pFIBTransaction1->commitRetaining();
            say(QStringLiteral("saved"));
        }
        e->accept();
    }

private:
    TdmCommonData *m_data;
};

} // namespace

int main(int argc, char **argv) {
    TkwApplication app(argc, argv);
    InitializeUnits();
    QApplication::setApplicationName(QStringLiteral("kalmora"));
    QApplication::setOrganizationName(QStringLiteral("Ferrand"));
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    const bool wait = arguments.removeAll(QStringLiteral("--wait")) > 0;
    const bool box = arguments.removeAll(QStringLiteral("--box")) > 0;

    QStringList answers = qEnvironmentVariable("KALMORA_PROBE_ANSWERS").split(QLatin1Char(','), Qt::SkipEmptyParts);
    setMessageHook([&answers](const TMessageInfo &m) {
        say(QStringLiteral("box: ") + QString(m.text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        const QString answer = answers.isEmpty() ? QStringLiteral("Ok") : answers.takeFirst();
        if (answer == QLatin1String("Yes"))
            return QMessageBox::Yes;
        if (answer == QLatin1String("No"))
            return QMessageBox::No;
        if (answer == QLatin1String("Cancel"))
            return QMessageBox::Cancel;
        return QMessageBox::Ok;
    });

    if (wait) {
        say(QStringLiteral("waiting"));
        std::string line;
        std::getline(std::cin, line);
    }

    if (box) {
        QMessageBox startUpBox(QMessageBox::Information, QStringLiteral("Проба"), QStringLiteral("Окно при запуске"),
                               QMessageBox::Ok);
        QTimer::singleShot(0, [] { say(QStringLiteral("box shown")); });
        startUpBox.exec();
        say(QStringLiteral("box closed"));
    }

    TdmCommonData data(arguments);
    TfrmMain main(&data, arguments);
    app.SetTerminationAction(main.action(QStringLiteral("aExit")));
    if (data.TerminationRequested())
        return 1;
    main.show();
    auto *pending = new TfrmPending(&data);
    pending->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow *sub = main.mdiArea()->addSubWindow(pending);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    pending->show();
    QTimer::singleShot(0, [] { say(QStringLiteral("ready")); });
    const int status = app.exec();
    say(QStringLiteral("closed"));
    return status;
}

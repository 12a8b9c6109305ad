// The user's guide inside the program: a page for every module window, F1 opens the page of the
// window worked in, and every link and picture of every page is there. With KALMORA_HELP_PICTURES
// naming a folder, the pictures of the windows for the guide are made here as well
// (scripts/help-pictures.sh puts them into resources/help/images).
#include "Main.h"
#include "kwHelp.h"
#include "actions.h"
#include "launcher.h"
#include "staffmodules.h"
#include "studentmodules.h"
#include "testprogram.h"
#include "testsupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

QString pageText(const QString &page) {
    QFile f(QStringLiteral(":/help/%1.html").arg(page));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// F1 as the user presses it, in the window that has the keyboard.
TfrmHelp *pressF1(QWidget *w) {
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : w;
    QTest::keyClick(target, Qt::Key_F1);
    QApplication::processEvents();
    return TfrmHelp::Instance();
}

void closeHelp() {
    if (TfrmHelp *h = TfrmHelp::Instance()) {
        h->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace

// Every page of the guide is Russian text with a title, and each of its links to another page
// and each of its pictures is among the program's resources.
TEST(Help, EveryLinkAndPictureOfEveryPageIsThere) {
    const QStringList pages = QDir(QStringLiteral(":/help")).entryList({QStringLiteral("*.html")});
    for (const char *general : {"index", "main", "install", "accounts", "updates", "backups"})
        EXPECT_TRUE(TfrmHelp::PageExists(QString::fromLatin1(general))) << general;
    const QRegularExpression reference(QStringLiteral("(?:href|src)\\s*=\\s*\"([^\"]*)\""));
    const QRegularExpression cyrillic(QStringLiteral("[а-яё]{4,}"));
    for (const QString &file : pages) {
        SCOPED_TRACE(file.toStdString());
        const QString text = pageText(file.chopped(5));
        EXPECT_TRUE(text.contains(QStringLiteral("<h1"))) << "a page begins with its title";
        EXPECT_TRUE(cyrillic.match(text).hasMatch());
        for (auto m = reference.globalMatch(text); m.hasNext();) {
            const QString target = m.next().captured(1);
            if (target.startsWith(QLatin1Char('#')) || target.contains(QLatin1String("://")) ||
                target.startsWith(QLatin1String("mailto:")))
                continue;
            const QString path = target.section(QLatin1Char('#'), 0, 0);
            EXPECT_TRUE(QFile::exists(QStringLiteral(":/help/") + path)) << "missing " << target.toStdString();
        }
    }
    // The contents lead to every page.
    const QString index = pageText(QStringLiteral("index"));
    for (const QString &file : pages) {
        if (file != QLatin1String("index.html")) {
            EXPECT_TRUE(index.contains(QStringLiteral("href=\"%1").arg(file))) << file.toStdString();
        }
    }
}

// Each module window has its page with a picture of the window, and F1 in the window opens it;
// F1 with no module window opens the main window's page. The window's search finds a word of the
// page; a page the guide lacks is said in the window.
TEST(Help, F1OpensThePageOfTheWindowWorkedIn) {
    RegisterStudentModules();
    RegisterStaffModules();
    std::unique_ptr<TfrmMain> main(kalmora::test::startProgram(QStringLiteral("KWHELP")));
    ASSERT_TRUE(main);
    main->resize(1280, 800);
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    const QString pictures = qEnvironmentVariable("KALMORA_HELP_PICTURES");
    int modules = 0;
    for (int tag = 1; tag <= 40; ++tag) {
        if (!ModuleWindowRegistered(tag))
            continue;
        ++modules;
        const QString page = ModuleHelpPage(ModuleWindowClassName(tag));
        SCOPED_TRACE(QStringLiteral("module %1, page %2").arg(tag).arg(page).toStdString());
        ASSERT_FALSE(page.isEmpty()) << "the module window has no page";
        EXPECT_TRUE(TfrmHelp::PageExists(page));
        EXPECT_TRUE(pageText(page).contains(QStringLiteral("images/%1.png").arg(page))) << "the page shows its window";
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/help/images/%1.png").arg(page)));
        QWidget *w = nullptr;
        QWidget *host = nullptr;
        if (main->moduleAction(tag)) {
            w = kalmora::test::openModule(main.get(), tag);
        } else {
            // The work programmes open from the disciplines window, by its action of their number.
            host = kalmora::test::openModule(main.get(), 4);
            ASSERT_TRUE(host);
            for (TAction *a : host->findChildren<TAction *>())
                if (a->Tag() == tag)
                    a->Execute();
            QApplication::processEvents();
            w = ModuleWindowInstance(tag);
        }
        ASSERT_TRUE(w);
        w->setFocus();
        QApplication::processEvents();
        if (!pictures.isEmpty()) {
            QTest::qWait(200);
            EXPECT_TRUE(main->grab().scaledToWidth(1000, Qt::SmoothTransformation)
                            .save(QStringLiteral("%1/%2.png").arg(pictures, page)));
        }
        TfrmHelp *help = pressF1(w);
        ASSERT_TRUE(help);
        EXPECT_TRUE(help->isVisible());
        EXPECT_EQ(help->Page(), page);
        EXPECT_TRUE(help->windowTitle().startsWith(QStringLiteral("Справка — "))) << help->windowTitle().toStdString();
        // A picture of the help window for a person to look at (KALMORA_SCREENSHOT_DIR).
        if (const QString shots = qEnvironmentVariable("KALMORA_SCREENSHOT_DIR"); !shots.isEmpty()) {
            EXPECT_TRUE(help->grab().save(QStringLiteral("%1/help-%2.png").arg(shots, page)));
        }
        closeHelp();
        kalmora::test::closeModule(w);
        if (host)
            kalmora::test::closeModule(host);
        QApplication::processEvents();
    }
    EXPECT_GT(modules, 0);

    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    main->setFocus();
    TfrmHelp *help = pressF1(main.get());
    ASSERT_TRUE(help);
    EXPECT_EQ(help->Page(), QStringLiteral("main"));
    if (!pictures.isEmpty()) {
        EXPECT_TRUE(main->grab().scaledToWidth(1000, Qt::SmoothTransformation).save(pictures + QStringLiteral("/main.png")));
    }
    // The contents, then back.
    help->btnContents->click();
    EXPECT_EQ(help->Page(), QStringLiteral("index"));
    ASSERT_TRUE(help->btnBack->isEnabled());
    help->btnBack->click();
    EXPECT_EQ(help->Page(), QStringLiteral("main"));
    // The search box finds a word of the page, from the top once past its last match.
    help->edFind->setText(QStringLiteral("F1"));
    EXPECT_TRUE(help->FindNext());
    EXPECT_TRUE(help->FindNext());
    help->edFind->setText(QStringLiteral("слово-которого-нет"));
    EXPECT_FALSE(help->FindNext());
    closeHelp();
    help = TfrmHelp::Show(QStringLiteral("нет-такой"), main.get());
    EXPECT_TRUE(help->Browser->toPlainText().contains(QStringLiteral("В руководстве нет страницы «нет-такой»")));
    closeHelp();
}

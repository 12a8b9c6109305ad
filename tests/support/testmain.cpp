// The main of every test program: widgets offscreen and a private home folder, so that no
// test reads or writes the user's own settings, aliases or databases; message boxes answered
// without being shown (a box raised by something no test expected, such as an event another
// program posted on the shared database, would otherwise wait for a user for ever). The database
// client is shut down in order when the tests are over, before the application object and the
// statics go.
#include "TpFIBDatabase.h"
#include "messages.h"
#include "testsupport.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char **argv) {
    QTemporaryDir home(QStringLiteral("/tmp/kalmora-home.XXXXXX"));
    const QByteArray h = home.path().toLocal8Bit();
    setenv("HOME", h.constData(), 1);
    setenv("XDG_CONFIG_HOME", (h + "/.config").constData(), 1);
    setenv("XDG_DATA_HOME", (h + "/.local/share").constData(), 1);
    setenv("XDG_CACHE_HOME", (h + "/.cache").constData(), 1);
    setenv("XDG_RUNTIME_DIR", h.constData(), 1);
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    setMessageHook(kalmora::test::answerUnattended);
    TFIBClientShutdown dbClient;
    ::testing::InitGoogleTest(&argc, argv);
    const int failed = RUN_ALL_TESTS();
    // A test that could not run (GTEST_SKIP) makes the program "skipped" for CTest, not passed.
    if (failed == 0 && ::testing::UnitTest::GetInstance()->skipped_test_count() > 0)
        return KALMORA_TEST_SKIPPED;
    return failed;
}

// The database tool: creates databases from db/ and never overwrites one.
#include "testsupport.h"

#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

using namespace kalmora::test;

namespace {
int runTool(const QStringList &args, QString *output) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(dbDir() + "/kalmora-db", args);
    p.waitForFinished(600000);
    *output = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}
} // namespace

TEST(DatabaseTool, CreatesEmbeddedDatabaseAndRefusesToOverwriteIt) {
    const QString path = privateDir() + "/embedded.fdb";
    QString out;
    ASSERT_EQ(runTool({"create", path}, &out), 0) << out.toStdString();
    EXPECT_TRUE(QFileInfo::exists(path));
    const qint64 size = QFileInfo(path).size();

    EXPECT_NE(runTool({"create", path}, &out), 0);
    EXPECT_TRUE(out.contains("not overwritten")) << out.toStdString();
    EXPECT_EQ(QFileInfo(path).size(), size);
}

TEST(DatabaseTool, RejectsBadArguments) {
    QString out;
    EXPECT_EQ(runTool({"drop", "/tmp/x.fdb"}, &out), 2);
    EXPECT_EQ(runTool({"create", privateDir() + "/y.fdb", "--scale", "0"}, &out), 2);
    EXPECT_EQ(runTool({"create"}, &out), 2);
    EXPECT_FALSE(QFileInfo::exists(privateDir() + "/y.fdb"));
}

TEST(DatabaseTool, RunDatabaseExistsOnServer) {
    EXPECT_TRUE(database().startsWith("localhost:"));
}

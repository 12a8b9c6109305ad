#include "demodatabase.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QString error;
    if (!kalmora::ensureDemoDatabase(&error)) {
        QTextStream(stderr) << error << Qt::endl;
        return 1;
    }
    out << "The demo database is ready: " << kalmora::demoDatabasePath() << Qt::endl;
    return 0;
}

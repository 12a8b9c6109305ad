// Start-up: units initialised, the splash, the data module that connects (or ends the
// program), the main window, and the one message loop.
#include "Main.h"
#include "TFIBLoginDialog.h"
#include "data.h"
#include "kwApplication.h"
#include "kwSplash.h"
#include "regini.h"
#include "versionrecord.h"

#include <memory>

int main(int argc, char **argv) {
    TkwApplication app(argc, argv);
    initProgramResources();
    InitializeUnits();
    TFIBLoginDialog::install();

    QApplication::setApplicationName(QStringLiteral("kalmora"));
    QApplication::setOrganizationName(QStringLiteral("Ferrand"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velmont Kalmora"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/kalmora.png")));

    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();

    auto splash = std::make_unique<TfrmSplash>();
    splash->show();
    splash->repaint();
    QApplication::processEvents();

    TdmCommonData data(arguments);
    TfrmMain main(&data, arguments);
    splash.reset();

    if (data.TerminationRequested())
        return 1;
    main.show();
    return app.exec();
}

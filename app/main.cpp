// Start-up: units initialised, the splash, the data module that connects (or ends the
// program), the main window, and the one message loop. This is the one place that knows
// every layer: it plugs the report, framework and module components into the shell.
#include "KW_inet.h"
#include "Main.h"
#include "TFIBLoginDialog.h"
#include "TpFIBDatabase.h"
#include "data.h"
#include "frxDesigner.h"
#include "kwApplication.h"
#include "kwBackup.h"
#include "kwFIBChat.h"
#include "kwPluginManager.h"
#include "kwReportCatalogue.h"
#include "kwSplash.h"
#include "programinfo.h"
#include "kwStdAction.h"
#include "kwHistory.h"
#include "kwSearchBox.h"
#include "kwUtilsEh.h"
#include "staffmodules.h"
#include "studentmodules.h"
#include "versionrecord.h"

#include <memory>

int main(int argc, char **argv) {
    // "--help" and "--version" are answered without a display or a database.
    if (const int status = AnswerInformationSwitch(argc, argv); status >= 0)
        return status;
    // Without a display the GUI would abort: the program says what to do instead.
    if (const int status = AnswerMissingDisplay(argc, argv); status >= 0)
        return status;
    TkwApplication app(argc, argv);
    TFIBClientShutdown dbClient;  // the database client ends in order before statics and libraries go
    initProgramResources();
    InitializeUnits();
    TFIBLoginDialog::install();
    InstallKwDBGridEhCenter();
    RegisterStudentModules();
    RegisterStaffModules();

    QApplication::setApplicationName(QStringLiteral("kalmora"));
    QApplication::setOrganizationName(QStringLiteral("Ferrand"));
    // No display name: Qt would add it to every window title that does not end with it (the
    // main window's title begins with the program's name, and a maximised module window adds its
    // own caption after it). Each window's title is whole as it is.
    QApplication::setApplicationDisplayName(QString());
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/kalmora.png")));

    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();

    auto splash = std::make_unique<TfrmSplash>();
    splash->show();
    splash->repaint();
    QApplication::processEvents();

    TdmCommonData data(arguments);
    SetupReportComponents(data);
    data.frxDesigner1 = new TfrxDesigner(&data);
    data.frxDesigner1->setObjectName(QStringLiteral("frxDesigner1"));
    data.frxDesigner1->OnSaveReport = frxDesigner1SaveReport;
    data.EditReport = [&data](QWidget *parent) { DesignReport(data.frxReport1, parent); };
    InstallChat(&data);
    InstallChangeHistory(&data);
    InstallUpdater(&data);

    TfrmMain main(&data, arguments);
    InstallDatasetActions(&main);
    // SIGTERM, SIGINT and SIGHUP end the program as the user's "Выход" does.
    app.SetTerminationAction(main.action(QStringLiteral("aExit")));
    InstallPluginManager(&main, &data);
    InstallSearchBox(&main, data.pFIBDatabase1);
    InstallBackups(&data, &main);
    splash.reset();

    // A start-up that could not go on ends with an error, unless a termination signal ended it.
    if (data.TerminationRequested())
        return app.TerminationPending() ? 0 : 1;
    main.show();
    return app.exec();
}

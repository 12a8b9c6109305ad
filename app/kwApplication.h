#pragma once
#include <QApplication>

// The application object: an exception that leaves an event handler is shown in the
// standard error box (silent database aborts show nothing) and the program goes on.
class TkwApplication : public QApplication {
    Q_OBJECT
public:
    TkwApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// Process-wide settings made before the program's own start-up: genitive month names
// for "mmm" in dates, the random seed, the settings store.
void InitializeUnits();

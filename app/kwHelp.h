#pragma once
// The user's guide inside the program: its pages (help/PAGE.html among the program's resources,
// with their pictures in help/images/) in a window of their own, with back, forward, the contents
// and a search in the page. F1 opens the page of the window being worked in.
#include <QWidget>

class QLineEdit;
class QTextBrowser;
class QToolButton;

class TfrmHelp : public QWidget {
    Q_OBJECT
public:
    // Shows `page` ("students", "index", "index#help") in the program's one help window, made on
    // first use, and brings the window to the front.
    static TfrmHelp *Show(const QString &page, QWidget *parent = nullptr);
    // The open help window, if any.
    static TfrmHelp *Instance();

    // The resource of a page: "qrc:/help/students.html"; the page exists when the resource does.
    static QUrl PageUrl(const QString &page);
    static bool PageExists(const QString &page);

    // The page shown: "students".
    QString Page() const;
    // Finds the search box's text in the page from the cursor on, from the top when not found
    // below; false when the page does not contain it.
    bool FindNext();

    QTextBrowser *Browser = nullptr;
    QLineEdit *edFind = nullptr;
    QToolButton *btnBack = nullptr;
    QToolButton *btnForward = nullptr;
    QToolButton *btnContents = nullptr;

private:
    explicit TfrmHelp(QWidget *parent);
    void open(const QString &page);
};

// The page of the guide about a window: its module's page; "main" for the main window and any
// window without a page of its own.
QString HelpPageFor(const QWidget *window);

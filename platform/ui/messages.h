#pragma once
// Message boxes of the program: information, warning, error and confirmation, with the
// buttons a window asks for. Every box goes through one hook, so that tests (and the
// program's own automation) can answer boxes without a user.
#include <QMessageBox>
#include <QString>

#include <exception>
#include <functional>
#include <stdexcept>

class QWidget;

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

struct TMessageInfo {
    TMsgDlgType type;
    QString caption;
    QString text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton;
    QString detail;  // shown under "Показать подробности..." (for example the server's own text)
};

// Shows a box and returns the button pressed.
QMessageBox::StandardButton MessageDlg(const QString &text, TMsgDlgType type, QMessageBox::StandardButtons buttons,
                                       QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
                                       QWidget *parent = nullptr);
// The same with a detail text that the user can unfold.
QMessageBox::StandardButton MessageDlgDetail(const QString &text, const QString &detail, TMsgDlgType type,
                                             QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
                                             QWidget *parent = nullptr);
// The same with a caption of the window's own instead of the box type's (a designer or preview
// names its boxes after itself).
QMessageBox::StandardButton MessageDlgCaption(const QString &caption, const QString &text, TMsgDlgType type,
                                              QMessageBox::StandardButtons buttons,
                                              QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
                                              QWidget *parent = nullptr);
// An information box with OK.
void ShowMessage(const QString &text, QWidget *parent = nullptr);
// A Yes/No confirmation; true on Yes.
bool Confirm(const QString &text, QWidget *parent = nullptr);

// An error whose message is the program's own and whose detail (for example the database server's
// text) the error box shows for the user to unfold.
class EDetailedError : public std::runtime_error {
public:
    EDetailedError(const QString &text, const QString &detail)
        : std::runtime_error(text.toStdString()), m_text(text), m_detail(detail) {}
    const QString &text() const { return m_text; }
    const QString &detail() const { return m_detail; }

private:
    QString m_text;
    QString m_detail;
};

// The application's standard error box for an exception that nobody caught. Silent
// exceptions (EAbort-like: the type is registered with setSilentException) show nothing.
void ShowException(const std::exception &e, QWidget *parent = nullptr);
void ShowErrorText(const QString &text, QWidget *parent = nullptr);
void setSilentExceptionTest(std::function<bool(const std::exception &)> isSilent);
// The texts shown for an exception: a describer may give a message of the program's own and a
// detail (for example the database server's text) for the exceptions it knows; it returns false
// for the others, which show their own text.
using TExceptionDescriber = std::function<bool(const std::exception &e, QString &text, QString &detail)>;
void setExceptionDescriber(TExceptionDescriber describer);
// The message and the detail the error box shows for an exception.
void DescribeException(const std::exception &e, QString &text, QString &detail);

// Installs a hook that answers every box instead of showing it (returns the button);
// an empty hook shows boxes again. Returns the previous hook.
using TMessageHook = std::function<QMessageBox::StandardButton(const TMessageInfo &)>;
TMessageHook setMessageHook(TMessageHook hook);

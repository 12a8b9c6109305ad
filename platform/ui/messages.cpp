/*
 * Shows the program's message dialogs through showBox, which takes the caption and icon from the
 * message type and fixes the button texts. Three replaceable global functions change this: a hook
 * that answers in place of any dialog, a test that silences chosen exceptions, and a describer
 * that turns exceptions into text and detail. Each lives in a function-local static created on
 * first use.
 */
#include "messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QWidget>

namespace {

TMessageHook &hook() {
    static TMessageHook h;
    return h;
}

std::function<bool(const std::exception &)> &silentTest() {
    static std::function<bool(const std::exception &)> t;
    return t;
}

TExceptionDescriber &describer() {
    static TExceptionDescriber d;
    return d;
}

// mtCustom gets no icon and the application's display name as its caption.
QMessageBox::Icon iconOf(TMsgDlgType type) {
    switch (type) {
    case TMsgDlgType::mtWarning: return QMessageBox::Warning;
    case TMsgDlgType::mtError: return QMessageBox::Critical;
    case TMsgDlgType::mtInformation: return QMessageBox::Information;
    case TMsgDlgType::mtConfirmation: return QMessageBox::Question;
    case TMsgDlgType::mtCustom: break;
    }
    return QMessageBox::NoIcon;
}

QString captionOf(TMsgDlgType type) {
    switch (type) {
    case TMsgDlgType::mtWarning: return QStringLiteral("Предупреждение");
    case TMsgDlgType::mtError: return QStringLiteral("Ошибка");
    case TMsgDlgType::mtInformation: return QStringLiteral("Информация");
    case TMsgDlgType::mtConfirmation: return QStringLiteral("Подтверждение");
    case TMsgDlgType::mtCustom: break;
    }
    return QApplication::applicationDisplayName();
}

} // namespace

QMessageBox::StandardButton MessageDlg(const QString &text, TMsgDlgType type, QMessageBox::StandardButtons buttons,
                                       QMessageBox::StandardButton defaultButton, QWidget *parent) {
    return MessageDlgDetail(text, QString(), type, buttons, defaultButton, parent);
}

namespace {

QMessageBox::StandardButton showBox(const TMessageInfo &info, QWidget *parent) {
    // A set hook receives the whole message, and its answer is returned as if a button were
    // pressed; no box is shown.
    if (hook())
        return hook()(info);
    QMessageBox box(iconOf(info.type), info.caption, info.text, info.buttons,
                    parent ? parent : QApplication::activeWindow());
    if (info.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(info.defaultButton);
    if (!info.detail.isEmpty())
        box.setDetailedText(info.detail);
    // The program's own names, whatever translations are installed.
    const std::pair<QMessageBox::StandardButton, const char *> names[] = {
        {QMessageBox::Yes, "Да"}, {QMessageBox::No, "Нет"}, {QMessageBox::Cancel, "Отмена"}, {QMessageBox::Ok, "ОК"}};
    // Only the buttons the box actually has are renamed.
    for (const auto &[button, name] : names)
        if (QAbstractButton *b = box.button(button))
            b->setText(QString::fromUtf8(name));
    // exec gives the standard button that closed the box.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace

QMessageBox::StandardButton MessageDlgDetail(const QString &text, const QString &detail, TMsgDlgType type,
                                             QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton, QWidget *parent) {
    // The caption comes from the type here, while MessageDlgCaption takes it from the caller.
    return showBox(TMessageInfo{type, captionOf(type), text, buttons, defaultButton, detail}, parent);
}

QMessageBox::StandardButton MessageDlgCaption(const QString &caption, const QString &text, TMsgDlgType type,
                                              QMessageBox::StandardButtons buttons,
                                              QMessageBox::StandardButton defaultButton, QWidget *parent) {
    return showBox(TMessageInfo{type, caption, text, buttons, defaultButton, QString()}, parent);
}

void ShowMessage(const QString &text, QWidget *parent) {
    MessageDlg(text, TMsgDlgType::mtInformation, QMessageBox::Ok, QMessageBox::Ok, parent);
}

bool Confirm(const QString &text, QWidget *parent) {
    // Any answer but Yes, including one from a hook, counts as refusal.
    return MessageDlg(text, TMsgDlgType::mtConfirmation, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, parent)
           == QMessageBox::Yes;
}

void ShowErrorText(const QString &text, QWidget *parent) {
    MessageDlg(text, TMsgDlgType::mtError, QMessageBox::Ok, QMessageBox::Ok, parent);
}

// Takes the text from the first source that works. An EDetailedError gives its own text and
// detail. Otherwise the describer is used, if it is set and returns true with some text. Otherwise
// the text is what() read as UTF-8, with detail cleared again because a describer may have filled
// it before failing.
void DescribeException(const std::exception &e, QString &text, QString &detail) {
    text.clear();
    detail.clear();
    if (const auto *detailed = dynamic_cast<const EDetailedError *>(&e)) {
        text = detailed->text();
        detail = detailed->detail();
        return;
    }
    if (describer() && describer()(e, text, detail) && !text.isEmpty())
        return;
    text = QString::fromUtf8(e.what());
    detail.clear();
}

void ShowException(const std::exception &e, QWidget *parent) {
    // An exception that the silent test accepts shows nothing.
    if (silentTest() && silentTest()(e))
        return;
    QString text;
    QString detail;
    DescribeException(e, text, detail);
    MessageDlgDetail(text, detail, TMsgDlgType::mtError, QMessageBox::Ok, QMessageBox::Ok, parent);
}

void setExceptionDescriber(TExceptionDescriber d) {
    describer() = std::move(d);
}

void setSilentExceptionTest(std::function<bool(const std::exception &)> isSilent) {
    silentTest() = std::move(isSilent);
}

TMessageHook setMessageHook(TMessageHook h) {
    // Returns the previous hook so a caller can put it back afterwards.
    TMessageHook previous = std::move(hook());
    hook() = std::move(h);
    return previous;
}

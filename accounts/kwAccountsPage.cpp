/*
 * Builds the accounts tab: a toolbar with the window's actions and a key button that shows a fresh
 * password, above the sorted account list. It also sets the captions and enable rules of the
 * student and staff account actions. Menu items created by itemFor mirror an action and run it.
 * AccountImages supplies the icon list that isUser's result indexes into.
 * InstallAccountPasswordPrompt sets, once, the dialog that asks for the bind password.
 */
#include "kwAccountsPage.h"

#include "actions.h"
#include "kwAccounts.h"
#include "netapi.h"
#include "tag.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A key drawn for the password button.
QIcon keyIcon() {
    // The icon is drawn in code: a ring for the key's bow, a diagonal shaft, and two short teeth.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x8a, 0x6d, 0x1d), 3));
    p.setBrush(QColor(0xe8, 0xc2, 0x4a));
    p.drawEllipse(QRectF(3, 3, 13, 13));
    p.drawLine(QPointF(14, 14), QPointF(28, 28));
    p.drawLine(QPointF(22, 22), QPointF(26, 18));
    p.drawLine(QPointF(26, 26), QPointF(29, 23));
    return QIcon(pm);
}

// A menu item that stands for an action: its caption and enabled state, and runs it.
QAction *itemFor(TAction *action, const QString &name, int tag, QMenu *menu) {
    auto *item = new QAction(action->text(), menu);
    item->setObjectName(name);
    // The item's tag is the catalogue id of the handout it stands for.
    SetTag(item, tag);
    item->setEnabled(action->isEnabled());
    // The item follows the action's caption and enabled state. Because `item` is the receiver, the
    // connection ends when the item is destroyed.
    QObject::connect(action, &QAction::changed, item, [action, item] {
        item->setText(action->text());
        item->setEnabled(action->isEnabled());
    });
    QObject::connect(item, &QAction::triggered, action, [action] { action->Execute(); });
    // Update runs just before the menu opens, so the action's OnUpdate rule sets the enabled state
    // shown in the menu.
    QObject::connect(menu, &QMenu::aboutToShow, action, [action] { action->Update(); });
    menu->addAction(item);
    return item;
}

} // namespace

TkwAccountsPage::TkwAccountsPage(const QList<QAction *> &actions, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TabAccounts"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ToolBar1->addActions(actions);
    PasswordButton = new QToolButton(ToolBar1);
    PasswordButton->setObjectName(QStringLiteral("PasswordButton"));
    PasswordButton->setIcon(keyIcon());
    PasswordButton->setAutoRaise(true);
    ToolBar1->addWidget(PasswordButton);
    // The password is only displayed, in a message box, and kept nowhere.
    connect(PasswordButton, &QToolButton::clicked, this, [this] { ShowGeneratedPassword(this); });
    ListBox1 = new TkwAccountListBox(this);
    layout->addWidget(ToolBar1);
    // The stretch factor of 1 gives the list all the height the toolbar does not use.
    layout->addWidget(ListBox1, 1);
}

void SetupStudentAccountActions(TAction *aGetAccounts, TAction *aNewAccount, TAction *aGenName,
                                std::function<QString()> userName, std::function<QString()> recordBook) {
    aGetAccounts->setText(QStringLiteral("Получить список"));
    aGetAccounts->setToolTip(QStringLiteral("Получить учетные запис"));
    aNewAccount->setText(QStringLiteral("Новая запись"));
    aNewAccount->setToolTip(QStringLiteral("Новая учетная запись"));
    aNewAccount->SetTag(43);
    // The action stays disabled while the user name is empty. The Update calls at 649 apply this
    // rule at once, before any menu opens.
    aNewAccount->OnUpdate = [userName](TAction *a) { a->setEnabled(!userName().isEmpty()); };
    aGenName->setText(QStringLiteral("Генерировать"));
    aGenName->OnUpdate = [recordBook](TAction *a) { a->setEnabled(!recordBook().isEmpty()); };
    aNewAccount->Update();
    aGenName->Update();
}

void SetupStaffAccountActions(TAction *aListAccounts, TAction *aNewAccount, std::function<QString()> login) {
    aListAccounts->setText(QStringLiteral("Учетные записи"));
    aListAccounts->setToolTip(QStringLiteral("Получить список|Получить список учетных записей пользователей"));
    aNewAccount->setText(QStringLiteral("Создать"));
    aNewAccount->SetTag(42);
    aNewAccount->OnUpdate = [login](TAction *a) { a->setEnabled(!login().isEmpty()); };
    aNewAccount->Update();
}

QMenu *CreateUserNamePopup(TAction *aGenName, TAction *aNewAccount, QWidget *parent) {
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("PopupMenu1"));
    menu->addAction(aGenName);
    // aGenName is added directly rather than through itemFor, so its enabled state is refreshed
    // here when the menu is about to show.
    QObject::connect(menu, &QMenu::aboutToShow, aGenName, [aGenName] { aGenName->Update(); });
    itemFor(aNewAccount, QStringLiteral("aNewAccount1"), kwAccounts::handoutStudent, menu);
    return menu;
}

QAction *AddStaffAccountItem(QMenu *menu, TAction *aNewAccount) {
    return itemFor(aNewAccount, QStringLiteral("miNewAccount"), kwAccounts::handoutStaff, menu);
}

QList<QIcon> AccountImages() {
    // The icons are drawn once, on the first call, and every later call returns the same list.
    static const QList<QIcon> images = [] {
        QPixmap pm(16, 16);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0x1f, 0x4e, 0x8c), 1.2));
        p.setBrush(QColor(0x5b, 0x9b, 0xe0));
        p.drawEllipse(QRectF(4.5, 1.5, 7, 7));
        QPainterPath body;
        body.moveTo(1.5, 15.5);
        body.cubicTo(1.5, 9.5, 14.5, 9.5, 14.5, 15.5);
        body.closeSubpath();
        p.drawPath(body);
        p.end();
        QList<QIcon> list;
        // Eight empty icons fill indexes 0 to 7, so the person icon lands at index accountImage
        // (8). isUser's result can then be used as an index directly.
        for (int i = 0; i < kwAccounts::accountImage; ++i)
            list << QIcon();
        list << QIcon(pm);
        return list;
    }();
    return images;
}

void InstallAccountPasswordPrompt() {
    // An existing prompt is kept, so the repeated calls made through accountServer never replace
    // it.
    if (NetApiPasswordPrompt())
        return;
    SetNetApiPasswordPrompt([](const QString &bindDn) -> std::optional<QString> {
        // The dialog is parented to the window that is active at the moment the prompt runs.
        QInputDialog dialog(QApplication::activeWindow());
        dialog.setObjectName(QStringLiteral("dlgAccountPassword"));
        dialog.setWindowTitle(QStringLiteral("Сервер учетных записей"));
        dialog.setLabelText(QStringLiteral("Пароль для %1:").arg(bindDn));
        dialog.setTextEchoMode(QLineEdit::Password);
        dialog.setInputMode(QInputDialog::TextInput);
        // Cancelling gives no password at all, which is different from an empty one.
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        QString password = dialog.textValue();
        // The dialog's own copy of the text is cleared before the dialog is destroyed.
        dialog.setTextValue(QString());
        return password;
    });
}

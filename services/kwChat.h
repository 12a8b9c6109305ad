#pragma once
// The chat window "Оповещения": a stay-on-top window with the message box, the addressee box
// and the grid of messages, whose rows show each message whole; the reader's size is kept. Made and owned by TkwFIBChat; frees itself when
// closed.
#include <QPoint>
#include <QVariantList>
#include <QWidget>

class QLineEdit;
class TDataSource;
class TDBGridEh;
class TDBLookupComboboxEh;
class TkwFIBChat;
class TpFIBDataSet;

class TfrmChat : public QWidget {
    Q_OBJECT
public:
    explicit TfrmChat(TkwFIBChat *chat);
    ~TfrmChat() override;

    QWidget *Panel1;
    QLineEdit *Edit1;
    TDBLookupComboboxEh *DBLookupComboBox1;
    TDBGridEh *DBGridEh1;
    TpFIBDataSet *fdsChat;
    TpFIBDataSet *fdsConnectedUser;
    TDataSource *dsChat;
    TDataSource *dsConnectedUser;

    // Handlers.
    void FormShow();
    void DBLookupComboBox1Click();
    void Edit1KeyDown(int key);
    void DBGridEh1CellClick(int row);

    // The values of the newest message shown (empty when there is none).
    QVariantList NewestMessage() const;
    // Where the window goes when shown: the top right of the screen.
    QPoint PlacementOnScreen() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sendMessage();
    TkwFIBChat *m_chat;
};

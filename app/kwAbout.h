#pragma once
#include <QDialog>
#include <QLabel>
#include <QPushButton>

class QSoundEffect;

// The About box: product, version, the program file's MD5 digest, company links.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);
    ~TAboutBox() override;

    QLabel *imgLogo;
    QLabel *Image1;
    QLabel *lblProductName;
    QLabel *Version;
    QLabel *MD5Label;
    QLabel *lCompanyName;
    QLabel *lCompanySite;
    QLabel *lCompanyMail;
    QLabel *Copyright;
    QPushButton *OKButton;

    // MD5 of a file as lower-case hexadecimal text; empty when it cannot be read.
    static QString fileMd5(const QString &path);

    // The sound played while the box is open: the program file's path with ".wav".
    static QString soundFile();
    bool isPlayingSound() const;

    // What a click on each link opens (also used by the click handlers).
    QString productPageUrl() const;
    QString companySiteUrl() const;
    QString companyMailUrl() const;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void stopSound();
    QSoundEffect *m_sound = nullptr;
};

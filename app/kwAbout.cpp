#include "kwAbout.h"

#include "shell.h"
#include "versionrecord.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QSoundEffect>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// Only looks like a link (underlined, blue, pointing hand); a click does something only after
// TAboutBox registers the label with its event filter.
QLabel *linkLabel(QWidget *parent, const char *name, bool bold = false) {
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    QFont f = l->font();
    f.setUnderline(true);
    f.setBold(bold);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: blue"));
    l->setCursor(Qt::PointingHandCursor);
    return l;
}
} // namespace

TAboutBox::TAboutBox(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("О программе"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_AlwaysShowToolTips);

    const VersionRecord &v = programVersion();

    imgLogo = new QLabel(this);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setFixedSize(32, 32);
    imgLogo->setPixmap(QApplication::windowIcon().pixmap(32, 32));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    // Every pixel with exactly the corner's ARGB value becomes fully transparent: with a white
    // corner, all white pixels go, including white ones inside the picture. ARGB32 gives one QRgb
    // per pixel with an alpha that can be set.
    QImage picture(QStringLiteral(":/ABOUT"));
    if (!picture.isNull()) {
        // The corner pixel's colour is transparent.
        QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
        const QRgb key = argb.pixel(0, 0);
        for (int y = 0; y < argb.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(argb.scanLine(y));
            for (int x = 0; x < argb.width(); ++x)
                if (line[x] == key)
                    line[x] = qRgba(0, 0, 0, 0);
        }
        Image1->setPixmap(QPixmap::fromImage(argb));
    }

    lblProductName = linkLabel(this, "lblProductName", true);
    lblProductName->setText(v.productName);
    // The page's URL lives only in this tooltip; productPageUrl reads it back, so a changed
    // tooltip changes what a click opens.
    lblProductName->setToolTip(v.productPage);

    Version = new QLabel(this);
    Version->setObjectName(QStringLiteral("Version"));
    // Major 2, minor 1, release 0, build 345 give "Версия 2.1.0 (сборка 345)".
    Version->setText(QString::asprintf("Версия %d.%d.%d (сборка %d)", v.major, v.minor, v.release, v.build));

    MD5Label = linkLabel(this, "MD5Label");
    MD5Label->setToolTip(QStringLiteral("Контрольная сумма исполяемого файла по алгоритму MD5. Щелкните мышью \r\n"
                                        "для копирования \r\nв буфер обмена."));
    // Reads the whole program file while the dialog is being built; the label stays empty when the
    // file cannot be opened.
    MD5Label->setText(fileMd5(QCoreApplication::applicationFilePath()));
    // The text cannot be selected; copying goes through the click in eventFilter instead.
    MD5Label->setTextInteractionFlags(Qt::NoTextInteraction);

    lCompanyName = new QLabel(v.companyName, this);
    lCompanyName->setObjectName(QStringLiteral("lCompanyName"));
    QFont bold = lCompanyName->font();
    bold.setBold(true);
    lCompanyName->setFont(bold);
    lCompanySite = linkLabel(this, "lCompanySite");
    lCompanySite->setText(v.companySite);
    lCompanySite->setToolTip(QStringLiteral("Щелкните чтобы перейти на сайт"));
    lCompanyMail = linkLabel(this, "lCompanyMail");
    lCompanyMail->setText(v.companyMail);
    lCompanyMail->setToolTip(QStringLiteral("Щелкните чтобы написать письмо"));
    Copyright = linkLabel(this, "Copyright");
    Copyright->setText(v.legalCopyright);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    auto *top = new QHBoxLayout;
    top->addWidget(imgLogo, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->addWidget(lblProductName);
    titles->addWidget(Version);
    titles->addWidget(MD5Label);
    top->addLayout(titles, 1);
    auto *company = new QHBoxLayout;
    company->addWidget(lCompanyName);
    company->addWidget(lCompanySite);
    company->addWidget(lCompanyMail);
    company->addStretch();
    auto *panel = new QVBoxLayout(this);
    panel->addLayout(top);
    panel->addWidget(Image1, 0, Qt::AlignCenter);
    panel->addLayout(company);
    panel->addWidget(Copyright);
    panel->addWidget(OKButton, 0, Qt::AlignCenter);

    // Every label that eventFilter reacts to must be in this list, or its clicks are never seen.
    for (QLabel *l : {lblProductName, lCompanySite, lCompanyMail, Copyright, MD5Label})
        l->installEventFilter(this);

    const QString wav = soundFile();
    // Without the file no sound object exists, and isPlayingSound and stopSound do nothing.
    if (QFileInfo::exists(wav)) {
        m_sound = new QSoundEffect(this);
        m_sound->setSource(QUrl::fromLocalFile(wav));
        m_sound->setLoopCount(QSoundEffect::Infinite);
        m_sound->play();
    }
}

// Covers a box destroyed without a close event.
TAboutBox::~TAboutBox() { stopSound(); }

QString TAboutBox::fileMd5(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(&f);
    return QString::fromLatin1(hash.result().toHex());
}

QString TAboutBox::soundFile() {
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    // "/opt/app/kalmora" gives "/opt/app/kalmora.wav".
    return exe.absolutePath() + u'/' + exe.completeBaseName() + QStringLiteral(".wav");
}

bool TAboutBox::isPlayingSound() const { return m_sound && m_sound->isPlaying(); }

QString TAboutBox::productPageUrl() const { return lblProductName->toolTip(); }
QString TAboutBox::companySiteUrl() const { return lCompanySite->text(); }
QString TAboutBox::companyMailUrl() const { return QStringLiteral("mailto:") + lCompanyMail->text(); }

void TAboutBox::stopSound() {
    if (m_sound)
        m_sound->stop();
}

void TAboutBox::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Opacity starts at zero before the animation, so the window never flashes at full opacity;
    // the animation, owned by the dialog, deletes itself when it ends.
    setWindowOpacity(0.0);
    auto *fade = new QPropertyAnimation(this, "windowOpacity", this);
    fade->setDuration(500);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void TAboutBox::closeEvent(QCloseEvent *event) {
    stopSound();
    QDialog::closeEvent(event);
}

bool TAboutBox::eventFilter(QObject *watched, QEvent *event) {
    // Only a left-button release on one of the registered labels acts.
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == MD5Label)
            QGuiApplication::clipboard()->setText(MD5Label->text());
        else if (watched == lblProductName)
            ShellOpen(productPageUrl());
        else if (watched == lCompanySite || watched == Copyright)
            ShellOpen(companySiteUrl());
        else if (watched == lCompanyMail)
            ShellOpen(companyMailUrl());
        // False lets the label still receive the release itself.
        return false;
    }
    return QDialog::eventFilter(watched, event);
}

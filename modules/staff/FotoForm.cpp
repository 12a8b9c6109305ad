/*
 * Shows one picture in a modal, stay-on-top tool window. TfrmFotoImage keeps a QImage and paints
 * it scaled to its own size with its proportions kept, and TfrmFoto puts one such control in a
 * layout without margins. SetPicture hands the image to the control, sizes the window to the
 * picture, shrunk to fit the screen's working area, and centres it on the active window or the
 * parent's window. ViewPhoto checks the data set, decodes the field through kw::PhotoImage and
 * passes the picture to ShowPicture, which creates, fills and runs a window that deletes itself on
 * close.
 */
#include "FotoForm.h"

#include "TFIBField.h"
#include "TpFIBDataSet.h"
#include "kwPhoto.h"
#include "messages.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

TfrmFotoImage::TfrmFotoImage(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Image1"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TfrmFotoImage::SetPicture(const QImage &image) {
    m_image = image;
    update();
}

QRect TfrmFotoImage::PictureRect() const {
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return {};
    // KeepAspectRatio gives the largest size that fits: an 800×600 image in a 400×400 control is
    // drawn at 400×300 from the top-left corner, leaving a strip below it empty.
    const QSize s = m_image.size().scaled(size(), Qt::KeepAspectRatio);
    return QRect(QPoint(0, 0), s);
}

void TfrmFotoImage::paintEvent(QPaintEvent *) {
    if (m_image.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(PictureRect(), m_image);
}

TfrmFoto::TfrmFoto(QWidget *parent) : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmFoto"));
    setWindowTitle(QStringLiteral("Фото"));
    setAttribute(Qt::WA_DeleteOnClose);
    setSizeGripEnabled(true);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    Image1 = new TfrmFotoImage(this);
    lay->addWidget(Image1);
}

void TfrmFoto::SetPicture(const QImage &image) {
    Image1->SetPicture(image);
    if (image.isNull())
        return;
    QSize size = image.size();
    // A picture larger than the screen: the window takes the working area, proportions kept.
    const QWidget *host = parentWidget() ? parentWidget()->window() : nullptr;
    QScreen *screen = host && host->screen() ? host->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        // Keeps 40 pixels of width and 80 of height free. A 3000×2000 picture in a 1920×1040
        // working area gets room 1880×960 and shrinks to 1440×960. On a screen smaller than the
        // margins the room is invalid, and the picture keeps its size.
        const QSize room = screen->availableGeometry().size() - QSize(40, 80);
        if (room.isValid() && (size.width() > room.width() || size.height() > room.height()))
            size.scale(room, Qt::KeepAspectRatio);
    }
    resize(size);
    // Centred on the main window.
    const QWidget *main = QApplication::activeWindow() && QApplication::activeWindow() != this
                              ? QApplication::activeWindow()->window()
                              : host;
    if (main) {
        QRect r(QPoint(0, 0), size);
        r.moveCenter(main->frameGeometry().center());
        move(r.topLeft());
    }
}

void TfrmFoto::ShowPicture(const QImage &image, const QString &caption, QWidget *parent) {
    auto *w = new TfrmFoto(parent);
    w->SetPicture(image);
    w->setWindowTitle(caption);
    // exec blocks until the window closes, and WA_DeleteOnClose then deletes it, so w is not used
    // after this call.
    w->exec();
}

bool TfrmFoto::ViewPhoto(const TpFIBDataSet *ds, const QString &field, const QString &caption, QWidget *parent) {
    // Each of these cases returns false without a message; only a stored value that does not
    // decode as a picture is reported.
    if (!ds || !ds->active() || ds->recordCount() == 0 || ds->fieldByName(field).isNull())
        return false;
    const QImage image = kw::PhotoImage(ds, field);
    if (image.isNull()) {
        MessageDlg(QStringLiteral("Сохраненная фотография не читается как изображение."), TMsgDlgType::mtWarning,
                   QMessageBox::Ok, QMessageBox::Ok, parent);
        return false;
    }
    ShowPicture(image, caption, parent);
    return true;
}

/*
 * Builds the splash window from the ABOUT picture, or a plain 320×200 dark-blue picture when the
 * resource cannot be loaded, and cuts the window to the picture's shape with shapeOf.
 */
#include "kwSplash.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

TfrmSplash::TfrmSplash(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      Image1(new QLabel(this)) {
    setObjectName(QStringLiteral("frmSplash"));
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setScaledContents(false);
    QImage picture(QStringLiteral(":/ABOUT"));
    if (picture.isNull()) {
        // A single-colour picture equals its corner everywhere, so shapeOf finds no runs and the
        // mask is the whole rectangle.
        picture = QImage(320, 200, QImage::Format_RGB32);
        picture.fill(QColor(0x1F, 0x4E, 0x79));
    }
    Image1->setPixmap(QPixmap::fromImage(picture));
    Image1->resize(picture.size());
    resize(picture.size());
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + area.width() / 2 - width() / 2, area.y() + area.height() / 2 - height());
    }
    setMask(shapeOf(picture));
}

QRegion TfrmSplash::shapeOf(const QImage &source) {
    if (source.isNull())
        return {};
    // RGB32 makes every alpha opaque, so pixels compare by colour alone.
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const QRgb background = image.pixel(0, 0);
    QRegion region;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        int x = 0;
        while (x < image.width()) {
            while (x < image.width() && line[x] == background)
                ++x;
            const int start = x;
            while (x < image.width() && line[x] != background)
                ++x;
            if (x > start)
                region += QRect(start, y, x - start, 1);
        }
    }
    if (region.isEmpty())
        region = QRegion(image.rect());
    return region;
}

#pragma once
#include <QImage>
#include <QLabel>
#include <QRegion>
#include <QWidget>

// The borderless start-up window showing the "ABOUT" picture in the picture's own shape.
class TfrmSplash : public QWidget {
    Q_OBJECT
public:
    explicit TfrmSplash(QWidget *parent = nullptr);

    QLabel *Image1;

    // The region made of the picture's pixels that differ from its corner pixel (0, 0):
    // one one-pixel-high rectangle per horizontal run; the whole picture when there is none.
    static QRegion shapeOf(const QImage &image);
};

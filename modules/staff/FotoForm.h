#pragma once
// TfrmFoto ("Фото"): the photo window of the student and personnel windows. A stay-on-top tool
// window with a sizeable frame, centred on the main window, holding one image control that fills
// it and shows the picture stretched with its proportions kept; closing it destroys it.
//
//   TfrmFoto::ViewPhoto(fdsStudent, "PHOTO", "Иванов Иван Иванович", this);   // modal
#include <QDialog>
#include <QImage>

class TpFIBDataSet;

// The image control: paints its picture stretched to its size, proportions kept, from the
// top-left corner.
class TfrmFotoImage : public QWidget {
    Q_OBJECT
public:
    explicit TfrmFotoImage(QWidget *parent = nullptr);
    void SetPicture(const QImage &image);
    const QImage &Picture() const { return m_image; }
    // Where the picture is drawn in the control.
    QRect PictureRect() const;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QImage m_image;
};

class TfrmFoto : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFoto(QWidget *parent = nullptr);

    TfrmFotoImage *Image1;

    // Gives the window its picture; its client size becomes the picture's (within the screen's
    // working area, proportions kept).
    void SetPicture(const QImage &image);

    // Shows a picture in a new photo window, modally, with the caption; the window is destroyed
    // when it closes.
    static void ShowPicture(const QImage &image, const QString &caption, QWidget *parent = nullptr);
    // "Посмотреть фотографию": the picture of the field in the current record, with the caption.
    // With no picture nothing happens; a stored file that is not a picture is reported. Returns
    // whether the window was shown.
    static bool ViewPhoto(const TpFIBDataSet *ds, const QString &field, const QString &caption, QWidget *parent = nullptr);
};

#pragma once
// The QR code report object. The code is made by libqrencode (ISO/IEC 18004) from the text,
// the margin and the pixel size, and drawn at ScalePercent; it is made anew at every drawing.
#include "frxclass.h"

// Parameters of the code; all three are always stored with the template.
class TQRcodeParams : public TfrxPersistent {
    Q_OBJECT
    Q_CLASSINFO("frxAlwaysStored", "true")
    Q_PROPERTY(int Margin READ margin WRITE setMargin)
    Q_PROPERTY(int PixelSize READ pixelSize WRITE setPixelSize)
    Q_PROPERTY(int ScalePercent READ scalePercent WRITE setScalePercent)
public:
    Q_INVOKABLE explicit TQRcodeParams(QObject *parent = nullptr) : TfrxPersistent(parent) {}
    int margin() const { return m_margin; }
    void setMargin(int v) { m_margin = v; emit changed(); }
    int pixelSize() const { return m_pixelSize; }
    void setPixelSize(int v) { m_pixelSize = v; emit changed(); }
    int scalePercent() const { return m_scale; }
    void setScalePercent(int v) { m_scale = v; emit changed(); }

private:
    int m_margin = 4;
    int m_pixelSize = 3;
    int m_scale = 100;
};

class TfrxQRcode : public TfrxView {
    Q_OBJECT
    Q_PROPERTY(QString Text READ text WRITE setText)
    Q_PROPERTY(TQRcodeParams *CodeParams READ codeParams WRITE setCodeParams)
public:
    static const QString defaultText;
    Q_INVOKABLE explicit TfrxQRcode(QObject *parent = nullptr);
    ~TfrxQRcode() override;
    QString description() const override { return QStringLiteral("QR code"); }
    QString text() const { return m_text; }
    void setText(const QString &v) { m_text = v; }
    TQRcodeParams *codeParams() const { return m_params; }
    // Copies the three values into the object's own parameters.
    void setCodeParams(TQRcodeParams *params);

    void getData(TfrxEngine &engine) override;
    void draw(TfrxEngine &engine, TfrxBandOutput &out) override;
    // Makes the picture of the current text and sets Width and Height from it at ScalePercent
    // (the designer's drawing uses this too).
    QImage makePicture();

private:
    QString m_text;
    TQRcodeParams *m_params;
};

// The generator: a QR symbol of the text (UTF-8) with a margin of that many modules, each
// module pixelSize pixels square, black on white. Empty when the text cannot be encoded.
QImage GetQRBitmap(const QString &text, int margin, int pixelSize);

// The script side: declares the class to every script engine (ancestor "TfrxView").
void frxRegisterQRcodeScriptModule();

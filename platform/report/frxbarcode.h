#pragma once
// Barcodes: Code 128 (code sets B and C chosen by the text) and EAN-13 (check digit added to
// twelve digits, checked on thirteen).
#include "frxclass.h"

class TfrxBarcodeView : public TfrxView {
    Q_OBJECT
    Q_PROPERTY(BarType BarType READ barType WRITE setBarType)
    Q_PROPERTY(QString Text READ text WRITE setText)
    Q_PROPERTY(QString Expression READ expression WRITE setExpression)
    Q_PROPERTY(bool ShowText READ showText WRITE setShowText)
    Q_PROPERTY(double Zoom READ zoom WRITE setZoom)
    Q_PROPERTY(bool AutoSize READ autoSize WRITE setAutoSize)
    Q_PROPERTY(TfrxFont *Font READ font)
public:
    enum BarType { bcCode128, bcEAN13 };
    Q_ENUM(BarType)
    Q_INVOKABLE explicit TfrxBarcodeView(QObject *parent = nullptr);
    QString description() const override { return QStringLiteral("Barcode"); }
    BarType barType() const { return m_type; }
    void setBarType(BarType v) { m_type = v; }
    QString text() const { return m_text; }
    void setText(const QString &v) { m_text = v; }
    // When set, the code is this expression's value (else Text, or the data field).
    QString expression() const { return m_expression; }
    void setExpression(const QString &v) { m_expression = v; }
    bool showText() const { return m_showText; }
    void setShowText(bool v) { m_showText = v; }
    // Width of the narrowest bar in report units.
    double zoom() const { return m_zoom; }
    void setZoom(double v) { m_zoom = v; }
    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool v) { m_autoSize = v; }
    TfrxFont *font() const { return m_font; }

    void getData(TfrxEngine &engine) override;
    void draw(TfrxEngine &engine, TfrxBandOutput &out) override;
    QString printedText;

private:
    BarType m_type = bcCode128;
    QString m_text = QStringLiteral("12345678");
    QString m_expression;
    bool m_showText = true;
    double m_zoom = 1.5;
    bool m_autoSize = true;
    TfrxFont *m_font;
};

// The modules of a code, '1' for a bar and '0' for a space, quiet zones not included; the text
// printed under it through humanText. Throws EfrxError on a text the symbology cannot encode.
QString frxCode128Modules(const QString &text);
QString frxEAN13Modules(const QString &text, QString *humanText = nullptr);

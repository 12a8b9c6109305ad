/*
 * Draws a QR code report object. The text, taken from a data field when the object is bound, is
 * encoded by libqrencode into a black-on-white image, and the image's pixel size sets the object's
 * width and height at the scale percent. The image is rebuilt at construction and at each draw,
 * and the class is declared to the script engines once.
 */
#include "kwQRcode.h"

#include "frxdata.h"
#include "frxengine.h"
#include "frxscript.h"

#include <qrencode.h>

const QString TfrxQRcode::defaultText = QStringLiteral("https://kalmora.example.org/");

// Version 0 lets libqrencode pick the smallest symbol for the data at error-correction level M,
// and bit 0 of each module byte marks a dark module. A 21-module symbol with margin 4 and pixel
// size 3 gives (21 + 8) * 3 = 87 pixels square.
QImage GetQRBitmap(const QString &text, int margin, int pixelSize) {
    const QByteArray utf8 = text.toUtf8();
    margin = qMax(0, margin);
    pixelSize = qMax(1, pixelSize);
    QRcode *code = QRcode_encodeData(utf8.size(), reinterpret_cast<const unsigned char *>(utf8.constData()), 0, QR_ECLEVEL_M);
    if (!code)
        return {};
    const int modules = code->width + 2 * margin;
    QImage img(modules * pixelSize, modules * pixelSize, QImage::Format_RGB32);
    img.fill(Qt::white);
    const QRgb black = qRgb(0, 0, 0);
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            if (code->data[y * code->width + x] & 1)
                for (int dy = 0; dy < pixelSize; ++dy) {
                    QRgb *line = reinterpret_cast<QRgb *>(img.scanLine((y + margin) * pixelSize + dy));
                    for (int dx = 0; dx < pixelSize; ++dx)
                        line[(x + margin) * pixelSize + dx] = black;
                }
    QRcode_free(code);
    return img;
}

TfrxQRcode::TfrxQRcode(QObject *parent) : TfrxView(parent), m_text(defaultText), m_params(new TQRcodeParams(this)) {
    makePicture();
}

TfrxQRcode::~TfrxQRcode() = default;

void TfrxQRcode::setCodeParams(TQRcodeParams *params) {
    if (params && params != m_params)
        m_params->assign(params);
}

void TfrxQRcode::getData(TfrxEngine &engine) {
    TfrxView::getData(engine);
    if (isDataBound()) {
        const QVariant v = engine.fieldValue(dataSetName(), dataField());
        m_text = frxValueToText(v);
    }
}

QImage TfrxQRcode::makePicture() {
    QImage picture = GetQRBitmap(m_text, m_params->margin(), m_params->pixelSize());
    // At scale 50 that 87-pixel image makes the object 43.5 units wide; a failed encoding gives an
    // empty image and a size of zero.
    setWidth(picture.width() * double(m_params->scalePercent()) / 100.0);
    setHeight(picture.height() * double(m_params->scalePercent()) / 100.0);
    return picture;
}

void TfrxQRcode::draw(TfrxEngine &engine, TfrxBandOutput &out) {
    const QImage picture = makePicture();
    TfrxPrimitive p;
    p.kind = TfrxPrimitive::Image;
    p.rect = QRectF(engine.pageLeft() + left(), top(), width(), height());
    p.imageRect = p.rect;
    p.image = picture;
    p.fill = color();
    p.frameSides = frame()->sides();
    p.frameWidth = frame()->width();
    p.frameColor = frame()->color();
    p.objectName = name();
    p.value = m_text;
    out.items.append(p);
}

namespace {
class TQRcodeRTTI : public TfsRTTIModule {
public:
    explicit TQRcodeRTTI(TfsScript *script) : TfsRTTIModule(script) {
        script->AddClass(QStringLiteral("TfrxQRcode"), QStringLiteral("TfrxView"));
    }
};
}   // namespace

void frxRegisterQRcodeScriptModule() {
    // The static makes the registration run once, however often this is called.
    static const int id = TfsRTTIModules::add<TQRcodeRTTI>();
    Q_UNUSED(id);
}

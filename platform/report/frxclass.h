#pragma once
// The report template model: the report, its pages, bands and objects. Every property that the
// engine uses is a Q_PROPERTY, so that the template reader and writer and the designer reach all
// of them through the meta-object system; sub-objects (font, frame, display format, QR code
// parameters) are owned QObjects exposed as pointer properties and stored as "Owner.Property".
//
// Coordinates are report units: pixels at 96 per inch (one millimetre is 96 / 25.4 units).
// Paper sizes and margins are in millimetres.
#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <stdexcept>

class TfrxReport;
class TfrxPage;
class TfrxReportPage;
class TfrxBand;
class TfrxView;
class TfrxDataSet;
class TfrxEngine;
struct TfrxBandOutput;

constexpr double frxUnitsPerMM = 96.0 / 25.4;
// Fonts are made this many times larger than their size in report units (see TfrxFont::qfont).
constexpr double frxFontScale = 16.0;

// The error of the report engine (template, expression, script, data and export errors).
class EfrxError : public std::runtime_error {
public:
    explicit EfrxError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// A run that would have put a template's sample value into a document: the variables the
// program did not supply, in the order the run reached them.
class EfrxSampleValues : public EfrxError {
public:
    EfrxSampleValues(const QString &message, const QStringList &variables) : EfrxError(message), m_variables(variables) {}
    QStringList variables() const { return m_variables; }

private:
    QStringList m_variables;
};

// The variable names as a message lists them: «a», «b».
QString frxVariableList(const QStringList &names);

// Base of every owned sub-object (font, frame, display format, parameters).
class TfrxPersistent : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void assign(const TfrxPersistent *source);
signals:
    void changed();
};

class TfrxFont : public TfrxPersistent {
    Q_OBJECT
    Q_PROPERTY(QString Name READ name WRITE setName)
    Q_PROPERTY(double Size READ size WRITE setSize)
    Q_PROPERTY(bool Bold READ bold WRITE setBold)
    Q_PROPERTY(bool Italic READ italic WRITE setItalic)
    Q_PROPERTY(bool Underline READ underline WRITE setUnderline)
    Q_PROPERTY(QColor Color READ color WRITE setColor)
public:
    Q_INVOKABLE explicit TfrxFont(QObject *parent = nullptr);
    QString name() const { return m_name; }
    void setName(const QString &v) { m_name = v; m_qfontValid = false; emit changed(); }
    double size() const { return m_size; }
    void setSize(double v) { m_size = v; m_qfontValid = false; emit changed(); }
    bool bold() const { return m_bold; }
    void setBold(bool v) { m_bold = v; m_qfontValid = false; emit changed(); }
    bool italic() const { return m_italic; }
    void setItalic(bool v) { m_italic = v; m_qfontValid = false; emit changed(); }
    bool underline() const { return m_underline; }
    void setUnderline(bool v) { m_underline = v; m_qfontValid = false; emit changed(); }
    QColor color() const { return m_color; }
    void setColor(const QColor &v) { m_color = v; emit changed(); }
    // The font to draw with: the family mapped to an installed font with Cyrillic letters,
    // its pixel size frxFontScale times the size in report units (pixels at 96 per inch).
    QFont qfont() const;

private:
    QString m_name = QStringLiteral("Arial");
    double m_size = 10;
    bool m_bold = false, m_italic = false, m_underline = false;
    QColor m_color = Qt::black;
    // Made once and shared by its copies, so that measuring finds it by identity.
    mutable QFont m_qfont;
    mutable bool m_qfontValid = false;
};

class TfrxFrame : public TfrxPersistent {
    Q_OBJECT
    Q_PROPERTY(bool Left READ left WRITE setLeft)
    Q_PROPERTY(bool Top READ top WRITE setTop)
    Q_PROPERTY(bool Right READ right WRITE setRight)
    Q_PROPERTY(bool Bottom READ bottom WRITE setBottom)
    Q_PROPERTY(double Width READ width WRITE setWidth)
    Q_PROPERTY(QColor Color READ color WRITE setColor)
public:
    Q_INVOKABLE explicit TfrxFrame(QObject *parent = nullptr) : TfrxPersistent(parent) {}
    bool left() const { return m_left; }
    void setLeft(bool v) { m_left = v; }
    bool top() const { return m_top; }
    void setTop(bool v) { m_top = v; }
    bool right() const { return m_right; }
    void setRight(bool v) { m_right = v; }
    bool bottom() const { return m_bottom; }
    void setBottom(bool v) { m_bottom = v; }
    double width() const { return m_width; }
    void setWidth(double v) { m_width = v; }
    QColor color() const { return m_color; }
    void setColor(const QColor &v) { m_color = v; }
    void setAll(bool on) { m_left = m_top = m_right = m_bottom = on; }
    int sides() const { return (m_left ? 1 : 0) | (m_top ? 2 : 0) | (m_right ? 4 : 0) | (m_bottom ? 8 : 0); }

private:
    bool m_left = false, m_top = false, m_right = false, m_bottom = false;
    double m_width = 1;
    QColor m_color = Qt::black;
};

class TfrxDisplayFormat : public TfrxPersistent {
    Q_OBJECT
    Q_PROPERTY(Kind Kind READ kind WRITE setKind)
    Q_PROPERTY(QString FormatStr READ formatStr WRITE setFormatStr)
    Q_PROPERTY(QString DecimalSeparator READ decimalSeparator WRITE setDecimalSeparator)
    Q_PROPERTY(QString ThousandSeparator READ thousandSeparator WRITE setThousandSeparator)
public:
    enum Kind { fkText, fkNumeric, fkDateTime, fkBoolean };
    Q_ENUM(Kind)
    Q_INVOKABLE explicit TfrxDisplayFormat(QObject *parent = nullptr) : TfrxPersistent(parent) {}
    Kind kind() const { return m_kind; }
    void setKind(Kind v) { m_kind = v; }
    QString formatStr() const { return m_format; }
    void setFormatStr(const QString &v) { m_format = v; }
    QString decimalSeparator() const { return m_decimal; }
    void setDecimalSeparator(const QString &v) { m_decimal = v; }
    QString thousandSeparator() const { return m_thousand; }
    void setThousandSeparator(const QString &v) { m_thousand = v; }
    // The value written with this format (text kind: the default text of the value).
    QString format(const QVariant &value) const;

private:
    Kind m_kind = fkText;
    QString m_format;
    QString m_decimal = QStringLiteral(",");
    QString m_thousand = QStringLiteral(" ");
};

// Base of every template element that has a name and a place in the tree.
class TfrxComponent : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Name READ name WRITE setName)
    Q_PROPERTY(double Left READ left WRITE setLeft)
    Q_PROPERTY(double Top READ top WRITE setTop)
    Q_PROPERTY(double Width READ width WRITE setWidth)
    Q_PROPERTY(double Height READ height WRITE setHeight)
    Q_PROPERTY(bool Visible READ visible WRITE setVisible)
    Q_PROPERTY(int Tag READ tag WRITE setTag)
public:
    Q_INVOKABLE explicit TfrxComponent(QObject *parent = nullptr);
    QString name() const { return objectName(); }
    void setName(const QString &v) { setObjectName(v); }
    double left() const { return m_left; }
    void setLeft(double v) { m_left = v; }
    double top() const { return m_top; }
    void setTop(double v) { m_top = v; }
    double width() const { return m_width; }
    void setWidth(double v) { m_width = v; }
    double height() const { return m_height; }
    void setHeight(double v) { m_height = v; }
    bool visible() const { return m_visible; }
    void setVisible(bool v) { m_visible = v; }
    int tag() const { return m_tag; }
    void setTag(int v) { m_tag = v; }

    // The designer's description of the object ("QR code", "Text", ...).
    virtual QString description() const;
    TfrxReport *report() const;
    // The child components in their order.
    QList<TfrxComponent *> components() const;
    // Whether an object of the class may be put into this one (reading and designing).
    virtual bool acceptsChild(const QMetaObject *meta) const;
    // Every component below this one, depth first.
    QList<TfrxComponent *> allComponents() const;
    TfrxComponent *findComponent(const QString &name) const;

    // Elements of the template that this program version did not know, kept as they were
    // read so that saving writes them back.
    QStringList unknownElements;

private:
    double m_left = 0, m_top = 0, m_width = 0, m_height = 0;
    bool m_visible = true;
    int m_tag = 0;
};

// Kinds of object the designer offers (the object collection), and every class the template
// reader can make. A class must have a Q_INVOKABLE constructor taking the parent QObject*.
struct TfrxObjectItem {
    const QMetaObject *meta = nullptr;
    int imageIndex = -1;
    QString hint;
    QString category;
};

class TfrxClasses {
public:
    static void registerClass(const QMetaObject *meta);
    static const QMetaObject *find(const QString &className);
    static TfrxComponent *create(const QString &className, QObject *parent);
    // The designer's object collection.
    static void registerObject(const QMetaObject *meta, int imageIndex = -1, const QString &hint = {},
                               const QString &category = {});
    static void unregisterObject(const QMetaObject *meta);
    static QList<TfrxObjectItem> objects();
};

// ---- views -------------------------------------------------------------------------------

struct TfrxDrawContext;

class TfrxView : public TfrxComponent {
    Q_OBJECT
    Q_PROPERTY(TfrxFrame *Frame READ frame)
    Q_PROPERTY(QColor Color READ color WRITE setColor)
    Q_PROPERTY(StretchMode StretchMode READ stretchMode WRITE setStretchMode)
    Q_PROPERTY(QString DataSet READ dataSetName WRITE setDataSetName)
    Q_PROPERTY(QString DataField READ dataField WRITE setDataField)
    Q_PROPERTY(bool Printable READ printable WRITE setPrintable)
public:
    enum StretchMode { smDontStretch, smActualHeight, smMaxHeight };
    Q_ENUM(StretchMode)
    Q_INVOKABLE explicit TfrxView(QObject *parent = nullptr);
    TfrxFrame *frame() const { return m_frame; }
    QColor color() const { return m_color; }
    void setColor(const QColor &v) { m_color = v; }
    StretchMode stretchMode() const { return m_stretch; }
    void setStretchMode(StretchMode v) { m_stretch = v; }
    QString dataSetName() const { return m_dataSet; }
    void setDataSetName(const QString &v) { m_dataSet = v; }
    QString dataField() const { return m_dataField; }
    void setDataField(const QString &v) { m_dataField = v; }
    bool printable() const { return m_printable; }
    void setPrintable(bool v) { m_printable = v; }
    bool isDataBound() const { return !m_dataSet.isEmpty() && !m_dataField.isEmpty(); }

    // Called by the engine for each printed instance: takes the object's values from the data
    // and expressions of the current row.
    virtual void getData(TfrxEngine &engine);
    // Adds the primitives of this instance to the band output, at the object's place relative
    // to the band's top; returns the height the object needs (its own height unless it stretches).
    virtual void draw(TfrxEngine &engine, TfrxBandOutput &out);

private:
    TfrxFrame *m_frame;
    QColor m_color;   // invalid: no fill
    StretchMode m_stretch = smDontStretch;
    QString m_dataSet, m_dataField;
    bool m_printable = true;
};

class TfrxMemoView : public TfrxView {
    Q_OBJECT
    Q_PROPERTY(QString Text READ text WRITE setText)
    Q_PROPERTY(TfrxFont *Font READ font)
    Q_PROPERTY(TfrxDisplayFormat *DisplayFormat READ displayFormat)
    Q_PROPERTY(HAlign HAlign READ hAlign WRITE setHAlign)
    Q_PROPERTY(VAlign VAlign READ vAlign WRITE setVAlign)
    Q_PROPERTY(bool WordWrap READ wordWrap WRITE setWordWrap)
    Q_PROPERTY(bool AutoWidth READ autoWidth WRITE setAutoWidth)
    Q_PROPERTY(bool AllowExpressions READ allowExpressions WRITE setAllowExpressions)
    Q_PROPERTY(QString ExpressionDelimiters READ expressionDelimiters WRITE setExpressionDelimiters)
    Q_PROPERTY(double GapX READ gapX WRITE setGapX)
    Q_PROPERTY(double GapY READ gapY WRITE setGapY)
    Q_PROPERTY(bool HideZeros READ hideZeros WRITE setHideZeros)
    Q_PROPERTY(bool SuppressRepeated READ suppressRepeated WRITE setSuppressRepeated)
public:
    enum HAlign { haLeft, haRight, haCenter, haBlock };
    Q_ENUM(HAlign)
    enum VAlign { vaTop, vaBottom, vaCenter };
    Q_ENUM(VAlign)
    Q_INVOKABLE explicit TfrxMemoView(QObject *parent = nullptr);
    QString description() const override { return QStringLiteral("Text"); }
    QString text() const { return m_text; }
    void setText(const QString &v) { m_text = v; }
    TfrxFont *font() const { return m_font; }
    TfrxDisplayFormat *displayFormat() const { return m_format; }
    HAlign hAlign() const { return m_hAlign; }
    void setHAlign(HAlign v) { m_hAlign = v; }
    VAlign vAlign() const { return m_vAlign; }
    void setVAlign(VAlign v) { m_vAlign = v; }
    bool wordWrap() const { return m_wordWrap; }
    void setWordWrap(bool v) { m_wordWrap = v; }
    bool autoWidth() const { return m_autoWidth; }
    void setAutoWidth(bool v) { m_autoWidth = v; }
    bool allowExpressions() const { return m_allowExpressions; }
    void setAllowExpressions(bool v) { m_allowExpressions = v; }
    QString expressionDelimiters() const { return m_delimiters; }
    void setExpressionDelimiters(const QString &v) { m_delimiters = v; }
    double gapX() const { return m_gapX; }
    void setGapX(double v) { m_gapX = v; }
    double gapY() const { return m_gapY; }
    void setGapY(double v) { m_gapY = v; }
    bool hideZeros() const { return m_hideZeros; }
    void setHideZeros(bool v) { m_hideZeros = v; }
    bool suppressRepeated() const { return m_suppressRepeated; }
    void setSuppressRepeated(bool v) { m_suppressRepeated = v; }

    void getData(TfrxEngine &engine) override;
    void draw(TfrxEngine &engine, TfrxBandOutput &out) override;

    // The text of the current instance (after getData) and its single value when the whole
    // text was one expression (for exports that keep numbers as numbers).
    QString printedText;
    QVariant printedValue;
    QString lastPrinted;

private:
    QString m_text;
    TfrxFont *m_font;
    TfrxDisplayFormat *m_format;
    HAlign m_hAlign = haLeft;
    VAlign m_vAlign = vaTop;
    bool m_wordWrap = true, m_autoWidth = false, m_allowExpressions = true;
    QString m_delimiters = QStringLiteral("[,]");
    double m_gapX = 2, m_gapY = 1;
    bool m_hideZeros = false, m_suppressRepeated = false;
};

class TfrxPictureView : public TfrxView {
    Q_OBJECT
    Q_PROPERTY(QByteArray Picture READ picture WRITE setPicture)
    Q_PROPERTY(QString FileLink READ fileLink WRITE setFileLink)
    Q_PROPERTY(bool Stretched READ stretched WRITE setStretched)
    Q_PROPERTY(bool KeepAspectRatio READ keepAspectRatio WRITE setKeepAspectRatio)
    Q_PROPERTY(bool Center READ center WRITE setCenter)
public:
    Q_INVOKABLE explicit TfrxPictureView(QObject *parent = nullptr);
    QString description() const override { return QStringLiteral("Picture"); }
    // The picture stored in the template (PNG or JPEG bytes).
    QByteArray picture() const { return m_picture; }
    void setPicture(const QByteArray &v) { m_picture = v; }
    void setImage(const QImage &image);
    // An expression giving a file path, or the picture bytes (a variable or field holding them).
    QString fileLink() const { return m_fileLink; }
    void setFileLink(const QString &v) { m_fileLink = v; }
    bool stretched() const { return m_stretched; }
    void setStretched(bool v) { m_stretched = v; }
    bool keepAspectRatio() const { return m_keepAspect; }
    void setKeepAspectRatio(bool v) { m_keepAspect = v; }
    bool center() const { return m_center; }
    void setCenter(bool v) { m_center = v; }

    void getData(TfrxEngine &engine) override;
    void draw(TfrxEngine &engine, TfrxBandOutput &out) override;
    QImage printedImage;

private:
    QByteArray m_picture;
    QString m_fileLink;
    bool m_stretched = true, m_keepAspect = true, m_center = false;
};

class TfrxLineView : public TfrxView {
    Q_OBJECT
    Q_PROPERTY(bool Diagonal READ diagonal WRITE setDiagonal)
public:
    Q_INVOKABLE explicit TfrxLineView(QObject *parent = nullptr);
    QString description() const override { return QStringLiteral("Line"); }
    bool diagonal() const { return m_diagonal; }
    void setDiagonal(bool v) { m_diagonal = v; }
    void draw(TfrxEngine &engine, TfrxBandOutput &out) override;

private:
    bool m_diagonal = false;
};

class TfrxShapeView : public TfrxView {
    Q_OBJECT
    Q_PROPERTY(Shape Shape READ shape WRITE setShape)
public:
    enum Shape { skRectangle, skRoundRectangle, skEllipse };
    Q_ENUM(Shape)
    Q_INVOKABLE explicit TfrxShapeView(QObject *parent = nullptr);
    QString description() const override { return QStringLiteral("Rectangle"); }
    Shape shape() const { return m_shape; }
    void setShape(Shape v) { m_shape = v; }
    void draw(TfrxEngine &engine, TfrxBandOutput &out) override;

private:
    Shape m_shape = skRectangle;
};

// ---- bands -------------------------------------------------------------------------------

class TfrxBand : public TfrxComponent {
    Q_OBJECT
    Q_PROPERTY(bool CanGrow READ canGrow WRITE setCanGrow)
    Q_PROPERTY(bool CanShrink READ canShrink WRITE setCanShrink)
    Q_PROPERTY(bool AllowSplit READ allowSplit WRITE setAllowSplit)
    Q_PROPERTY(bool KeepTogether READ keepTogether WRITE setKeepTogether)
    Q_PROPERTY(bool StartNewPage READ startNewPage WRITE setStartNewPage)
    Q_PROPERTY(QString Child READ childName WRITE setChildName)
    Q_PROPERTY(QString OnBeforePrint READ onBeforePrint WRITE setOnBeforePrint)
public:
    Q_INVOKABLE explicit TfrxBand(QObject *parent = nullptr);
    bool canGrow() const { return m_canGrow; }
    void setCanGrow(bool v) { m_canGrow = v; }
    bool canShrink() const { return m_canShrink; }
    void setCanShrink(bool v) { m_canShrink = v; }
    bool allowSplit() const { return m_allowSplit; }
    void setAllowSplit(bool v) { m_allowSplit = v; }
    bool keepTogether() const { return m_keepTogether; }
    void setKeepTogether(bool v) { m_keepTogether = v; }
    bool startNewPage() const { return m_startNewPage; }
    void setStartNewPage(bool v) { m_startNewPage = v; }
    QString childName() const { return m_child; }
    void setChildName(const QString &v) { m_child = v; }
    // The name of a script function called before each instance of the band is printed.
    QString onBeforePrint() const { return m_onBeforePrint; }
    void setOnBeforePrint(const QString &v) { m_onBeforePrint = v; }
    bool acceptsChild(const QMetaObject *meta) const override;
    QList<TfrxView *> views() const;

private:
    bool m_canGrow = false, m_canShrink = false, m_allowSplit = false, m_keepTogether = false;
    bool m_startNewPage = false;
    QString m_child, m_onBeforePrint;
};

class TfrxReportTitle : public TfrxBand {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TfrxReportTitle(QObject *parent = nullptr) : TfrxBand(parent) {}
    QString description() const override { return QStringLiteral("Report title"); }
};
class TfrxReportSummary : public TfrxBand {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TfrxReportSummary(QObject *parent = nullptr) : TfrxBand(parent) {}
    QString description() const override { return QStringLiteral("Report summary"); }
};
class TfrxPageHeader : public TfrxBand {
    Q_OBJECT
    Q_PROPERTY(bool PrintOnFirstPage READ printOnFirstPage WRITE setPrintOnFirstPage)
public:
    Q_INVOKABLE explicit TfrxPageHeader(QObject *parent = nullptr) : TfrxBand(parent) {}
    QString description() const override { return QStringLiteral("Page header"); }
    bool printOnFirstPage() const { return m_first; }
    void setPrintOnFirstPage(bool v) { m_first = v; }

private:
    bool m_first = true;
};
class TfrxPageFooter : public TfrxBand {
    Q_OBJECT
    Q_PROPERTY(bool PrintOnFirstPage READ printOnFirstPage WRITE setPrintOnFirstPage)
public:
    Q_INVOKABLE explicit TfrxPageFooter(QObject *parent = nullptr) : TfrxBand(parent) {}
    QString description() const override { return QStringLiteral("Page footer"); }
    bool printOnFirstPage() const { return m_first; }
    void setPrintOnFirstPage(bool v) { m_first = v; }

private:
    bool m_first = true;
};
class TfrxColumnHeader : public TfrxBand {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TfrxColumnHeader(QObject *parent = nullptr) : TfrxBand(parent) {}
    QString description() const override { return QStringLiteral("Column header"); }
};

// Master (level 1), detail (2) and sub-detail (3) data bands.
class TfrxDataBand : public TfrxBand {
    Q_OBJECT
    Q_PROPERTY(QString DataSet READ dataSetName WRITE setDataSetName)
    Q_PROPERTY(int RowCount READ rowCount WRITE setRowCount)
    Q_PROPERTY(bool PrintIfDetailEmpty READ printIfDetailEmpty WRITE setPrintIfDetailEmpty)
public:
    Q_INVOKABLE explicit TfrxDataBand(QObject *parent = nullptr) : TfrxBand(parent) {}
    virtual int level() const { return 1; }
    QString dataSetName() const { return m_dataSet; }
    void setDataSetName(const QString &v) { m_dataSet = v; }
    // Without a dataset: the band prints this many times.
    int rowCount() const { return m_rowCount; }
    void setRowCount(int v) { m_rowCount = v; }
    bool printIfDetailEmpty() const { return m_printIfDetailEmpty; }
    void setPrintIfDetailEmpty(bool v) { m_printIfDetailEmpty = v; }

private:
    QString m_dataSet;
    int m_rowCount = 0;
    bool m_printIfDetailEmpty = true;
};
class TfrxMasterData : public TfrxDataBand {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TfrxMasterData(QObject *parent = nullptr) : TfrxDataBand(parent) {}
    QString description() const override { return QStringLiteral("Master data"); }
};
class TfrxDetailData : public TfrxDataBand {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TfrxDetailData(QObject *parent = nullptr) : TfrxDataBand(parent) {}
    QString description() const override { return QStringLiteral("Detail data"); }
    int level() const override { return 2; }
};
class TfrxSubdetailData : public TfrxDataBand {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TfrxSubdetailData(QObject *parent = nullptr) : TfrxDataBand(parent) {}
    QString description() const override { return QStringLiteral("Subdetail data"); }
    int level() const override { return 3; }
};

// The header of a data band (above its first row); printed again on each new page when
// ReprintOnNewPage is set.
class TfrxHeader : public TfrxBand {
    Q_OBJECT
    Q_PROPERTY(bool ReprintOnNewPage READ reprintOnNewPage WRITE setReprintOnNewPage)
public:
    Q_INVOKABLE explicit TfrxHeader(QObject *parent = nullptr) : TfrxBand(parent) {}
    QString description() const override { return QStringLiteral("Header"); }
    bool reprintOnNewPage() const { return m_reprint; }
    void setReprintOnNewPage(bool v) { m_reprint = v; }

private:
    bool m_reprint = false;
};
// The footer of a data band (after its last row).
class TfrxFooter : public TfrxBand {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TfrxFooter(QObject *parent = nullptr) : TfrxBand(parent) {}
    QString description() const override { return QStringLiteral("Footer"); }
};

class TfrxGroupHeader : public TfrxBand {
    Q_OBJECT
    Q_PROPERTY(QString Condition READ condition WRITE setCondition)
    Q_PROPERTY(bool ReprintOnNewPage READ reprintOnNewPage WRITE setReprintOnNewPage)
public:
    Q_INVOKABLE explicit TfrxGroupHeader(QObject *parent = nullptr) : TfrxBand(parent) {}
    QString description() const override { return QStringLiteral("Group header"); }
    // The expression whose change starts a new group; the data must be ordered by it.
    QString condition() const { return m_condition; }
    void setCondition(const QString &v) { m_condition = v; }
    bool reprintOnNewPage() const { return m_reprint; }
    void setReprintOnNewPage(bool v) { m_reprint = v; }

private:
    QString m_condition;
    bool m_reprint = false;
};
class TfrxGroupFooter : public TfrxBand {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TfrxGroupFooter(QObject *parent = nullptr) : TfrxBand(parent) {}
    QString description() const override { return QStringLiteral("Group footer"); }
};
// A band printed right after the band that names it in its Child property.
class TfrxChild : public TfrxBand {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TfrxChild(QObject *parent = nullptr) : TfrxBand(parent) {}
    QString description() const override { return QStringLiteral("Child"); }
};

// ---- pages -------------------------------------------------------------------------------

class TfrxPage : public TfrxComponent {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TfrxPage(QObject *parent = nullptr) : TfrxComponent(parent) {}
};

class TfrxReportPage : public TfrxPage {
    Q_OBJECT
    Q_PROPERTY(double PaperWidth READ paperWidth WRITE setPaperWidth)
    Q_PROPERTY(double PaperHeight READ paperHeight WRITE setPaperHeight)
    Q_PROPERTY(Orientation Orientation READ orientation WRITE setOrientation)
    Q_PROPERTY(double LeftMargin READ leftMargin WRITE setLeftMargin)
    Q_PROPERTY(double TopMargin READ topMargin WRITE setTopMargin)
    Q_PROPERTY(double RightMargin READ rightMargin WRITE setRightMargin)
    Q_PROPERTY(double BottomMargin READ bottomMargin WRITE setBottomMargin)
    Q_PROPERTY(bool TitleBeforeHeader READ titleBeforeHeader WRITE setTitleBeforeHeader)
public:
    enum Orientation { poPortrait, poLandscape };
    Q_ENUM(Orientation)
    Q_INVOKABLE explicit TfrxReportPage(QObject *parent = nullptr) : TfrxPage(parent) {}
    QString description() const override { return QStringLiteral("Page"); }
    // Paper size as for portrait; landscape swaps them when laying out.
    double paperWidth() const { return m_paperWidth; }
    void setPaperWidth(double v) { m_paperWidth = v; }
    double paperHeight() const { return m_paperHeight; }
    void setPaperHeight(double v) { m_paperHeight = v; }
    Orientation orientation() const { return m_orientation; }
    void setOrientation(Orientation v) { m_orientation = v; }
    double leftMargin() const { return m_lm; }
    void setLeftMargin(double v) { m_lm = v; }
    double topMargin() const { return m_tm; }
    void setTopMargin(double v) { m_tm = v; }
    double rightMargin() const { return m_rm; }
    void setRightMargin(double v) { m_rm = v; }
    double bottomMargin() const { return m_bm; }
    void setBottomMargin(double v) { m_bm = v; }
    bool titleBeforeHeader() const { return m_titleBeforeHeader; }
    void setTitleBeforeHeader(bool v) { m_titleBeforeHeader = v; }
    // The sheet in millimetres, orientation applied.
    double sheetWidthMM() const { return m_orientation == poLandscape ? m_paperHeight : m_paperWidth; }
    double sheetHeightMM() const { return m_orientation == poLandscape ? m_paperWidth : m_paperHeight; }
    bool acceptsChild(const QMetaObject *meta) const override;
    QList<TfrxBand *> bands() const;

private:
    double m_paperWidth = 210, m_paperHeight = 297;
    Orientation m_orientation = poPortrait;
    double m_lm = 10, m_tm = 10, m_rm = 10, m_bm = 10;
    bool m_titleBeforeHeader = true;
};

// ---- the report --------------------------------------------------------------------------

class TfrxPreparedPages;
class TfrxDataSource;
class TfrxDatabaseConnection;

struct TfrxVariable {
    QString name;
    QString value;   // an expression: text values single-quoted, numbers bare
};

class TfrxPrintOptions : public TfrxPersistent {
    Q_OBJECT
    Q_PROPERTY(int Copies READ copies WRITE setCopies)
    Q_PROPERTY(bool ShowDialog READ showDialog WRITE setShowDialog)
    Q_PROPERTY(QString Printer READ printer WRITE setPrinter)
    Q_PROPERTY(QString PageNumbers READ pageNumbers WRITE setPageNumbers)
    Q_PROPERTY(QString PrintToFile READ printToFile WRITE setPrintToFile)
public:
    Q_INVOKABLE explicit TfrxPrintOptions(QObject *parent = nullptr) : TfrxPersistent(parent) {}
    int copies() const { return m_copies; }
    void setCopies(int v) { m_copies = qMax(1, v); }
    bool showDialog() const { return m_showDialog; }
    void setShowDialog(bool v) { m_showDialog = v; }
    // Empty: the default printer.
    QString printer() const { return m_printer; }
    void setPrinter(const QString &v) { m_printer = v; }
    // Empty: all pages; otherwise "1,3-5".
    QString pageNumbers() const { return m_pages; }
    void setPageNumbers(const QString &v) { m_pages = v; }
    // Not empty: the printer writes this PDF file instead of printing.
    QString printToFile() const { return m_toFile; }
    void setPrintToFile(const QString &v) { m_toFile = v; }

private:
    int m_copies = 1;
    bool m_showDialog = true;
    QString m_printer, m_pages, m_toFile;
};

class TfrxPreviewOptions : public TfrxPersistent {
    Q_OBJECT
    Q_PROPERTY(bool Modal READ modal WRITE setModal)
    Q_PROPERTY(double Zoom READ zoom WRITE setZoom)
    Q_PROPERTY(bool Maximized READ maximized WRITE setMaximized)
public:
    Q_INVOKABLE explicit TfrxPreviewOptions(QObject *parent = nullptr) : TfrxPersistent(parent) {}
    bool modal() const { return m_modal; }
    void setModal(bool v) { m_modal = v; }
    double zoom() const { return m_zoom; }
    void setZoom(double v) { m_zoom = v; }
    bool maximized() const { return m_maximized; }
    void setMaximized(bool v) { m_maximized = v; }

private:
    bool m_modal = true;
    double m_zoom = 1;
    bool m_maximized = true;
};

class TfrxReport : public TfrxComponent {
    Q_OBJECT
    Q_PROPERTY(QString Version READ version WRITE setVersion)
    Q_PROPERTY(QString ReportTitle READ reportTitle WRITE setReportTitle)
    Q_PROPERTY(QString ScriptText READ scriptText WRITE setScriptText)
    Q_PROPERTY(TfrxPrintOptions *PrintOptions READ printOptions)
    Q_PROPERTY(TfrxPreviewOptions *PreviewOptions READ previewOptions)
public:
    static constexpr int formatVersion = 1;
    Q_INVOKABLE explicit TfrxReport(QObject *parent = nullptr);
    ~TfrxReport() override;
    QString description() const override { return QStringLiteral("Report"); }
    bool acceptsChild(const QMetaObject *meta) const override;

    QString version() const { return m_version; }
    void setVersion(const QString &v) { m_version = v; }
    QString reportTitle() const { return m_title; }
    void setReportTitle(const QString &v) { m_title = v; }
    QString scriptText() const { return m_script; }
    void setScriptText(const QString &v) { m_script = v; }
    TfrxPrintOptions *printOptions() const { return m_printOptions; }
    TfrxPreviewOptions *previewOptions() const { return m_previewOptions; }

    // The file name: the catalogue name while a catalogue template is loaded, or the path.
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &v) { m_fileName = v; }
    bool modified() const { return m_modified; }
    void setModified(bool v) { m_modified = v; }

    // ---- template --------------------------------------------------------------------------
    void clear();
    // Reads a template; throws EfrxError on a template that cannot be read. Elements and
    // attributes this version does not know are listed in loadWarnings().
    void loadFromStream(QIODevice &device);
    void loadFromBytes(const QByteArray &bytes);
    void saveToStream(QIODevice &device) const;
    QByteArray saveToBytes() const;
    bool loadFromFile(const QString &path);
    void saveToFile(const QString &path) const;
    QStringList loadWarnings() const { return m_loadWarnings; }

    QList<TfrxPage *> pages() const;
    QList<TfrxReportPage *> reportPages() const;
    QList<TfrxDataSet *> dataSets() const;

    // ---- variables -------------------------------------------------------------------------
    // A template declares its variables with sample values, so that the designer's preview
    // shows a layout; the program supplies the real values with setVariable after loading. A
    // value set so is supplied until the next template is loaded or the report is cleared.
    // Sets (or adds) a variable; its value is an expression.
    void setVariable(const QString &name, const QString &expression);
    void setVariable(const QString &name, const QVariant &value);   // quotes texts
    QString variable(const QString &name) const;
    bool hasVariable(const QString &name) const;
    void removeVariable(const QString &name);
    QList<TfrxVariable> variables() const { return m_variables; }
    // The declared variables as a whole (the template reader, the designer): their values are
    // the template's; those supplied before stay supplied while they are declared.
    void setVariables(const QList<TfrxVariable> &v);
    // Whether the program supplied the variable's value since the template was loaded.
    bool variableSupplied(const QString &name) const;
    // Whether a run may use a template's sample value (a text or number literal, or nothing) of
    // a variable the program did not supply. On: the designer's preview shows the samples, and
    // the prepared pages list them (sampleVariables), which then cannot be printed or exported.
    // Off (the program's shared report): preparing refuses with EfrxSampleValues, naming them.
    bool allowSampleValues = true;

    // ---- data ------------------------------------------------------------------------------
    // A data source of the program, reached from the template by its name. Not owned.
    void registerDataSource(const QString &name, TfrxDataSource *source);
    void unregisterDataSource(const QString &name);
    QHash<QString, TfrxDataSource *> externalDataSources() const { return m_external; }
    // The connection that runs the SQL datasets of the template (the program's database).
    void setDefaultConnection(TfrxDatabaseConnection *connection) { m_connection = connection; }
    TfrxDatabaseConnection *defaultConnection() const { return m_connection; }

    // ---- running ---------------------------------------------------------------------------
    // Lays out the report into prepared pages; false when the user cancelled a dialog page.
    // Throws EfrxError on errors of expressions, script or data.
    bool prepareReport(bool clearLastReport = true);
    // Opens the preview of the prepared pages.
    void showPreparedReport();
    // Prepares anew and opens the preview.
    void showReport();
    // Prints the prepared pages with the print options. Pages made with sample values are
    // refused (EfrxError naming the variables).
    bool print();
    // Whether a print can start: the options print to a file or name an installed printer, or
    // the system has a default printer.
    bool printerAvailable() const;
    TfrxPreparedPages *preparedPages() const { return m_prepared.get(); }
    // How many layout passes the last preparation took (2 only when [TotalPages#] is used).
    int lastPassCount() const { return m_lastPassCount; }
    // Runs dialog pages before the report; off for unattended runs.
    bool showDialogs = true;
    // Called for each dialog form before it is shown modally (tests and automation).
    std::function<void(QWidget *)> dialogHook;
    // How long one run of the template's script code (an expression, a handler, the script's
    // own statements) may take before it is interrupted as runaway, in milliseconds; 0: no limit.
    int scriptTimeLimitMs = 10000;

    // The names the program's windows call.
    bool PrepareReport(bool clear = true) { return prepareReport(clear); }
    void ShowPreparedReport() { showPreparedReport(); }
    void ShowReport() { showReport(); }
    void LoadFromStream(QIODevice &d) { loadFromStream(d); }
    void SaveToStream(QIODevice &d) const { saveToStream(d); }

private:
    QString m_version;
    QString m_title, m_script, m_fileName;
    bool m_modified = false;
    TfrxPrintOptions *m_printOptions;
    TfrxPreviewOptions *m_previewOptions;
    QList<TfrxVariable> m_variables;
    QSet<QString> m_supplied;   // lower-case names
    QStringList m_loadWarnings;
    QHash<QString, TfrxDataSource *> m_external;
    TfrxDatabaseConnection *m_connection = nullptr;
    std::unique_ptr<TfrxPreparedPages> m_prepared;
    int m_lastPassCount = 0;
    friend class TfrxXmlReader;
};

// Throws EfrxError when the pages were made with sample values of the template: a document
// with them is neither printed nor written to a file. `refused` says what is not done
// ("Документ не напечатан").
void frxCheckNoSampleValues(const TfrxPreparedPages &pages, const QString &refused);

// Registers the engine's own classes (idempotent; done on first use of a report).
void frxRegisterStandardClasses();

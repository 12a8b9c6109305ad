#pragma once
// A prepared report: pages of drawing primitives in report units. The preview, printing and
// every export read the same pages, so a report is laid out once per run.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QRectF>
#include <QStringList>
#include <QVariant>
#include <QVector>

class QPainter;

struct TfrxPrimitive {
    enum Kind { Text, Box, Line, Image, Ellipse };
    Kind kind = Text;
    QRectF rect;                   // on the page (report units)
    // Fill and frame (every kind but Line).
    QColor fill;                   // invalid: none
    int frameSides = 0;            // 1 left, 2 top, 4 right, 8 bottom
    double frameWidth = 1;
    QColor frameColor = Qt::black;
    double radius = 0;             // rounded rectangles
    // Text: the lines as laid out, drawn one below the other from textTop.
    QStringList lines;
    QFont font;                    // pixel size in report units
    QColor textColor = Qt::black;
    int hAlign = 0;                // 0 left, 1 right, 2 centre
    double lineHeight = 0;
    double ascent = 0;
    int vAlign = 0;                // 0 top, 1 bottom, 2 centre
    double gapX = 0, gapY = 0;
    bool maxHeight = false;        // stretched to the band's height
    QVariant value;                // the single value of the text (numbers stay numbers)
    // Line.
    QLineF line;
    // Image.
    QImage image;
    QRectF imageRect;              // where the image goes (inside rect)
    // Which band instance of the page it came from (rows for tabular exports).
    int row = 0;
    QString objectName;

    QString text() const { return lines.join(QLatin1Char('\n')); }
};

struct TfrxPreparedPage {
    double widthMM = 210, heightMM = 297;
    bool landscape = false;
    double width() const;    // report units
    double height() const;
    QVector<TfrxPrimitive> items;
    int rowCount = 0;        // band instances on the page
};

class TfrxPreparedPages {
public:
    QVector<TfrxPreparedPage> pages;
    // Variables whose sample values of the template the run used (allowed only while
    // designing); such pages are shown but never printed or exported.
    QStringList sampleVariables;
    int count() const { return pages.size(); }
    void clear() {
        pages.clear();
        sampleVariables.clear();
    }
    // Finds text: the first (page, item) at or after (fromPage, fromItem) whose text contains
    // the needle (case-insensitive); returns false when none.
    bool find(const QString &needle, int &page, int &item) const;
    // The text of a page, items in reading order (tests and the text export).
    QString pageText(int page) const;
};

// Draws a prepared page with the painter; the painter's transform maps report units to the
// device (the caller scales). Used by the preview, printing, PDF and pictures.
void frxDrawPage(QPainter &painter, const TfrxPreparedPage &page, int highlightItem = -1);
// Renders a page to an image at the given dots per inch.
QImage frxRenderPage(const TfrxPreparedPage &page, double dpi);

// Text measuring in report units (fonts made by TfrxFont::qfont).
double frxTextWidth(const QFont &font, const QString &text);
double frxLineHeight(const QFont &font);
double frxAscent(const QFont &font);
// Breaks text into the lines that fit the width (paragraphs at line feeds; words wrapped,
// words longer than the width broken) or only at line feeds when wrap is off.
QStringList frxWrapText(const QString &text, const QFont &font, double width, bool wrap);

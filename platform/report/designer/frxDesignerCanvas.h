#pragma once
// The design surface: the current page of the template with its bands and objects, drawn as
// they print, with the grid, the selection and its handles. Objects are selected, moved and
// resized with the mouse and the arrow keys, inserted with the palette's tool and dropped from
// the data tree.
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <memory>

class TfrxDesignerDocument;
class TfrxEngine;
class TfrxBand;
class TfrxComponent;
class TfrxView;
class QMimeData;

class TfrxDesignerCanvas : public QWidget {
    Q_OBJECT
public:
    explicit TfrxDesignerCanvas(TfrxDesignerDocument *doc, QWidget *parent = nullptr);
    ~TfrxDesignerCanvas() override;

    static constexpr int margin = 20;   // screen pixels around the paper

    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    bool showGrid() const { return m_showGrid; }
    void setShowGrid(bool on);

    // The class of the object the next click inserts ("TfrxMemoView"), or empty.
    QString tool() const { return m_tool; }
    void setTool(const QString &className);

    // Page coordinates (report units) and widget pixels.
    QPointF toWidget(const QPointF &page) const;
    QPointF toPage(const QPointF &widget) const;
    // Where a band's area or an object lies, in widget pixels.
    QRectF bandRect(const TfrxBand *band) const;
    QRectF objectRect(const TfrxComponent *c) const;
    // The band whose caption or area is at the widget point, and the object there.
    TfrxBand *bandAt(const QPointF &pos, bool areaOnly = false) const;
    TfrxView *objectAt(const QPointF &pos) const;

    // Inserts dropped text (a field, variable or function) at the widget point: into the text
    // object there, else as a new text on the band there. Returns the object's name.
    QString dropText(const QPointF &pos, const QString &text);

    QSize sizeHint() const override;

signals:
    void toolUsed();
    // Double click on a text object, a band, or another object.
    void editRequested(const QString &name);
    void contextMenuRequested(const QPoint &globalPos);
    void statusText(const QString &text);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dropEvent(QDropEvent *e) override;

private:
    enum Mode { None, Moving, Resizing, BandResizing, Rubber, Inserting };
    void updateSize();
    QRectF pageRectPx() const;
    double bandTop(const TfrxBand *band) const;   // page units
    // Handle index 0..7 of a selected object at the point (-1: none); corners 0,2,4,6.
    int handleAt(const QPointF &pos, QString *name) const;
    QList<QRectF> handles(const QRectF &r) const;
    TfrxBand *bandEdgeAt(const QPointF &pos) const;
    void paintObjects(QPainter &p);
    void describeSelection();
    QRectF resizedRect(const QRectF &orig, int handle, const QPointF &delta) const;

    TfrxDesignerDocument *m_doc;
    std::unique_ptr<TfrxEngine> m_engine;
    double m_zoom = 1.0;
    bool m_showGrid = true;
    QString m_tool;

    Mode m_mode = None;
    QPointF m_pressPos;     // widget
    QPointF m_currentPos;   // widget
    QString m_target;       // object or band being resized
    int m_handle = -1;
    QRectF m_origRect;      // page units relative to the band (objects) or band height
    bool m_moved = false;
};

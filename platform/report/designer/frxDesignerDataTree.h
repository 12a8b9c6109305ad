#pragma once
// The data tree: the report's datasets with their fields, the variables, the system values and
// the registered functions by category, each with its description. An item is dragged into a
// text (or onto a band, which makes a text of it) as the expression that reads it.
#include <QTreeWidget>
#include <QWidget>

class QLabel;
class TfrxDesignerDocument;

class TfrxDataTreeWidget : public QTreeWidget {
    Q_OBJECT
public:
    using QTreeWidget::QTreeWidget;

protected:
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override;
    QStringList mimeTypes() const override;
};

class TfrxDesignerDataTree : public QWidget {
    Q_OBJECT
public:
    enum Kind { Folder = 0, DataSet, Field, Variable, SystemValue, Category, Function };
    static constexpr int KindRole = Qt::UserRole + 10;
    static constexpr int InsertRole = Qt::UserRole + 11;   // the text a drag inserts
    static constexpr int NameRole = Qt::UserRole + 12;

    explicit TfrxDesignerDataTree(TfrxDesignerDocument *doc, QWidget *parent = nullptr);

    QTreeWidget *tree() const { return m_tree; }
    // The item of a dataset, field ("Groups.CODE"), variable, system value, category or function.
    QTreeWidgetItem *find(Kind kind, const QString &name) const;
    // The text a drag of the item inserts ("[Groups.\"CODE\"]"), empty for folders.
    static QString insertText(const QTreeWidgetItem *item);
    // The description shown below the tree for the current item.
    QString description() const;
    QTreeWidgetItem *folder(Kind kind) const;
    // Whether the tree is still to be built anew for the latest change.
    bool updatePending() const { return m_pending; }

public slots:
    void rebuild();

signals:
    // Double click or Enter on an item that inserts text.
    void insertRequested(const QString &text);

private:
    void showDescription(QTreeWidgetItem *item);
    TfrxDesignerDocument *m_doc;
    TfrxDataTreeWidget *m_tree;
    QLabel *m_description;
    bool m_pending = false;
};

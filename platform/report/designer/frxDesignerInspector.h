#pragma once
// The property editor: the properties of the selected objects (those they all have), grouped
// with their sub-objects (Font, Frame, DisplayFormat, CodeParams), each edited in place with
// an editor for its kind. Positions and sizes of objects are shown and typed in millimetres.
#include <QWidget>

#include <functional>

class QComboBox;
class QTreeWidget;
class QTreeWidgetItem;
class TfrxDesignerDocument;
class TfrxComponent;

class TfrxDesignerInspector : public QWidget {
    Q_OBJECT
public:
    explicit TfrxDesignerInspector(TfrxDesignerDocument *doc, QWidget *parent = nullptr);

    QTreeWidget *tree() const { return m_tree; }
    QComboBox *objectBox() const { return m_objects; }
    // The row of a property path ("CodeParams.Margin"), or null.
    QTreeWidgetItem *item(const QString &path) const;
    // The shown text of a property, or a null string when it is not listed.
    QString valueText(const QString &path) const;
    QStringList paths() const;
    // Whether a typed value or a rebuild for the latest change is still to come (they follow
    // from the event loop, after the editor that caused them is gone).
    bool updatePending() const { return m_rebuildPending || m_pendingEdits > 0; }
    // What the objects being inspected are: the selection, or the current page without one.
    QList<TfrxComponent *> inspected() const;

    // Applies a typed value to the inspected objects as the in-place editors do (texts are
    // converted to the property's kind; millimetres for positions and sizes). Errors are shown
    // to the user in a message box and false is returned.
    bool setValue(const QString &path, const QVariant &value);

    // How the "..." of long texts (Text, SQL, expressions) is edited; returns false on cancel.
    std::function<bool(TfrxComponent *, const QString &path, QString &text)> editTextHook;
    // Whether geometry of components is shown in millimetres.
    static bool isGeometry(const TfrxComponent *c, const QString &path);

public slots:
    void rebuild();

private:
    friend class TfrxInspectorDelegate;
    void addProperties(QTreeWidgetItem *parent, const QString &prefix, const QList<QObject *> &objects);
    void fillObjectBox();
    TfrxDesignerDocument *m_doc;
    QComboBox *m_objects;
    QTreeWidget *m_tree;
    bool m_rebuildPending = false;
    int m_pendingEdits = 0;
    bool m_filling = false;
};

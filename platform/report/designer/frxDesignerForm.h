#pragma once
// The designer window: menus and tool bars, the object palette, the page tabs with the design
// surface, the property editor and the data tree.
#include <QDialog>
#include <QHash>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QScrollArea;
class QTabBar;
class QToolBar;
class TfrxDesigner;
class TfrxDesignerCanvas;
class TfrxDesignerDataTree;
class TfrxDesignerDocument;
class TfrxDesignerInspector;
class TfrxReport;
class TfrxComponent;

class TfrxDesignerForm : public QDialog {
    Q_OBJECT
public:
    TfrxDesignerForm(TfrxReport *report, TfrxDesigner *settings, QWidget *parent = nullptr);
    ~TfrxDesignerForm() override;

    TfrxDesignerDocument *document() const { return m_doc; }
    TfrxDesignerCanvas *canvas() const { return m_canvas; }
    TfrxDesignerInspector *inspector() const { return m_inspector; }
    TfrxDesignerDataTree *dataTree() const { return m_dataTree; }
    QTabBar *pageTabs() const { return m_tabs; }
    QScrollArea *scrollArea() const { return m_scroll; }
    // A command of the window by its object name ("aSave", "aUndo", "aInsert_TfrxMemoView",
    // "aBand_TfrxMasterData", "aAlignLefts", ...).
    QAction *action(const QString &name) const;
    // Whether the property editor or the data tree has yet to show the latest change.
    bool updatesPending() const;

    // The commands (also reached through the actions).
    bool save(bool saveAs);
    void openFile();
    void preview();
    void pageSetup();
    void addDataSet();
    void editDataSet(const QString &name);
    void deleteDataSet(const QString &name);
    void addVariable();
    void editVariable(const QString &name);
    void deleteVariable(const QString &name);
    void addBand(const QString &className);
    // Opens the editor of the object: the text of a text object, the dataset of a data band,
    // the condition of a group header.
    void editObject(const QString &name);
    bool editText(TfrxComponent *component, const QString &path, QString &text);

    // Whether closing asks to save a changed report (tests switch it off).
    bool askOnClose = true;

    void reject() override;

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    QAction *addCommand(QMenu *menu, const QString &name, const QString &text, const QKeySequence &key,
                        std::function<void()> handler);
    void buildMenus();
    void buildPalette(QToolBar *bar);
    void updateTabs();
    void updateActions();
    void updateTitle();
    void dataTreeMenu(const QPoint &pos);
    bool confirmClose();
    void run(const std::function<void()> &command);

    TfrxReport *m_report;
    TfrxDesigner *m_settings;
    TfrxDesignerDocument *m_doc;
    TfrxDesignerCanvas *m_canvas;
    TfrxDesignerInspector *m_inspector;
    TfrxDesignerDataTree *m_dataTree;
    QTabBar *m_tabs;
    QScrollArea *m_scroll;
    QComboBox *m_zoom;
    QLabel *m_status;
    QMenu *m_contextMenu = nullptr;
    QHash<QString, QAction *> m_actions;
    bool m_closing = false;
};

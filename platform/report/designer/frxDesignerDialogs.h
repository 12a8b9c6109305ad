#pragma once
// The designer's dialogs: a report dataset (SQL, parameters, test on the program's connection),
// a variable, the text of an object, the page's paper and margins, a data band's dataset and a
// group's condition.
#include "frxDesignerDocument.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class TfrxDesignerDataTree;

// Evaluates an expression with the report's variables (no data); false when it cannot be
// evaluated without data.
bool frxTryEvaluate(TfrxReport *report, const QString &expression, QVariant &value);

class TfrxDataSetDialog : public QDialog {
    Q_OBJECT
public:
    // `name` empty: a new dataset.
    TfrxDataSetDialog(TfrxDesignerDocument *doc, const QString &name, QWidget *parent = nullptr);
    QString dataSetName() const;
    QString sql() const;
    QList<TfrxDesignerDocument::ParamDef> params() const;
    // Runs the statement on the report's connection with the test values; shows the fields and
    // the first rows, or the database's message. Returns whether it ran.
    bool test();
    QStringList fields() const { return m_fields; }
    QString status() const;
    // Brings the parameter table in line with the statement's :NAME parameters.
    void syncParams();

    void accept() override;

private:
    TfrxDesignerDocument *m_doc;
    QString m_original;
    QLineEdit *m_name;
    QPlainTextEdit *m_sql;
    QTableWidget *m_params;
    QTableWidget *m_result;
    QLabel *m_status;
    QStringList m_fields;
    bool m_tested = false;
};

class TfrxVariableDialog : public QDialog {
    Q_OBJECT
public:
    TfrxVariableDialog(const QString &name, const QString &value, QWidget *parent = nullptr);
    QString variableName() const;
    QString value() const;

private:
    QLineEdit *m_name;
    QLineEdit *m_value;
};

class TfrxTextDialog : public QDialog {
    Q_OBJECT
public:
    TfrxTextDialog(TfrxDesignerDocument *doc, const QString &caption, const QString &text, QWidget *parent = nullptr);
    QString text() const;
    QPlainTextEdit *editor() const { return m_edit; }
    TfrxDesignerDataTree *dataTree() const { return m_tree; }

private:
    QPlainTextEdit *m_edit;
    TfrxDesignerDataTree *m_tree;
};

class TfrxPageSetupDialog : public QDialog {
    Q_OBJECT
public:
    TfrxPageSetupDialog(TfrxReportPage *page, QWidget *parent = nullptr);
    double paperWidth() const;
    double paperHeight() const;
    TfrxReportPage::Orientation orientation() const;
    double margin(int side) const;   // 0 left, 1 top, 2 right, 3 bottom

private:
    QComboBox *m_paper;
    QDoubleSpinBox *m_width, *m_height;
    QRadioButton *m_portrait, *m_landscape;
    QDoubleSpinBox *m_margins[4];
};

class TfrxDataBandDialog : public QDialog {
    Q_OBJECT
public:
    TfrxDataBandDialog(TfrxDesignerDocument *doc, const QString &dataSet, int rowCount, QWidget *parent = nullptr);
    QString dataSet() const;
    int rowCount() const;

private:
    QComboBox *m_dataSet;
    QSpinBox *m_rows;
};

class TfrxGroupDialog : public QDialog {
    Q_OBJECT
public:
    TfrxGroupDialog(TfrxDesignerDocument *doc, const QString &condition, QWidget *parent = nullptr);
    QString condition() const;

private:
    QComboBox *m_condition;
};

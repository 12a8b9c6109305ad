#pragma once
// The report designer: its settings component (the data module's `frxDesigner1`) and the
// entry point that opens the designer, modal, on a report.
#include "frxclass.h"

#include <QFont>
#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;
class TfrxDesignerForm;

class TfrxDesigner : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString ScriptLanguage READ scriptLanguage WRITE setScriptLanguage)
    Q_PROPERTY(QString DefaultFontName READ defaultFontName WRITE setDefaultFontName)
    Q_PROPERTY(double DefaultFontSize READ defaultFontSize WRITE setDefaultFontSize)
    Q_PROPERTY(double DefaultLeftMargin READ defaultLeftMargin WRITE setDefaultLeftMargin)
    Q_PROPERTY(double DefaultTopMargin READ defaultTopMargin WRITE setDefaultTopMargin)
    Q_PROPERTY(double DefaultRightMargin READ defaultRightMargin WRITE setDefaultRightMargin)
    Q_PROPERTY(double DefaultBottomMargin READ defaultBottomMargin WRITE setDefaultBottomMargin)
    Q_PROPERTY(double DefaultPaperWidth READ defaultPaperWidth WRITE setDefaultPaperWidth)
    Q_PROPERTY(double DefaultPaperHeight READ defaultPaperHeight WRITE setDefaultPaperHeight)
    Q_PROPERTY(TfrxReportPage::Orientation DefaultOrientation READ defaultOrientation WRITE setDefaultOrientation)
    Q_PROPERTY(QString TemplateExt READ templateExt WRITE setTemplateExt)
    Q_PROPERTY(bool Restrictions READ restrictions WRITE setRestrictions)
public:
    // The save handler: gets the report and the save-as flag; returns true when the report was
    // saved where it came from (the catalogue), false when it went to a file or was not saved.
    using SaveHandler = std::function<bool(TfrxReport *report, bool saveAs)>;

    explicit TfrxDesigner(QObject *parent = nullptr);
    ~TfrxDesigner() override;

    // The settings the designer uses when DesignReport is called without any: the designer
    // component made last and still alive.
    static TfrxDesigner *current();

    QString scriptLanguage() const { return m_script; }
    void setScriptLanguage(const QString &v) { m_script = v; }
    QString defaultFontName() const { return m_fontName; }
    void setDefaultFontName(const QString &v) { m_fontName = v; }
    double defaultFontSize() const { return m_fontSize; }
    void setDefaultFontSize(double v) { m_fontSize = v; }
    // The font new texts get, as named in templates (Arial, 10 pt).
    QFont defaultFont() const;
    // The font the designer draws it with: the family mapped to an installed font with the
    // same metrics and Cyrillic letters (Liberation Sans for Arial).
    QString drawingFamily() const;
    double defaultLeftMargin() const { return m_margins[0]; }
    void setDefaultLeftMargin(double v) { m_margins[0] = v; }
    double defaultTopMargin() const { return m_margins[1]; }
    void setDefaultTopMargin(double v) { m_margins[1] = v; }
    double defaultRightMargin() const { return m_margins[2]; }
    void setDefaultRightMargin(double v) { m_margins[2] = v; }
    double defaultBottomMargin() const { return m_margins[3]; }
    void setDefaultBottomMargin(double v) { m_margins[3] = v; }
    double defaultPaperWidth() const { return m_paperWidth; }
    void setDefaultPaperWidth(double v) { m_paperWidth = v; }
    double defaultPaperHeight() const { return m_paperHeight; }
    void setDefaultPaperHeight(double v) { m_paperHeight = v; }
    TfrxReportPage::Orientation defaultOrientation() const { return m_orientation; }
    void setDefaultOrientation(TfrxReportPage::Orientation v) { m_orientation = v; }
    // Without the dot: "fr3".
    QString templateExt() const { return m_ext; }
    void setTemplateExt(const QString &v) { m_ext = v; }
    // No restrictions: every command of the designer is offered.
    bool restrictions() const { return m_restrictions; }
    void setRestrictions(bool v) { m_restrictions = v; }

    // Called by "Сохранить" (saveAs false) and "Сохранить как..." (true). Without a handler
    // the designer saves to a file it asks for.
    SaveHandler OnSaveReport;

    // The file dialog filter of templates: "Файлы отчетов (*.fr3)".
    QString fileFilter() const;

    // Opens the designer, modal, on the report; returns when the user closes it.
    void designReport(TfrxReport *report, QWidget *parent = nullptr);
    // Called with the designer window after it is built and before it is shown (tests and
    // automation drive it from here).
    std::function<void(TfrxDesignerForm *)> formHook;

private:
    QString m_script = QStringLiteral("PascalScript");
    QString m_fontName = QStringLiteral("Arial");
    double m_fontSize = 10;
    double m_margins[4] = {10, 10, 10, 10};
    double m_paperWidth = 210, m_paperHeight = 297;
    TfrxReportPage::Orientation m_orientation = TfrxReportPage::poPortrait;
    QString m_ext = QStringLiteral("fr3");
    bool m_restrictions = false;
};

// Opens the designer, modal, on the report, with the settings of TfrxDesigner::current()
// (or the defaults when there is none).
void DesignReport(TfrxReport *report, QWidget *parent = nullptr);

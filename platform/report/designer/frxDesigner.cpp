/*
 * Keeps a list of the designer components that are alive, so DesignReport can use the settings of
 * the newest one, and opens the designer form modally on a report.
 */
#include "frxDesigner.h"

#include "frxDesignerForm.h"

#include <QList>

namespace {
// A function-local static, built on first use. Constructors append and destructors remove, so
// last() is always the newest component still alive.
QList<TfrxDesigner *> &designers() {
    static QList<TfrxDesigner *> list;
    return list;
}
}   // namespace

TfrxDesigner::TfrxDesigner(QObject *parent) : QObject(parent) {
    setObjectName(QStringLiteral("frxDesigner1"));
    designers().append(this);
}

TfrxDesigner::~TfrxDesigner() { designers().removeAll(this); }

TfrxDesigner *TfrxDesigner::current() { return designers().isEmpty() ? nullptr : designers().last(); }

QFont TfrxDesigner::defaultFont() const {
    QFont f(m_fontName);
    f.setPointSizeF(m_fontSize);
    return f;
}

QString TfrxDesigner::drawingFamily() const {
    TfrxFont f;
    f.setName(m_fontName);
    return f.qfont().family();
}

QString TfrxDesigner::fileFilter() const { return QStringLiteral("Файлы отчетов (*.%1)").arg(m_ext); }

void TfrxDesigner::designReport(TfrxReport *report, QWidget *parent) {
    if (!report)
        return;
    TfrxDesignerForm form(report, this, parent);
    form.setWindowModality(Qt::ApplicationModal);
    if (formHook)
        formHook(&form);
    form.exec();
}

void DesignReport(TfrxReport *report, QWidget *parent) {
    if (TfrxDesigner *d = TfrxDesigner::current()) {
        d->designReport(report, parent);
        return;
    }
    // With no component alive, a temporary one with the member defaults serves this call. It
    // unregisters itself when the function returns.
    TfrxDesigner defaults;
    defaults.designReport(report, parent);
}

#pragma once
// Small helpers to build report templates in code.
#include "frxclass.h"
#include "frxdata.h"
#include "frxprepared.h"

#include <QStringList>

#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace rt {

template <class B> B *band(TfrxReportPage *page, const QString &name, double top, double height) {
    auto b = new B(page);
    b->setName(name);
    b->setTop(top);
    b->setHeight(height);
    return b;
}

inline TfrxMemoView *memo(TfrxBand *band, const QString &name, double left, double top, double width, double height,
                          const QString &text) {
    auto m = new TfrxMemoView(band);
    m->setName(name);
    m->setLeft(left);
    m->setTop(top);
    m->setWidth(width);
    m->setHeight(height);
    m->setText(text);
    return m;
}

// A page whose printable height is exactly `content` report units (10 mm margins).
inline TfrxReportPage *page(TfrxReport &r, double content = 0) {
    auto p = new TfrxReportPage(&r);
    p->setName(QStringLiteral("Page%1").arg(r.reportPages().size()));
    if (content > 0)
        p->setPaperHeight(content / frxUnitsPerMM + 20);
    return p;
}

// Texts of the items of one object on every page: result[page] = texts in order.
inline QList<QStringList> textsOf(const TfrxReport &r, const QString &object) {
    QList<QStringList> out;
    for (const TfrxPreparedPage &p : r.preparedPages()->pages) {
        QStringList page;
        for (const TfrxPrimitive &i : p.items)
            if (i.kind == TfrxPrimitive::Text && i.objectName == object)
                page.append(i.text());
        out.append(page);
    }
    return out;
}

inline QStringList allTexts(const TfrxReport &r, const QString &object) {
    QStringList out;
    for (const QStringList &p : textsOf(r, object))
        out += p;
    return out;
}

}   // namespace rt

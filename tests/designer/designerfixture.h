#pragma once
// Helpers of the designer tests: driving modal dialogs, comparing prepared pages, screenshots.
#include "frxDesignerForm.h"
#include "frxDesignerInspector.h"
#include "frxclass.h"
#include "frxprepared.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>
#include <QDir>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace dt {

// Runs `f` on the next modal dialog that opens (other than `except`), from the event loop, so
// that a command which opens a dialog with exec() can be driven like a user would.
inline void whenModal(std::function<void(QWidget *)> f, QWidget *except = nullptr) {
    auto timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, f, except] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || w == except || !w->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        f(w);
    });
    timer->start();
}

// Waits until the property editor and the data tree show the latest change (they follow it
// from the event loop).
inline void settle(const TfrxDesignerForm &form) {
    ASSERT_TRUE(QTest::qWaitFor([&form] { return !form.updatesPending(); }, 10000)) << "the designer did not catch up";
}
inline void settle(const TfrxDesignerInspector &inspector) {
    ASSERT_TRUE(QTest::qWaitFor([&inspector] { return !inspector.updatePending(); }, 10000)) << "the property editor did not catch up";
}

// Pictures of each step go to KALMORA_DESIGNER_SHOTS when it is set.
inline void shot(QWidget *w, const QString &name) {
    const QString dir = qEnvironmentVariable("KALMORA_DESIGNER_SHOTS");
    if (dir.isEmpty() || !w)
        return;
    QDir().mkpath(dir);
    QApplication::processEvents();
    w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// What a prepared page shows, item by item, for comparisons.
inline QStringList describe(const TfrxPreparedPages &pages) {
    QStringList out;
    for (int p = 0; p < pages.count(); ++p) {
        const TfrxPreparedPage &page = pages.pages[p];
        out.append(QStringLiteral("page %1 %2x%3").arg(p).arg(page.widthMM).arg(page.heightMM));
        for (const TfrxPrimitive &i : page.items)
            out.append(QStringLiteral("%1 %2 %3,%4 %5x%6 [%7] font %8 %9")
                           .arg(i.kind)
                           .arg(i.objectName)
                           .arg(i.rect.x(), 0, 'f', 2)
                           .arg(i.rect.y(), 0, 'f', 2)
                           .arg(i.rect.width(), 0, 'f', 2)
                           .arg(i.rect.height(), 0, 'f', 2)
                           .arg(i.text())
                           .arg(i.font.family())
                           .arg(i.font.pixelSize()));
    }
    return out;
}

// Edits a row of the property editor as a user does: opens its editor, types, presses Enter.
inline void typeInto(TfrxDesignerInspector &inspector, const QString &path, const QString &text) {
    settle(inspector);   // the editor shows the present selection
    QTreeWidgetItem *item = inspector.item(path);
    ASSERT_NE(item, nullptr) << path.toStdString();
    for (QTreeWidgetItem *p = item->parent(); p; p = p->parent())
        p->setExpanded(true);
    // Making the row current opens its editor (every trigger edits); otherwise open it.
    auto editorOf = [&]() -> QWidget * {
        QWidget *found = nullptr;
        for (QObject *o : inspector.tree()->viewport()->children())
            if (auto w = qobject_cast<QWidget *>(o); w && w->isVisible())
                found = w;
        return found;
    };
    inspector.tree()->setCurrentItem(item, 1);
    if (!editorOf())
        inspector.tree()->editItem(item, 1);
    QWidget *editor = editorOf();
    ASSERT_NE(editor, nullptr) << path.toStdString();
    if (auto box = qobject_cast<QComboBox *>(editor)) {
        const int i = box->findText(text);
        ASSERT_GE(i, 0) << text.toStdString() << " in the list of " << path.toStdString();
        box->setCurrentIndex(i);
    } else if (auto spin = qobject_cast<QSpinBox *>(editor)) {
        spin->setValue(text.toInt());
    } else {
        auto line = editor->findChild<QLineEdit *>();
        if (!line)
            line = qobject_cast<QLineEdit *>(editor);
        ASSERT_NE(line, nullptr) << path.toStdString();
        line->selectAll();
        line->insert(text);   // typed (QTest types only Latin letters)
    }
    QWidget *target = editor->focusProxy() ? editor->focusProxy() : editor;
    // Enter commits and closes the editor from the event loop; the value is applied after that.
    QPointer<QWidget> open(editor);
    QTest::keyClick(target, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&open] { return !open || !open->isVisible(); }, 10000)) << "the editor stayed open";
    settle(inspector);
}

}   // namespace dt

/*
 * Runs the program's one help window, showing HTML pages compiled into the resources under /help.
 * Show makes the window on first use and keeps it in a guarded pointer, which becomes null when
 * the window, deleted on close, goes away, so the next Show builds a new one. Page names become
 * qrc URLs through PageUrl, with an optional fragment after "#"; open shows a generated page
 * linking to the contents when the resource is missing. The back and forward buttons follow the
 * browser's history signals, and the title follows the page's document title. HelpPageFor walks
 * from a window up through its parents for a module page.
 */
#include "kwHelp.h"

#include "launcher.h"

#include <QFile>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QShortcut>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QPointer<TfrmHelp> &instance() {
    static QPointer<TfrmHelp> w;
    return w;
}

QToolButton *button(QWidget *parent, const char *name, const char *text, const char *hint) {
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QString::fromUtf8(text));
    b->setToolTip(QString::fromUtf8(hint));
    b->setAutoRaise(true);
    return b;
}

} // namespace

QUrl TfrmHelp::PageUrl(const QString &page) {
    // "index#help" gives qrc:/help/index.html with fragment "help"; "students" gives
    // qrc:/help/students.html with none.
    const qsizetype hash = page.indexOf(QLatin1Char('#'));
    QUrl url(QStringLiteral("qrc:/help/%1.html").arg(hash < 0 ? page : page.left(hash)));
    if (hash >= 0)
        url.setFragment(page.mid(hash + 1));
    return url;
}

bool TfrmHelp::PageExists(const QString &page) {
    // ":" plus the URL's path gives ":/help/index.html"; the fragment is ignored, so only the file
    // is checked.
    return QFile::exists(QLatin1Char(':') + PageUrl(page).path());
}

TfrmHelp *TfrmHelp::Instance() { return instance(); }

TfrmHelp *TfrmHelp::Show(const QString &page, QWidget *parent) {
    // The parent is used only when the window is made; later calls keep the first parent.
    if (!instance())
        instance() = new TfrmHelp(parent);
    TfrmHelp *w = instance();
    w->open(page);
    w->show();
    w->raise();
    w->activateWindow();
    w->Browser->setFocus();
    return w;
}

TfrmHelp::TfrmHelp(QWidget *parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmHelp"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Справка"));
    resize(900, 700);

    btnBack = button(this, "btnBack", "◀ Назад", "Предыдущая страница (Alt+Влево)");
    btnForward = button(this, "btnForward", "Вперёд ▶", "Следующая страница (Alt+Вправо)");
    btnContents = button(this, "btnContents", "Содержание", "Содержание руководства");
    edFind = new QLineEdit(this);
    edFind->setObjectName(QStringLiteral("edFind"));
    edFind->setPlaceholderText(QStringLiteral("Найти на странице (Ctrl+F)"));
    edFind->setClearButtonEnabled(true);
    auto *findLabel = new QLabel(QStringLiteral("&Найти:"), this);
    findLabel->setBuddy(edFind);
    auto *bar = new QHBoxLayout;
    bar->addWidget(btnBack);
    bar->addWidget(btnForward);
    bar->addWidget(btnContents);
    bar->addStretch(1);
    bar->addWidget(findLabel);
    bar->addWidget(edFind);

    Browser = new QTextBrowser(this);
    Browser->setObjectName(QStringLiteral("Browser"));
    // Links outside the resources are handed to the system instead of being loaded in this
    // browser.
    Browser->setOpenExternalLinks(true);
    // Relative links and pictures inside pages resolve among the resources under /help.
    Browser->setSearchPaths({QStringLiteral(":/help")});

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(bar);
    lay->addWidget(Browser, 1);

    btnBack->setEnabled(false);
    btnForward->setEnabled(false);
    connect(Browser, &QTextBrowser::backwardAvailable, btnBack, &QToolButton::setEnabled);
    connect(Browser, &QTextBrowser::forwardAvailable, btnForward, &QToolButton::setEnabled);
    connect(btnBack, &QToolButton::clicked, Browser, &QTextBrowser::backward);
    connect(btnForward, &QToolButton::clicked, Browser, &QTextBrowser::forward);
    connect(btnContents, &QToolButton::clicked, this, [this] { open(QStringLiteral("index")); });
    connect(Browser, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = Browser->documentTitle();
        setWindowTitle(title.isEmpty() ? QStringLiteral("Справка") : QStringLiteral("Справка — %1").arg(title));
    });
    connect(edFind, &QLineEdit::returnPressed, this, [this] { FindNext(); });
    auto *find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] {
        edFind->setFocus();
        edFind->selectAll();
    });
    auto *close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
}

void TfrmHelp::open(const QString &page) {
    if (PageExists(page)) {
        Browser->setSource(PageUrl(page));
        return;
    }
    // A page the program names but the guide lacks: said in the window, with the way to the contents.
    Browser->setHtml(QStringLiteral("<h1>Справка</h1><p>В руководстве нет страницы «%1».</p>"
                                    "<p><a href=\"qrc:/help/index.html\">Содержание руководства</a></p>")
                         .arg(page.toHtmlEscaped()));
    // The fallback is loaded with setHtml, not setSource, so the title is set here directly.
    setWindowTitle(QStringLiteral("Справка"));
}

QString TfrmHelp::Page() const {
    const QString path = Browser->source().path();
    if (!path.startsWith(QLatin1String("/help/")) || !path.endsWith(QLatin1String(".html")))
        return {};
    // "/help/students.html" has 19 characters: mid(6, 8) gives "students". For the fallback page
    // the source is empty, so the result is empty.
    return path.mid(6, path.size() - 6 - 5);
}

bool TfrmHelp::FindNext() {
    const QString text = edFind->text();
    if (text.isEmpty())
        return false;
    if (Browser->find(text))
        return true;
    // Not found below the cursor: the cursor goes to the start and the search runs once more, so a
    // second failure means the page lacks the text.
    QTextCursor top = Browser->textCursor();
    top.movePosition(QTextCursor::Start);
    Browser->setTextCursor(top);
    return Browser->find(text);
}

QString HelpPageFor(const QWidget *window) {
    for (const QWidget *w = window; w; w = w->parentWidget()) {
        // The class name of each widget, from the window up, is looked up; the first with a page
        // wins, and a null window gives "main".
        const QString page = ModuleHelpPage(QString::fromLatin1(w->metaObject()->className()));
        if (!page.isEmpty())
            return page;
    }
    return QStringLiteral("main");
}

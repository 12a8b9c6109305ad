// Actions of the program's windows: a handler's error is shown and the action stays usable.
#include "actions.h"
#include "messages.h"

#include <QMainWindow>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// While an instance lives, every message goes to its own hook, which records it in boxes and
// answers Ok. The destructor puts back the hook it replaced, so instances must be destroyed in the
// reverse order of their creation, as the loop's per-iteration scope does.
struct Recorded {
    QList<TMessageInfo> boxes;
    // The hook that setMessageHook returned at construction; the destructor reinstalls it.
    TMessageHook previous;
    Recorded() {
        previous = setMessageHook([this](const TMessageInfo &m) {
            boxes.append(m);
            return QMessageBox::Ok;
        });
    }
    ~Recorded() { setMessageHook(previous); }
};

// The one exception type that the predicate installed at the start of the first test treats as
// silent, so for it no box is expected at all.
struct SilentError : std::runtime_error {
    SilentError() : std::runtime_error("silent") {}
};

} // namespace

// For each kind of failure, a click runs the handler once and the expected box appears or does
// not. The same action must then run again both by a click and by trigger().
TEST(Actions, HandlerErrorIsShownAndTheActionStaysUsable) {
    // The predicate decides by dynamic type, so anything derived from SilentError would be silent
    // too; it is cleared at the end of the test so later tests start without it.
    setSilentExceptionTest([](const std::exception &e) { return dynamic_cast<const SilentError *>(&e) != nullptr; });
    QMainWindow window;
    QToolBar *bar = window.addToolBar(QStringLiteral("tb"));
    // The window parents the action, so it is destroyed with the window; adding it to the toolbar
    // is what creates the tool button clicked below.
    auto *action = new TAction(QStringLiteral("aPost"), QStringLiteral("Провести"), &window);
    bar->addAction(action);
    window.show();
    auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(action));
    ASSERT_NE(button, nullptr);

    // An empty shown means no box. The second case throws an int, not a std::exception, and
    // expects the generic text.
    const struct {
        const char *what;
        std::function<void()> fail;
        QString shown; // empty: no box
    } cases[] = {
        {"database error", [] { throw std::runtime_error("Нарушение ограничения PK_PAY"); },
         QStringLiteral("Нарушение ограничения PK_PAY")},
        {"anything thrown", [] { throw 42; }, QStringLiteral("Неизвестная ошибка")},
        {"silent abort", [] { throw SilentError(); }, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new recorder per case, so boxes holds only this case's messages.
        Recorded recorded;
        int runs = 0;
        bool fail = true;
        // The handler is replaced on each pass and captures this pass's case, counter and flag by
        // reference.
        action->OnExecute = [&](TAction *) {
            ++runs;
            if (fail)
                c.fail();
        };
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(runs, 1);
        if (c.shown.isEmpty()) {
            EXPECT_TRUE(recorded.boxes.isEmpty());
        } else {
            // ASSERT ends this case when the count is wrong, so boxes[0] below is never read from
            // an empty list.
            ASSERT_EQ(recorded.boxes.size(), 1);
            EXPECT_EQ(recorded.boxes[0].type, TMsgDlgType::mtError);
            EXPECT_EQ(recorded.boxes[0].text, c.shown);
        }
        // The next command runs, by a click and by the program alike.
        fail = false;
        QTest::mouseClick(button, Qt::LeftButton);
        action->trigger();
        // 3 = the failing click + the second click + trigger(). A count of 1 here would mean the
        // action stayed blocked after the error.
        EXPECT_EQ(runs, 3);
        EXPECT_TRUE(action->isEnabled());
    }
    setSilentExceptionTest({});
}

// An exception from OnUpdate is shown and stops the run: OnExecute is not called (runs stays 0).
// Once the update handler stops throwing, the next trigger() executes.
TEST(Actions, ErrorOfTheUpdateHandlerIsShownToo) {
    Recorded recorded;
    // No parent and no widget: trigger() works on an action that is shown nowhere.
    TAction action(QStringLiteral("aCheck"), QStringLiteral("Проверить"), nullptr);
    bool fail = true;
    int runs = 0;
    action.OnUpdate = [&](TAction *) {
        if (fail)
            throw std::runtime_error("Таблица ROLE_INTERFACE недоступна");
    };
    action.OnExecute = [&](TAction *) { ++runs; };
    action.trigger();
    EXPECT_EQ(runs, 0);
    ASSERT_EQ(recorded.boxes.size(), 1);
    EXPECT_EQ(recorded.boxes[0].text, QStringLiteral("Таблица ROLE_INTERFACE недоступна"));
    fail = false;
    action.trigger();
    EXPECT_EQ(runs, 1);
}

// A trigger() issued from inside the running handler is not run again. Two outer triggers give 2,
// not endless recursion.
TEST(Actions, TriggerInsideItsOwnHandlerRunsOnce) {
    TAction action(QStringLiteral("aAgain"), QStringLiteral("Ещё раз"), nullptr);
    int runs = 0;
    action.OnExecute = [&](TAction *a) {
        ++runs;
        a->trigger();
    };
    action.trigger();
    action.trigger();
    EXPECT_EQ(runs, 2);
}

// Unlike trigger(), Execute() lets the handler's exception reach its caller, and it returns true
// when the handler completes.
TEST(Actions, ExecuteByTheProgramPassesTheErrorToItsCaller) {
    TAction action(QStringLiteral("aOpen"), QStringLiteral("Открыть"), nullptr);
    action.OnExecute = [](TAction *) { throw std::runtime_error("нет доступа"); };
    EXPECT_THROW(action.Execute(), std::runtime_error);
    action.OnExecute = [](TAction *) {};
    EXPECT_TRUE(action.Execute());
}

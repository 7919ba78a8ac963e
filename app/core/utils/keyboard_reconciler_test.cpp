/*
 * Drives KeyboardReconciler with real widgets in a shown window but a fake clock and keyboard: a
 * test sets clock and keyboardUp by hand and counts the hide and show calls. The lifecycle cases
 * focus a widget, leave, resume, settle and then check who has the focus, some changing the
 * widgets while away. The stray keyboard case waits in real time instead, because the delay comes
 * from a QTimer and not from the fake clock.
 */
#include "core/utils/keyboard_reconciler.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using zt::testing::spinUntil;

class KeyboardReconcilerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Resets first, since it would undo the fake hooks. After the first test attach does
        // nothing, because reset keeps the listeners installed.
        KeyboardReconciler::reset();
        KeyboardReconciler::now = [this] { return clock; };
        KeyboardReconciler::keyboard = {[this] { return keyboardUp; }, [this] { ++hides; },
                                        [this] { ++shows; }};
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        layout->addWidget(button);
        button->setFocusPolicy(Qt::StrongFocus);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        KeyboardReconciler::attach();
    }
    // Puts the default hooks back before the fixture's members go: the fakes capture this, and
    // destroying the window can still change the focus.
    void TearDown() override { KeyboardReconciler::reset(); }

    void focus(QWidget* widget) {
        widget->setFocus(Qt::OtherFocusReason);
        // A failed assertion here ends only this helper, not the test that called it.
        ASSERT_TRUE(spinUntil([&] { return widget->hasFocus(); }));
    }
    void leave() { KeyboardReconciler::onLifecycleChanged(Qt::ApplicationInactive); }
    void resume() { KeyboardReconciler::onLifecycleChanged(Qt::ApplicationActive); }
    // Lets the two frames and any zero-length delays pass.
    void settle() {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
    }
    void pointerUp() {
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        // Sent synchronously through the application's event filters, so the count of hides is
        // already back to 0 when this returns.
        QCoreApplication::sendEvent(button, &release);
    }

    QWidget window;
    QLineEdit* field = new QLineEdit;
    QPushButton* button = new QPushButton(QStringLiteral("other"));
    QDateTime clock = QDateTime(QDate(2026, 1, 1), QTime(12, 0));
    bool keyboardUp = false;
    int hides = 0;
    int shows = 0;
};

// The first return finds the focus gone and only sets it again, without calling show. The second
// finds the field still focused with its keyboard down, which is the case that calls show, hence
// exactly one.
TEST_F(KeyboardReconcilerTest, AFieldFocusedWhenLeavingGetsTheFocusBackAndTheKeyboardToo) {
    focus(field);
    keyboardUp = true;
    leave();
    field->clearFocus();  // the system takes the focus while the application is away
    keyboardUp = false;
    resume();
    settle();
    EXPECT_TRUE(field->hasFocus());

    // Still focused on return: the keyboard that was up is shown again.
    keyboardUp = true;
    leave();
    keyboardUp = false;
    resume();
    settle();
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(shows, 1);
}

TEST_F(KeyboardReconcilerTest, AFieldLeftShortlyBeforeLeavingIsRestoredOnlyWithin400Ms) {
    struct Case {
        int gapMs;
        bool restored;
    };
    // The limit is inclusive: 300 and 400 ms give the field back, while at 500 ms nothing is noted
    // on leaving and the return hides the keyboard once instead.
    for (const Case c : {Case{300, true}, Case{400, true}, Case{500, false}}) {
        focus(field);
        focus(button);
        clock = clock.addMSecs(c.gapMs);
        leave();
        resume();
        settle();
        EXPECT_EQ(field->hasFocus(), c.restored) << c.gapMs;
        EXPECT_EQ(hides, c.restored ? 0 : 1) << c.gapMs;
        hides = 0;
    }
}

// The clock never moves here, so an ordinary loss would lie 0 ms back and be restored; only the
// request makes the difference.
TEST_F(KeyboardReconcilerTest, ARequestedDropIsNotRestored) {
    focus(field);
    KeyboardReconciler::dropFocus();
    EXPECT_FALSE(field->hasFocus());
    settle();
    leave();
    resume();
    settle();
    EXPECT_FALSE(field->hasFocus());

    focus(field);
    // The button is just a way to name the window; the focus cleared is the field's.
    KeyboardReconciler::releaseFocus(button);
    EXPECT_FALSE(field->hasFocus());
    settle();
    leave();
    resume();
    settle();
    EXPECT_FALSE(field->hasFocus());
}

TEST_F(KeyboardReconcilerTest, AHiddenOrDisabledFieldIsNotRestored) {
    focus(field);
    leave();
    // Disabled after leaving, when the field is already noted for restoring, so the refusal has to
    // come from the check made on return.
    field->setEnabled(false);
    resume();
    settle();
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(hides, 1);
}

TEST_F(KeyboardReconcilerTest, AFieldsOwnConditionCanKeepTheFocusAway) {
    bool pickerOpen = true;
    KeyboardReconciler::setRestoreCondition(field, [&] { return !pickerOpen; });
    focus(field);
    leave();
    field->clearFocus();
    resume();
    settle();
    EXPECT_FALSE(field->hasFocus());

    // The condition is not registered again: it reads the variable on each return, so changing it
    // is enough.
    pickerOpen = false;
    focus(field);
    leave();
    field->clearFocus();
    resume();
    settle();
    EXPECT_TRUE(field->hasFocus());
}

TEST_F(KeyboardReconcilerTest, AFieldUnderANewerPageIsNotRestored) {
    window.hide();
    QWidget frame;
    auto* layout = new QVBoxLayout(&frame);
    auto* navigator = new Navigator;
    layout->addWidget(navigator);
    frame.resize(400, 300);
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    QLineEdit* pageField = nullptr;
    navigator->push(std::make_unique<ShownAtOncePageRoute>(RouteSettings{QStringLiteral("first"), {}}, [&] {
        pageField = new QLineEdit;
        return pageField;
    }));
    ASSERT_NE(pageField, nullptr);
    focus(pageField);
    leave();
    // Pushed while away, so the field was on the top route when it was noted and no longer is on
    // return.
    navigator->push(std::make_unique<ShownAtOncePageRoute>(RouteSettings{QStringLiteral("second"), {}}, [] {
        auto* next = new QPushButton(QStringLiteral("next"));
        next->setFocusPolicy(Qt::StrongFocus);
        return next;
    }));
    resume();
    settle();
    EXPECT_FALSE(pageField->hasFocus());
    EXPECT_EQ(hides, 1);
}

TEST_F(KeyboardReconcilerTest, LeavingAgainWithinTwoFramesReconcilesNothing) {
    focus(button);
    clock = clock.addSecs(1);  // the field's focus is long gone: the return hides the keyboard
    leave();
    KeyboardReconciler::onResume();
    leave();
    // The queued reconcile still carries the latest resume number; it stops because the
    // application is away again.
    settle();
    EXPECT_EQ(hides, 0);
    resume();
    settle();
    EXPECT_EQ(hides, 1);
}

TEST_F(KeyboardReconcilerTest, AStrayKeyboardIsHiddenAtMostThreeTimesUntilAPointerUp) {
    focus(button);
    keyboardUp = true;  // and it stays up, whatever is asked
    pointerUp();
    ASSERT_TRUE(spinUntil([&] { return hides == 3; }, 3000));
    // Long enough for the check that follows the third hide, which must not hide again.
    QTest::qWait(2 * KeyboardReconciler::kStrayCheckDelayMs);
    EXPECT_EQ(hides, 3);
    pointerUp();
    ASSERT_TRUE(spinUntil([&] { return hides == 6; }, 3000));

    // With a field focused the keyboard is not stray.
    hides = 0;
    // A check started after the sixth hide may still be pending; it looks at the focus again when
    // it fires and finds an editable field.
    focus(field);
    pointerUp();
    QTest::qWait(2 * KeyboardReconciler::kStrayCheckDelayMs);
    EXPECT_EQ(hides, 0);
}

// Needs no fixture: isEditable looks only at the widget and its parents, so nothing has to be
// shown, focused or attached.
TEST(KeyboardReconcilerEditableTest, OnlyWritableTextFieldsAreEditable) {
    QWidget window;
    auto* line = new QLineEdit(&window);
    auto* readOnly = new QLineEdit(&window);
    readOnly->setReadOnly(true);
    auto* button = new QPushButton(&window);
    EXPECT_TRUE(KeyboardReconciler::isEditable(line));
    EXPECT_FALSE(KeyboardReconciler::isEditable(readOnly));
    EXPECT_FALSE(KeyboardReconciler::isEditable(button));
    EXPECT_FALSE(KeyboardReconciler::isEditable(nullptr));
}

}  // namespace
}  // namespace zt

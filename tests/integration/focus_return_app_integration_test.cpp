// The text focus across leaving the window and coming back, in the whole application against the
// stand-in: the composer that lost the focus shortly before the window went to the back gets it
// again on return (within 400 ms, not after), and not while its emoji picker is open.

#include <gtest/gtest.h>

#include <QTest>
#include <QToolButton>

#include "core/connection/app_returns.h"
#include "core/utils/keyboard_reconciler.h"
#include "core/widgets/painted_list.h"
#include "features/chat/media/chat_media_services.h"
#include "features/chat/presentation/mentions/mention_text_field.h"
#include "features/chat/presentation/pane/chats_tab.h"
#include "features/chat/presentation/screens/chat_detail_screen.h"
#include "features/chat/presentation/widgets/message_input_bar.h"
#include "features/chat/presentation/widgets/message_list_view.h"
#include "features/home/main_navigation_screen.h"
#include "testing/fake_service/chats_state.h"
#include "testing/fake_service/messages_state.h"
#include "tests/integration/whole_app_fixture.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using zt::testing::spinUntil;

class FocusReturnAppTest : public zt::testing::WholeAppTest {
protected:
    void SetUp() override {
        WholeAppTest::SetUp();
        // A first-run question that arrives late opens over the chat and takes the focus the
        // composer is to get back.
        answeredFirstRunQuestionsEarlier();
        KeyboardReconciler::now = [this] { return clock_; };
    }
    void TearDown() override {
        KeyboardReconciler::now = [] { return QDateTime::currentDateTime(); };
        WholeAppTest::TearDown();
    }

    void seed() {
        const qint64 at = QDateTime::currentSecsSinceEpoch() - 600;
        const QJsonArray people{QJsonObject{{"user_id"_L1, user_->sub},
                                            {"username"_L1, u"ann"_s},
                                            {"role"_L1, u"owner"_s},
                                            {"joined_at"_L1, at},
                                            {"is_active"_L1, true}}};
        service_.state<fake::ChatsState>().chats[u"c1"_s] = QJsonObject{
            {"chat_id"_L1, u"c1"_s},    {"title"_L1, u"Tea room"_s}, {"created_by"_L1, user_->sub},
            {"created_at"_L1, at},      {"updated_at"_L1, at},       {"max_participants"_L1, 5},
            {"participants"_L1, people}};
        service_.state<fake::MessagesState>().chats[u"c1"_s] = {QJsonObject{{"message_id"_L1, u"m1"_s},
                                                                            {"chat_id"_L1, u"c1"_s},
                                                                            {"user_id"_L1, user_->sub},
                                                                            {"username"_L1, u"ann"_s},
                                                                            {"content"_L1, u"Kettle is on"_s},
                                                                            {"message_type"_L1, u"ic"_s},
                                                                            {"created_at"_L1, at + 60}}};
    }

    ChatDetailScreen* screen() { return view().findChild<ChatDetailScreen*>(); }

    MessageInputBarState* openChat() {
        ChatsTab* tab = nullptr;
        EXPECT_TRUE(spinUntil([&] { return (tab = view().findChild<ChatsTab*>()) != nullptr; }, 10000));
        if (!tab) {
            return nullptr;
        }
        PaintedList* rows = nullptr;
        EXPECT_TRUE(spinUntil(
            [&] {
                for (PaintedList* l : tab->list()->findChildren<PaintedList*>())
                    if (l->model() && l->model()->indexOf(u"chat-row-c1"_s) >= 0)
                        rows = l;
                return rows != nullptr;
            },
            10000));
        if (!rows) {
            return nullptr;
        }
        const QPoint rowAt = rows->rowRect(rows->model()->indexOf(u"chat-row-c1"_s)).center().toPoint();
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rowAt);
        EXPECT_TRUE(spinUntil([&] { return screen() && screen()->listView(); }, 10000));
        return screen() ? screen()->findChild<MessageInputBarState*>() : nullptr;
    }

    // The focus on a control that is not a text field, as a click on it leaves it.
    static void moveFocusTo(QWidget* control) {
        control->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(spinUntil([&] { return control->hasFocus(); }));
    }

    // Another window takes the front, then ours comes back, as switching applications does; the
    // window gives the focus back to the control that had it. Each step waits until the application
    // has seen it: the window's state is read after its events, and the reconciler puts the focus
    // right two frames after the return, both later than the window's own change on a loaded machine.
    void switchAwayAndBack(qint64 awayAfterMs) {
        clock_ = clock_.addMSecs(awayAfterMs);
        other_.show();
        other_.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other_));
        ASSERT_TRUE(spinUntil([] { return appLifecycleNow() == AppLifecycleState::inactive; }));
        view().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view()));
        ASSERT_TRUE(spinUntil([] {
            return appLifecycleNow() == AppLifecycleState::resumed && !KeyboardReconciler::isSettling();
        }));
    }

    QDateTime clock_ = QDateTime(QDate(2026, 3, 1), QTime(9, 0));
    QWidget other_;
};

TEST_F(FocusReturnAppTest, TheComposerGetsTheFocusBackOnlyWhenItLostItJustBeforeLeaving) {
    seed();
    signInEarlier();
    startApp();
    view().resize(1200, 800);
    view().show();
    view().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view()));
    ASSERT_TRUE(spinUntil([&] { return view().findChild<MainNavigationScreen*>() != nullptr; }, 10000));
    MessageInputBarState* bar = openChat();
    ASSERT_NE(bar, nullptr);
    QWidget* field = bar->field();

    struct Case {
        const char* name;
        qint64 gapMs;
        bool restored;
    };
    for (const Case c : {Case{"left 300 ms before", 300, true}, Case{"left exactly 400 ms before", 400, true},
                         Case{"left 500 ms before", 500, false}}) {
        field->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(spinUntil([&] { return field->hasFocus(); })) << c.name;
        moveFocusTo(bar->emojiButton());  // the user's click went elsewhere
        switchAwayAndBack(c.gapMs);
        EXPECT_EQ(field->hasFocus(), c.restored) << c.name;
    }

    // The picker takes the focus from the field on purpose: coming back leaves it with the picker.
    field->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(spinUntil([&] { return field->hasFocus(); }));
    QTest::mouseClick(bar->emojiButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return bar->pickerOpen(); }));
    moveFocusTo(bar->emojiButton());
    switchAwayAndBack(0);
    EXPECT_FALSE(field->hasFocus());
    EXPECT_TRUE(bar->pickerOpen());
}

}  // namespace
}  // namespace zt

// A held message in the whole application against the stand-in, in a real window as a new user
// would try it: the chat opens in the pane beside the list, a right click on another's bubble lifts
// it into the hold menu, a quick reaction lands on the message and is taken back the same way, the
// line is translated (consent, the sheet, "Translate this message") and then reported.

#include <gtest/gtest.h>

#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "core/widgets/painted_list.h"
#include "features/chat/presentation/bloc/messages_bloc.h"
#include "features/chat/presentation/pane/chat_pane_controller.h"
#include "features/chat/presentation/pane/chats_tab.h"
#include "features/chat/presentation/screens/chat_detail_screen.h"
#include "features/chat/presentation/widgets/hold_menu_page.h"
#include "features/chat/presentation/widgets/message_list_view.h"
#include "features/chat/presentation/widgets/message_row.h"
#include "features/chat/presentation/widgets/message_row_layout.h"
#include "features/chat/presentation/widgets/report_dialog.h"
#include "features/home/main_navigation_screen.h"
#include "testing/fake_service/chat_extras_state.h"
#include "testing/fake_service/chats_state.h"
#include "testing/fake_service/messages_state.h"
#include "tests/integration/whole_app_fixture.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using zt::testing::spinUntil;

class HeldMessageAppTest : public zt::testing::WholeAppTest {
protected:
    // With ZT_LOOK_DIR set, the window as it is now, for looking at.
    void keep(const QString& name) {
        // An unset variable reads as an empty string, so an ordinary run writes no files. The
        // result of the save is not checked: a picture that can't be written does not fail the
        // test.
        const QString dir = qEnvironmentVariable("ZT_LOOK_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            view().grab().save(dir + u"/held_"_s + name + u".png"_s);
        }
    }

    void seed() {
        // Ten minutes back, in seconds. The message below is stamped at + 60, nine minutes ago, so
        // it is later than the chat and the joining of its members but still in the past.
        const qint64 at = QDateTime::currentSecsSinceEpoch() - 600;
        const QJsonArray people{QJsonObject{{"user_id"_L1, user_->sub},
                                            {"username"_L1, u"ann"_s},
                                            {"role"_L1, u"owner"_s},
                                            {"joined_at"_L1, at},
                                            {"is_active"_L1, true}},
                                QJsonObject{{"user_id"_L1, u"bob"_s},
                                            {"username"_L1, u"bob"_s},
                                            {"role"_L1, u"member"_s},
                                            {"joined_at"_L1, at},
                                            {"is_active"_L1, true}}};
        service_.state<fake::ChatsState>().chats[u"c1"_s] =
            QJsonObject{{"chat_id"_L1, u"c1"_s},    {"title"_L1, u"Tavern"_s}, {"created_by"_L1, user_->sub},
                        {"created_at"_L1, at},      {"updated_at"_L1, at},     {"max_participants"_L1, 5},
                        {"participants"_L1, people}};
        // Stored under the same "c1" as the chat, which ties the two together. The author is bob
        // and not the signed-in account, so the test holds another person's bubble and the report
        // names bob.
        service_.state<fake::MessagesState>().chats[u"c1"_s] = {
            QJsonObject{{"message_id"_L1, u"m1"_s},
                        {"chat_id"_L1, u"c1"_s},
                        {"user_id"_L1, u"bob"_s},
                        {"username"_L1, u"bob"_s},
                        {"content"_L1, u"Bonjour tout le monde"_s},
                        {"message_type"_L1, u"ic"_s},
                        {"created_at"_L1, at + 60}}};
    }

    ChatDetailScreen* screen() { return view().findChild<ChatDetailScreen*>(); }
    HoldMenuPage* menu() { return view().findChild<HoldMenuPage*>(); }
    // Hidden buttons with the same object name are passed over, so a null answer means that there
    // is nothing to click right now, not that no such button exists.
    QPushButton* button(const QString& key) {
        for (QPushButton* b : view().findChildren<QPushButton*>())
            if (b->isVisible() && b->objectName() == key)
                return b;
        return nullptr;
    }
    // True says only that the button turned up within 5 s and got the click. What the click causes
    // comes later, so callers wait for the effect themselves.
    bool click(const QString& key) {
        if (!spinUntil([&] { return button(key) != nullptr; }, 5000))
            return false;
        QTest::mouseClick(button(key), Qt::LeftButton);
        return true;
    }
    // A right click on the bubble of m1, then the menu fully open.
    bool hold() {
        // Needs an open chat screen with its list: neither pointer is checked here. An empty
        // bubble rectangle means that m1 has no place on screen yet, and the hold is given up.
        MessageListView* list = screen()->listView();
        const HoldPreviewBoundary b = list->bubbleBoundary(u"m1"_s);
        if (b.rect.isEmpty())
            return false;
        // The boundary is in the coordinates of the message list view, while the event goes to the
        // viewport of the list inside it, so the point is mapped across first.
        const QPoint at = list->list().viewport()->mapFrom(list, b.rect.center().toPoint());
        // A right click made with QTest sends only mouse events to the widget, so the context-menu
        // event is built by hand. sendEvent delivers it before returning, which lets it live on
        // the stack.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->list().viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(list->list().viewport(), &event);
        return spinUntil([&] { return menu() && menu()->progress() >= 1; }, 5000);
    }
    // Reactions are keyed by user id, each with the emojis of that user. A missing m1 gives an
    // empty map, the same as a message nobody reacted to.
    ReactionMap reactionsOfM1() {
        for (const Message& m : screen()->messagesBloc()->state().messages)
            if (m.messageId == u"m1"_s)
                return m.reactions;
        return {};
    }
};

TEST_F(HeldMessageAppTest, HoldReactTakeBackTranslateAndReport) {
    seed();
    signInEarlier();
    startApp();
    view().resize(1300, 800);
    view().show();
    ASSERT_TRUE(spinUntil([&] { return view().findChild<MainNavigationScreen*>() != nullptr; }, 10000));
    ChatsTab* tab = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (tab = view().findChild<ChatsTab*>()) != nullptr; }, 10000));
    // The row is clicked only once the two-pane layout is in force, since the layout decides
    // whether the chat opens in the pane or over the list.
    ASSERT_TRUE(spinUntil([&] { return ChatPaneController::instance().isShowingPane(); }, 5000))
        << "two panes";

    // Open the chat from its row: it shows in the pane, not over the list.
    PaintedList* rows = nullptr;
    // The chats tab can hold several painted lists. The right one is known by its model having the
    // row key; indexOf is negative in a model without it.
    ASSERT_TRUE(spinUntil(
        [&] {
            for (PaintedList* l : tab->list()->findChildren<PaintedList*>())
                if (l->model() && l->model()->indexOf(u"chat-row-c1"_s) >= 0)
                    rows = l;
            return rows != nullptr;
        },
        10000));
    // The click goes to the list's viewport at the middle of the row's rectangle, as there is no
    // row widget to aim at.
    const QPoint rowAt = rows->rowRect(rows->model()->indexOf(u"chat-row-c1"_s)).center().toPoint();
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rowAt);
    ASSERT_TRUE(spinUntil([&] { return screen() && screen()->listView(); }, 10000));
    EXPECT_TRUE(tab->pane()->isAncestorOf(screen()));
    // The screen and its list can be there before the message is laid out, and hold() fails on an
    // empty rectangle.
    ASSERT_TRUE(
        spinUntil([&] { return !screen()->listView()->bubbleBoundary(u"m1"_s).rect.isEmpty(); }, 10000));

    keep(u"pane_1300"_s);
    // React from the bar, then take it back the same way.
    ASSERT_TRUE(hold());
    keep(u"menu_1300"_s);
    EXPECT_TRUE(screen()->listView()->rowKind().lifted(u"m1"_s));
    ASSERT_TRUE(click(u"reaction-option-👍"_s));
    ASSERT_TRUE(spinUntil([&] { return reactionsOfM1().value(user_->sub).contains(u"👍"_s); }, 5000));
    EXPECT_FALSE(screen()->listView()->rowKind().lifted(u"m1"_s)) << "the bubble is back";
    // The second hold offers the same button for an emoji already given, and choosing it again
    // removes the reaction: one button both sets and clears.
    ASSERT_TRUE(hold());
    ASSERT_NE(button(u"reaction-option-👍"_s), nullptr);
    ASSERT_TRUE(click(u"reaction-option-👍"_s));
    ASSERT_TRUE(spinUntil([&] { return !reactionsOfM1().value(user_->sub).contains(u"👍"_s); }, 5000));

    // Translate it: consent once, then the sheet.
    ASSERT_TRUE(hold());
    // Menu, consent and sheet follow one another, and each click() waits for its own button, so no
    // extra wait is needed between them.
    ASSERT_TRUE(click(u"message-translate-option"_s));
    ASSERT_TRUE(click(u"translate_consent_allow"_s));
    ASSERT_TRUE(click(u"translate_this_message"_s));
    ASSERT_TRUE(spinUntil(
        [&] {
            // Read anew on each try, because the row is laid out again when the translation
            // arrives. The index is negative while the row is missing, and the layout may be null;
            // a footer reading "Show original" shows that the translated text is on display.
            MessageListView* list = screen()->listView();
            const qsizetype index = list->rowForMessageId(u"m1"_s);
            const auto* l =
                index >= 0 ? static_cast<const MessageRowLayout*>(list->list().layoutOf(index)) : nullptr;
            return l && l->footerToggle == u"Show original"_s;
        },
        10000));

    // The old menu must be gone before the next hold(): that one looks for any hold menu at full
    // progress and could take a leftover page for the new one.
    EXPECT_TRUE(spinUntil([&] { return menu() == nullptr; }, 3000))
        << "menu left " << (menu() ? menu()->progress() : -1) << " landed " << (menu() && menu()->landed());
    keep(u"translated_1300"_s);
    // Report it.
    ASSERT_TRUE(hold());
    QPushButton* reportEntry = nullptr;
    // The report entry is found by its visible label among the menu's own buttons, so a change of
    // that wording has to be made here too.
    for (QPushButton* b : menu()->findChildren<QPushButton*>())
        if (b->text() == u"Report"_s)
            reportEntry = b;
    ASSERT_NE(reportEntry, nullptr);
    QTest::mouseClick(reportEntry, Qt::LeftButton);
    ReportDialog* dialog = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (dialog = view().findChild<ReportDialog*>()) != nullptr; }, 5000));
    dialog->chooseReason(u"spam"_s);
    keep(u"report_1300"_s);
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return service_.state<fake::ChatExtrasState>().reports.size() == 1; }, 5000));
    const QJsonObject report = service_.state<fake::ChatExtrasState>().reports.first().toObject();
    EXPECT_EQ(report.value("content_id"_L1).toString(), u"m1"_s);
    EXPECT_EQ(report.value("reported_username"_L1).toString(), u"bob"_s);

    // Narrower than 840: the same chat goes full-window over the list; wide again, back in the pane.
    view().resize(839, 800);
    // At 839, one pixel under the limit, the controller holds the open chat as pending and the
    // screen is shown outside the pane. screen() is asked for again on each try, and checked for
    // null, as the old one may go before the new one is up.
    ASSERT_TRUE(spinUntil([&] { return ChatPaneController::instance().pendingChat().has_value(); }, 5000));
    ASSERT_TRUE(spinUntil([&] { return screen() && !tab->pane()->isAncestorOf(screen()); }, 5000));
    keep(u"narrow_839"_s);
    view().resize(1300, 800);
    ASSERT_TRUE(spinUntil([&] { return screen() && tab->pane()->isAncestorOf(screen()); }, 5000));
}

}  // namespace
}  // namespace zt

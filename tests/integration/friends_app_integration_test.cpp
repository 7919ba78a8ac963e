// Friends and direct messages in the whole application against the stand-in, through the real
// window: the account adds another person by username on the add-friend screen; a scripted second
// client accepts (the friends list reloads on the socket's friend event), opens a direct chat and
// writes in it; the new chat comes first in the direct messages, unread; opening it marks it read.

#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "features/chat/presentation/direct/direct_messages_view.h"
#include "features/chat/presentation/pane/chat_pane_controller.h"
#include "features/chat/presentation/screens/chat_detail_screen.h"
#include "features/chat/presentation/widgets/fit_above_keyboard.h"
#include "features/chat_list/presentation/chat_sections.h"
#include "features/friends/friends_services.h"
#include "features/friends/presentation/add_friend_screen.h"
#include "features/friends/presentation/friends_screen.h"
#include "features/home/main_navigation_screen.h"
#include "testing/fake_service/friends_state.h"
#include "testing/fake_service/profiles_state.h"
#include "testing/fake_service/service_bases.h"
#include "tests/integration/whole_app_fixture.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using zt::testing::await;
using zt::testing::spinUntil;

class FriendsAppTest : public zt::testing::WholeAppTest {
protected:
    void person(const QString& id, const QString& username) {
        service_.state<fake::ProfilesState>().byUserId[id] =
            QJsonObject{{"user_id"_L1, id}, {"username"_L1, username}, {"display_name"_L1, username}};
    }
};

TEST_F(FriendsAppTest, AddAFriendWhoAcceptsAndWritesFirst) {
    signInEarlier();
    person(user_->sub, u"ann"_s);
    person(u"bo-id"_s, u"bo"_s);
    startApp();
    ASSERT_NE(app(), nullptr) << "the start failed";
    view().resize(1000, 760);
    view().show();
    ASSERT_TRUE(spinUntil([] { return MainNavigationScreen::globalKey() != nullptr; }, 10000));
    ASSERT_TRUE(spinUntil([&] { return !service_.log().socketConnects().empty(); }, 10000));

    // The friends tab, then the add-friend screen: "bo" by username.
    MainNavigationScreen::globalKey()->switchToTab(2);
    ASSERT_TRUE(spinUntil([&] { return view().findChild<FriendsScreen*>() != nullptr; }, 5000));
    FriendsScreen* friends = view().findChild<FriendsScreen*>();
    friends->addFriendButton()->click();
    ASSERT_TRUE(spinUntil([&] { return view().findChild<AddFriendScreen*>() != nullptr; }, 5000));
    AddFriendScreen* add = view().findChild<AddFriendScreen*>();
    add->field()->setText(u"  bo "_s);
    add->sendButton()->click();
    ASSERT_TRUE(spinUntil([&] { return add->successCard()->isVisibleTo(add); }, 10000));
    EXPECT_EQ(add->successText()->text(), u"Friend request sent to @bo"_s);
    EXPECT_TRUE(add->field()->text().isEmpty());
    // The shell may build the tab again meanwhile: always read the live one.
    auto live = [&]() -> FriendsScreen* { return view().findChild<FriendsScreen*>(); };
    ASSERT_TRUE(spinUntil([&] { return live() && live()->bloc().state().pendingSent.size() == 1; }, 10000));

    // The second client: bo accepts, opens a direct chat and writes in it.
    testing::FakeIdTokenSource boToken;
    boToken.token = u"bo-id"_s;
    HttpService bo(boToken);
    const QString friendsBase = service_.url(fake::base::friends).toString();
    const HttpResponse accepted = await(
        bo.put(friendsBase + u"/friends/requests/"_s + HttpService::pathSegment(user_->sub) + u"/accept"_s));
    ASSERT_EQ(accepted.statusCode, 200);
    ASSERT_TRUE(spinUntil([&] { return live() && live()->bloc().state().friends.size() == 1; }, 10000));
    EXPECT_EQ(live()->bloc().state().friends.first().username, u"bo"_s);

    const HttpResponse opened = await(bo.post(service_.url(fake::base::chat).toString() + u"/chats/direct"_s,
                                              QJsonObject{{"user_id", user_->sub}}));
    ASSERT_EQ(opened.statusCode, 201);
    const QString chatId =
        QJsonDocument::fromJson(opened.body.toUtf8()).object().value("chat_id"_L1).toString();
    const HttpResponse sent = await(bo.post(service_.url(fake::base::messages).toString() + u"/messages"_s,
                                            QJsonObject{{"chat_id", chatId},
                                                        {"content", "Hey, welcome aboard!"},
                                                        {"message_type", "ooc"},
                                                        {"temp_message_id", "t-1"}}));
    ASSERT_EQ(sent.statusCode, 201);

    // The new chat is first in the direct messages, unread.
    DirectMessagesService& direct = locator::locator().get<DirectMessagesService>();
    ASSERT_TRUE(spinUntil(
        [&] { return !direct.visible().isEmpty() && direct.visible().first().id == chatId; }, 10000));
    EXPECT_TRUE(direct.visible().first().direct->unread);
    EXPECT_GE(direct.unreadCount(), 1);
    MainNavigationScreen::globalKey()->switchToTab(0);
    ChatSections::show(1);
    DirectMessagesView* list = view().findChild<DirectMessagesView*>();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(spinUntil([&] { return list->items().value(0).id == chatId; }, 5000));

    // Opening it marks it read.
    openChat(list, list->items().first());
    ASSERT_TRUE(spinUntil([&] { return !direct.byId(chatId)->direct->unread; }, 10000));
    EXPECT_EQ(direct.unreadCount(), 0);

    // The new chat wears the safety notice over the list, in the keyboard fitting; its block asks
    // with the screen's own confirmation.
    ChatDetailScreen* screen = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (screen = view().findChild<ChatDetailScreen*>()) != nullptr; }, 5000));
    EXPECT_TRUE(screen->showsSafetyNotice());
    auto* notice = screen->findChild<QWidget*>(u"dm-safety-"_s + chatId);
    ASSERT_NE(notice, nullptr);
    EXPECT_NE(qobject_cast<FitAboveKeyboard*>(notice->parentWidget()), nullptr);
    EXPECT_EQ(screen->findChildren<QWidget*>(u"dm-safety-"_s + chatId).size(), 1);
    auto* block = notice->findChild<QPushButton*>(u"dm-safety-block"_s);
    ASSERT_NE(block, nullptr);
    block->click();
    QPushButton* confirm = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            for (QWidget* w : QApplication::allWidgets()) {
                if (w->objectName() == u"block-user-confirm"_s) {
                    confirm = qobject_cast<QPushButton*>(w);
                }
            }
            return confirm != nullptr;
        },
        5000));
    EXPECT_EQ(confirm->text(), u"Block User"_s);
}

}  // namespace
}  // namespace zt

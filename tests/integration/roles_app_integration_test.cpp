// Roles in the whole application against the stand-in, in a real window: the owner opens the roles
// screen of their chat, adds the Moderator preset, gives it to a member in the member roles sheet,
// creates a second role in the role editor and drags it above the first; the stand-in holds each
// result. Then a member joins an open channel of another chat from its unjoined tile, which puts the
// channel into the chat list and opens it.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/navigation/navigator.h"
#include "core/services/chat_service.h"
#include "features/chat/domain/feature_switches.h"
#include "features/chat/presentation/bloc/chats_bloc.h"
#include "features/chat/presentation/channels/channel_actions.h"
#include "features/chat/presentation/channels/channel_settings_links.h"
#include "features/chat/presentation/channels/channel_tiles.h"
#include "features/chat/presentation/channels/channels_sheet.h"
#include "features/chat/presentation/widgets/new_in_chat.h"
#include "features/chat/roles/presentation/member_roles_sheet.h"
#include "features/chat/roles/presentation/role_editor_screen.h"
#include "features/chat/roles/presentation/roles_screen.h"
#include "features/world/world_services.h"
#include "libs/async/detach.h"
#include "testing/fake_service/chats_routes_support.h"
#include "testing/fake_service/chats_state.h"
#include "testing/fake_service/roles_state.h"
#include "tests/integration/whole_app_fixture.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using zt::testing::spinUntil;

class RolesAppTest : public zt::testing::WholeAppTest {
protected:
    // The user's own chat with Tess in it, known to the roles routes with no roles yet.
    void seedOwnChat() {
        fake::ChatsState& chats = service_.state<fake::ChatsState>();
        QJsonObject row = fake::chats::newChat(chats, user_->sub, u"Night Watch"_s, 1'700'000'000);
        fake::chats::addMember(row, u"user_tess"_s, 1'700'000'100);
        chatId_ = row.value("chat_id"_L1).toString();
        chats.chats[chatId_] = row;
        service_.state<fake::RolesState>().chats[chatId_];
    }

    std::optional<Chat> listed(const QString& id) {
        for (const Chat& chat : app()->chatsBloc().state().chats) {
            if (chat.id == id) {
                return chat;
            }
        }
        return std::nullopt;
    }
    const fake::RolesState::ChatRoles& served() { return service_.state<fake::RolesState>().chats[chatId_]; }
    QString servedRoleId(const QString& name) {
        for (const QJsonValue& v : served().roles) {
            if (v.toObject().value("name"_L1).toString() == name) {
                return v.toObject().value("id"_L1).toString();
            }
        }
        return {};
    }
    template <typename T>
    T* named(const QString& name) {
        for (T* w : view().findChildren<T*>(name)) {
            if (w->isVisible()) {
                return w;
            }
        }
        return nullptr;
    }

    QString chatId_;
};

TEST_F(RolesAppTest, OwnerCreatesGivesAndReordersRoles) {
    signInEarlier();
    seedOwnChat();
    startApp();
    ASSERT_NE(app(), nullptr) << "the start failed";
    view().resize(1100, 800);
    view().show();
    ASSERT_TRUE(spinUntil([&] { return listed(chatId_).has_value(); }, 10000));
    // The service's feature answer turns roles on.
    zt::testing::await(locator::locator().get<ChatService>().getFeatures());
    ASSERT_TRUE(RolesSwitch::on().value());
    // The chat screen's new mark of the roles row applies to the owner's chat.
    const Chat chat = *listed(chatId_);
    EXPECT_TRUE(NewInChat::rolesShown(chat, user_->sub));
    EXPECT_FALSE(NewInChat::channelBackgroundsShown(chat, user_->sub));  // not a channel
    Navigator* root = view().findChild<Navigator*>();
    ASSERT_NE(root, nullptr);

    // The roles page, from the roles row of the chat's settings as the chat list opens them.
    async::detach(openChatSettingsPage(root->top()->content(), chat, ChannelsHost::of(root)), u"settings"_s);
    ASSERT_TRUE(
        spinUntil([&] { return view().findChild<QWidget*>(u"chat-settings-roles"_s) != nullptr; }, 10000));
    QWidget* rolesRow = view().findChild<QWidget*>(u"chat-settings-roles"_s);
    QTest::mouseClick(rolesRow, Qt::LeftButton, {}, rolesRow->rect().center());
    ASSERT_TRUE(spinUntil([&] { return named<QPushButton>(u"roles-add-moderator"_s) != nullptr; }, 10000));
    named<QPushButton>(u"roles-add-moderator"_s)->click();
    ASSERT_TRUE(spinUntil([&] { return !servedRoleId(u"Moderator"_s).isEmpty(); }, 10000));
    const QString moderator = servedRoleId(u"Moderator"_s);
    ASSERT_TRUE(spinUntil([&] { return named<QWidget>(u"role-row-"_s + moderator) != nullptr; }, 10000));

    auto* screen = view().findChild<RolesScreen*>();
    ASSERT_NE(screen, nullptr);
    async::detach(showMemberRolesSheet(screen, chat, user_->sub, u"tess"_s, u"user_tess"_s), u"sheet"_s);
    ASSERT_TRUE(spinUntil([&] { return named<QCheckBox>(u"member-role-"_s + moderator) != nullptr; }, 10000));
    named<QCheckBox>(u"member-role-"_s + moderator)->click();
    ASSERT_TRUE(spinUntil(
        [&] { return served().memberRoles.value("user_tess"_L1).toArray().contains(QJsonValue(moderator)); },
        10000));
    ASSERT_TRUE(spinUntil(
        [&] {
            // Rebuilt after the change; between two builds there is no box to look at.
            QCheckBox* box = named<QCheckBox>(u"member-role-"_s + moderator);
            return box && box->isChecked();
        },
        10000));
    root->pop();  // the sheet

    ASSERT_TRUE(spinUntil([&] { return named<QPushButton>(u"roles-create"_s) != nullptr; }, 10000));
    named<QPushButton>(u"roles-create"_s)->click();
    ASSERT_TRUE(spinUntil([&] { return named<QLineEdit>(u"role-name"_s) != nullptr; }, 10000));
    named<QLineEdit>(u"role-name"_s)->setText(u"Lookout"_s);
    named<QPushButton>(u"role-save"_s)->click();
    ASSERT_TRUE(spinUntil([&] { return !servedRoleId(u"Lookout"_s).isEmpty(); }, 10000));
    ASSERT_TRUE(spinUntil([&] { return !view().findChild<RoleEditorScreen*>()->busy(); }, 10000));
    root->pop();  // the editor, now on the created role and with nothing to lose

    ASSERT_TRUE(spinUntil(
        [&] { return named<QWidget>(u"role-row-"_s + servedRoleId(u"Lookout"_s)) != nullptr; }, 10000));
    screen->moveRole(1, 0);
    ASSERT_TRUE(spinUntil(
        [&] {
            return served().roles.size() == 2 &&
                   served().roles[0].toObject().value("name"_L1).toString() == u"Lookout"_s;
        },
        10000));
    EXPECT_EQ(served().roles[1].toObject().value("name"_L1).toString(), u"Moderator"_s);
}

TEST_F(RolesAppTest, JoiningAnOpenChannelListsAndOpensIt) {
    signInEarlier();
    fake::ChatsState& chats = service_.state<fake::ChatsState>();
    QJsonObject main = fake::chats::newChat(chats, u"user_kestrel"_s, u"The Guild"_s, 1'700'000'000);
    fake::chats::addMember(main, user_->sub, 1'700'000'100);
    const QString mainId = main.value("chat_id"_L1).toString();
    QJsonObject tavern =
        fake::chats::newChat(chats, u"user_kestrel"_s, u"The Guild · tavern"_s, 1'700'000'000);
    const QString tavernId = tavern.value("chat_id"_L1).toString();
    tavern.insert("channel"_L1,
                  QJsonObject{{"parent_id"_L1, mainId}, {"name"_L1, u"tavern"_s}, {"access"_L1, u"open"_s}});
    main.insert("channels"_L1, QJsonArray{QJsonObject{
                                   {"id"_L1, tavernId}, {"name"_L1, u"tavern"_s}, {"access"_L1, u"open"_s}}});
    chats.chats[mainId] = main;
    chats.chats[tavernId] = tavern;
    startApp();
    ASSERT_NE(app(), nullptr) << "the start failed";
    view().resize(1100, 800);
    view().show();
    ASSERT_TRUE(spinUntil([&] { return listed(mainId).has_value(); }, 10000));
    EXPECT_FALSE(listed(tavernId).has_value());

    Navigator* root = view().findChild<Navigator*>();
    auto* tile = new UnjoinedChannelTile(*listed(mainId), listed(mainId)->channels.value(0), root);
    tile->show();
    tile->join();
    tile->join();  // a second tap while joining sends nothing more
    ASSERT_TRUE(spinUntil([&] { return listed(tavernId).has_value(); }, 10000));
    int joins = 0;
    for (const auto& request : service_.log().requests()) {
        joins += request.method == "POST"_L1 && request.path.endsWith(u"/join"_s) ? 1 : 0;
    }
    EXPECT_EQ(joins, 1);
    EXPECT_TRUE(fake::chats::isActiveMember(service_.state<fake::ChatsState>().chats[tavernId], user_->sub));
    delete tile;

    // A channel that takes requests: asking marks it pending, withdrawing unmarks it on both sides.
    QJsonObject quests = fake::chats::newChat(chats, u"user_kestrel"_s, u"quests"_s, 1'700'000'000);
    const QString questsId = quests.value("chat_id"_L1).toString();
    quests.insert("channel"_L1,
                  QJsonObject{{"parent_id"_L1, mainId}, {"name"_L1, u"quests"_s}, {"access"_L1, u"ask"_s}});
    chats.chats[questsId] = quests;
    JoinRequestsCubit& pending = locator::locator().get<JoinRequestsCubit>();
    zt::testing::await(askToJoinChannel(questsId, mainId));
    EXPECT_TRUE(pending.state().requestedChatIds.contains(questsId));
    EXPECT_EQ(service_.state<fake::ChatsState>().joinRequests.size(), 1);
    zt::testing::await(cancelChannelRequest(questsId));
    EXPECT_FALSE(pending.state().requestedChatIds.contains(questsId));
    EXPECT_TRUE(service_.state<fake::ChatsState>().joinRequests.isEmpty());
    // Withdrawing again: the service has nothing to withdraw, and the failure reaches the caller.
    EXPECT_TRUE(zt::testing::failsWith<WorldException>(cancelChannelRequest(questsId)));
}

}  // namespace
}  // namespace zt

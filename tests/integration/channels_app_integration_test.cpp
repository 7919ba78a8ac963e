// Channels in the whole application against the stand-in, in a real window: the owner opens the
// channels panel of their chat over the main screen, creates a channel while its price changes (the
// dialog comes back with the new price and the same request), renames it, drags the second channel
// above the first and opens the new channel's members; the stand-in holds each result.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include "core/navigation/navigator.h"
#include "core/services/chat_service.h"
#include "features/chat/domain/feature_switches.h"
#include "features/chat/presentation/bloc/chats_bloc.h"
#include "features/chat/presentation/channels/channel_dialogs.h"
#include "features/chat/presentation/channels/channel_members_sheet.h"
#include "features/chat/presentation/channels/channels_sheet.h"
#include "libs/async/detach.h"
#include "testing/fake_service/chats_routes_support.h"
#include "testing/fake_service/chats_state.h"
#include "testing/fake_service/service_bases.h"
#include "tests/integration/whole_app_fixture.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using zt::testing::spinUntil;

class ChannelsAppTest : public zt::testing::WholeAppTest {
protected:
    // Gives a copy out of the bloc's state, or nullopt while the chat is not in the loaded list;
    // the test waits for a value before it dereferences one.
    std::optional<Chat> listed(const QString& id) {
        for (const Chat& chat : app()->chatsBloc().state().chats) {
            if (chat.id == id) {
                return chat;
            }
        }
        return std::nullopt;
    }
    // A reference, so a change made through it, such as a new price, is in force for the next
    // request.
    fake::ChatsState& chats() { return service_.state<fake::ChatsState>(); }
    // The stand-in's channels of the chat, by position.
    QStringList servedChannels(const QString& mainId) {
        // Pairs compare by position first and by name second, so two channels with an equal
        // position would come out in name order.
        QList<QPair<int, QString>> found;
        for (const auto& [id, row] : chats().chats) {
            const QJsonObject facts = row.value("channel"_L1).toObject();
            // A chat with no channel facts yields an empty object and so an empty parent id, which
            // keeps main chats out of the result.
            if (facts.value("parent_id"_L1).toString() == mainId) {
                found.append({facts.value("position"_L1).toInt(), facts.value("name"_L1).toString()});
            }
        }
        std::sort(found.begin(), found.end());
        QStringList names;
        for (const auto& [position, name] : found) {
            names.append(name);
        }
        return names;
    }
    // Null when there is no route or when the top route holds another kind of widget, so a
    // non-null answer also tells that this very dialog is on top.
    template <typename T>
    T* top() {
        Navigator* root = view().findChild<Navigator*>();
        return root && root->top() ? qobject_cast<T*>(root->top()->content()) : nullptr;
    }
};

TEST_F(ChannelsAppTest, OwnerCreatesRenamesReordersAndOpensMembers) {
    signInEarlier();
    QJsonObject main = fake::chats::newChat(chats(), user_->sub, u"Night Watch"_s, 1'700'000'000);
    fake::chats::addMember(main, u"user_tess"_s, 1'700'000'100);
    const QString mainId = main.value("chat_id"_L1).toString();
    chats().chats[mainId] = main;
    QJsonObject yard = fake::chats::newChat(chats(), user_->sub, u"Night Watch #yard"_s, 1'700'000'000);
    const QString yardId = yard.value("chat_id"_L1).toString();
    // These facts are what make an ordinary chat a channel of the main one. Position 0 leaves the
    // place after it for the channel created below.
    yard.insert(
        "channel"_L1,
        QJsonObject{
            {"parent_id"_L1, mainId}, {"name"_L1, u"yard"_s}, {"access"_L1, u"open"_s}, {"position"_L1, 0}});
    chats().chats[yardId] = yard;
    startApp();
    ASSERT_NE(app(), nullptr) << "the start failed";
    view().resize(1100, 800);
    view().show();
    ASSERT_TRUE(spinUntil([&] { return listed(mainId).has_value(); }, 10000));
    zt::testing::await(locator::locator().get<ChatService>().getFeatures());
    // The test does not set the switch itself; it is expected to be on once the features answer
    // above has arrived.
    ASSERT_TRUE(ChannelsSwitch::on().value());

    Navigator* root = view().findChild<Navigator*>();
    ASSERT_NE(root, nullptr);
    // Detached, because the test has to go on working with the sheet while it is open.
    async::detach(showChannelsSheet(root->top()->content(), *listed(mainId)), u"channels"_s);
    ChannelsPanel* panel = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            panel = view().findChild<ChannelsPanel*>();
            // Two rows: the main chat itself and #yard.
            return panel && panel->rows() && panel->rows()->size() == 2;
        },
        10000));

    // The price moves to 15 while the user types: the dialog comes back with it.
    chats().channelCostCredits = 15;
    panel->findChild<QPushButton*>(u"channels-new"_s)->click();
    ASSERT_TRUE(spinUntil([&] { return top<NewChannelDialog>() != nullptr; }, 10000));
    top<NewChannelDialog>()->nameField()->setText(u"lore"_s);
    top<NewChannelDialog>()->createButton()->click();
    ASSERT_TRUE(spinUntil(
        [&] {
            // The first dialog has the same type, so the price note is what tells the returned
            // dialog from the one just submitted.
            auto* again = top<NewChannelDialog>();
            return again && again->findChild<QWidget*>(u"channel-new-price-changed"_s);
        },
        10000));
    top<NewChannelDialog>()->createButton()->click();
    ASSERT_TRUE(spinUntil(
        [&] {
            return servedChannels(mainId) == QStringList{u"yard"_s, u"lore"_s};
        },
        10000));
    ASSERT_TRUE(spinUntil([&] { return panel->rows()->size() == 3 && !panel->creating(); }, 10000));
    const auto creates = service_.log().requests(
        u"POST"_s, QString(fake::base::chat) + u"/chats/"_s + mainId + u"/channels"_s);
    // The first request carried the old price and was refused, the second carried 15 and was
    // accepted.
    ASSERT_EQ(creates.size(), 2u);
    EXPECT_EQ(creates[0].jsonObject()->value("request_id"_L1),
              creates[1].jsonObject()->value("request_id"_L1));
    EXPECT_EQ(creates[1].jsonObject()->value("expected_cost"_L1).toInt(), 15);
    // Row 0 is the main chat and row 1 #yard, so the new channel is row 2.
    const QString loreId = panel->rows()->at(2).id;

    // Rename it from its edit menu.
    auto* edit = panel->findChild<QAbstractButton*>(u"channel-edit-"_s + loreId);
    ASSERT_NE(edit, nullptr);
    edit->click();
    QMenu* menu = nullptr;
    ASSERT_TRUE(
        spinUntil([&] { return (menu = panel->findChild<QMenu*>(u"channel-edit-menu"_s)) != nullptr; }));
    QAction* renameItem = menu->findChild<QAction*>(u"channel-edit-rename"_s);
    ASSERT_NE(renameItem, nullptr);
    renameItem->trigger();
    // Triggering an action from code does not close its menu as a click would.
    menu->close();
    ASSERT_TRUE(spinUntil([&] { return top<ChannelNameDialog>() != nullptr; }, 10000));
    EXPECT_EQ(top<ChannelNameDialog>()->nameField()->text(), u"lore"_s);
    top<ChannelNameDialog>()->nameField()->setText(u"  legends "_s);
    top<ChannelNameDialog>()->saveButton()->click();
    ASSERT_TRUE(spinUntil(
        [&] {
            return servedChannels(mainId) == QStringList{u"yard"_s, u"legends"_s};
        },
        10000));

    // Drag the new channel above the first.
    async::detach(panel->reorder(1, 0), u"reorder"_s);
    ASSERT_TRUE(spinUntil(
        [&] {
            return servedChannels(mainId) == QStringList{u"legends"_s, u"yard"_s};
        },
        10000));
    // The main chat keeps row 0, so the moved channel now stands in row 1.
    EXPECT_EQ(panel->rows()->at(1).id, loreId);

    // Its members: the owner is in it, Tess can be added.
    async::detach(panel->people(loreId), u"people"_s);
    ChannelMembersPanel* members = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            members = view().findChild<ChannelMembersPanel*>();
            return members && members->members().has_value();
        },
        10000));
    // The sheet lists the main chat's people, not just the channel's: Tess is shown although she
    // has not been added yet.
    EXPECT_EQ(members->shownIds(), (QStringList{user_->sub, u"user_tess"_s}));
    async::detach(members->add(u"user_tess"_s), u"add"_s);
    ASSERT_TRUE(
        spinUntil([&] { return fake::chats::isActiveMember(chats().chats[loreId], u"user_tess"_s); }, 10000));
    // An addition in the members sheet has to reach the panel under it: the row's count goes from
    // 1 to 2.
    ASSERT_TRUE(spinUntil([&] { return panel->rows()->at(1).people == 2; }, 10000));
}

}  // namespace
}  // namespace zt

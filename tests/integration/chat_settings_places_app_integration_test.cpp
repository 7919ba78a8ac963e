// The channels and threads of an owned chat's settings in the whole application against the stand-in,
// in a real window: the channels group opened, a channel made through the panel, its settings opened
// from the list and the main chat's page reached again without a second page; two threads reordered
// and one renamed; the stand-in holds the channel, the order and the name.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app.h"
#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/services/chat_service.h"
#include "features/chat/domain/feature_switches.h"
#include "features/chat/presentation/bloc/chats_bloc.h"
#include "features/chat/presentation/channels/channel_dialogs.h"
#include "features/chat/presentation/channels/channel_settings_links.h"
#include "features/chat/presentation/channels/channels_settings_section.h"
#include "features/chat/presentation/channels/channels_sheet.h"
#include "features/chat/presentation/settings/chat_settings_content.h"
#include "features/chat/presentation/settings/chat_settings_parts.h"
#include "features/chat/presentation/settings/chat_threads_section.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"
#include "testing/fake_service/chats_routes_support.h"
#include "testing/fake_service/chats_state.h"
#include "tests/integration/whole_app_fixture.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using zt::testing::spinUntil;

// The helpers look at the run from two sides: chats() and startedFrom() read the rows the service
// holds, while listed(), topPage(), settingsPages() and topContent() read what the application
// shows. A step is proven when both sides agree. Most lookups give null or nullopt while the thing
// is not there yet, so they can be polled inside spinUntil.
class ChatSettingsPlacesAppTest : public zt::testing::WholeAppTest {
protected:
    // A reference to the live state: a row written through it is what the service answers with
    // from then on.
    fake::ChatsState& chats() { return service_.state<fake::ChatsState>(); }
    // Returns a copy taken from the bloc's current state, or nullopt while the chat isn't listed.
    std::optional<Chat> listed(const QString& id) {
        for (const Chat& chat : app()->chatsBloc().state().chats) {
            if (chat.id == id) {
                return chat;
            }
        }
        return std::nullopt;
    }
    Navigator* root() { return view().findChild<Navigator*>(); }
    ChatSettingsPage* topPage() {
        Route* top = root() ? root()->top() : nullptr;
        return top && top->content() ? qobject_cast<ChatSettingsPage*>(top->content()) : nullptr;
    }
    // Counts over the whole stack, not just its top, which is how a second page hidden under the
    // first would show up. root() is used unchecked here, so call it only once the window has its
    // navigator.
    int settingsPages() {
        int n = 0;
        for (Route* route : root()->routes()) {
            n += route->content() && qobject_cast<ChatSettingsPage*>(route->content()) ? 1 : 0;
        }
        return n;
    }
    // The same walk as topPage() for any widget class; a route on top with other content gives
    // null through the failed cast.
    template <typename T>
    T* topContent() {
        Route* top = root() ? root()->top() : nullptr;
        return top && top->content() ? qobject_cast<T*>(top->content()) : nullptr;
    }
    // The position also shifts the number given to newChat, so positions 1 and 2 pass
    // 1'700'000'301 and 1'700'000'302 and no two threads share it. An empty name leaves the "name"
    // key out altogether, which is how an unnamed thread is stored.
    QString seedThread(const QString& mainId, int position, const QString& name) {
        QJsonObject row =
            fake::chats::newChat(chats(), user_->sub, u"Night Watch"_s, 1'700'000'300 + position);
        fake::chats::addMember(row, u"user_tess"_s, 1'700'000'400);
        QJsonObject from{{"chat_id"_L1, mainId}, {"title"_L1, u"Night Watch"_s}, {"position"_L1, position}};
        if (!name.isEmpty()) {
            from.insert("name"_L1, name);
        }
        row.insert("started_from"_L1, from);
        const QString id = row.value("chat_id"_L1).toString();
        // Stored after started_from is in: QJsonObject is a value type, so a later insert into the
        // local row would not reach the stored one.
        chats().chats[id] = row;
        return id;
    }
    // Reads the stored row afresh on each call, so a wait sees changes the service makes
    // meanwhile. Pass the id of a seeded row, since operator[] adds an empty one for an unknown
    // key.
    QJsonObject startedFrom(const QString& id) {
        return chats().chats[id].value("started_from"_L1).toObject();
    }
};

TEST_F(ChatSettingsPlacesAppTest, MakeAChannelVisitItComeBackThenReorderAndRenameThreads) {
    signInEarlier();
    QJsonObject main = fake::chats::newChat(chats(), user_->sub, u"Night Watch"_s, 1'700'000'000);
    fake::chats::addMember(main, u"user_tess"_s, 1'700'000'100);
    const QString mainId = main.value("chat_id"_L1).toString();
    chats().chats[mainId] = main;
    const QString first = seedThread(mainId, 1, u"Patrol"_s);
    const QString second = seedThread(mainId, 2, QString());
    startApp();
    ASSERT_NE(app(), nullptr) << "the start failed";
    view().resize(1000, 860);
    view().show();
    ASSERT_TRUE(spinUntil([&] { return listed(mainId) && listed(first) && listed(second); }, 10000));
    // The test turns on neither switch by hand, so both are checked only after a features request
    // has come back.
    zt::testing::await(locator::locator().get<ChatService>().getFeatures());
    ASSERT_TRUE(ChannelsSwitch::on().value());
    ASSERT_TRUE(ThreadsSwitch::on().value());

    // The main chat's settings, as the chat list opens them.
    async::detach(openChatSettingsPage(root()->top()->content(), *listed(mainId), ChannelsHost::of(root())),
                  u"settings"_s);
    // The opening runs detached, so nothing says when it is done; the wait asks for screen() as
    // well as the page.
    ASSERT_TRUE(spinUntil([&] { return topPage() && topPage()->screen(); }, 10000));
    // Kept to compare identity later: the same pointer on top means the very same page was
    // reached, not an equal one.
    ChatSettingsPage* mainPage = topPage();
    spinUntil([] { return false; }, 400);  // the page's entrance

    // The channels group: open it and make the first channel through the panel.
    auto* channelsGroup = mainPage->findChild<CollapsibleSection*>(u"chat-settings-channels-section"_s);
    ASSERT_NE(channelsGroup, nullptr);
    QTest::mouseClick(channelsGroup->header(), Qt::LeftButton);
    auto* section = mainPage->findChild<ChannelsSettingsSection*>(u"chat-settings-channels"_s);
    // An optional with a value means the list has arrived; no channel is seeded, so the list
    // itself may well be empty.
    ASSERT_TRUE(spinUntil([&] { return section->channels().has_value(); }, 10000));
    QPushButton* create = nullptr;
    // The condition also stores the button, so the pointer comes from the last poll. Being found
    // isn't enough, as the click needs it visible.
    ASSERT_TRUE(spinUntil([&] {
        return (create = section->findChild<QPushButton*>(u"chat-settings-channels-new"_s)) != nullptr &&
               create->isVisible();
    }));
    QTest::mouseClick(create, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return topContent<NewChannelDialog>() != nullptr; }, 10000));
    topContent<NewChannelDialog>()->nameField()->setText(u"lore"_s);
    QTest::mouseClick(topContent<NewChannelDialog>()->createButton(), Qt::LeftButton);
    QString loreId;
    // The service chooses the id, so the new row is found by its channel.parent_id. The seeded
    // threads refer to the main chat through started_from and have no channel object, so they
    // can't match.
    ASSERT_TRUE(spinUntil(
        [&] {
            for (const auto& [id, row] : chats().chats) {
                if (row.value("channel"_L1).toObject().value("parent_id"_L1).toString() == mainId) {
                    loreId = id;
                }
            }
            return !loreId.isEmpty();
        },
        10000));
    // The panel closes (its route popped from above), and the list under it shows the new channel.
    ASSERT_TRUE(spinUntil([&] { return view().findChild<ChannelsPanel*>() != nullptr; }, 10000));
    // Pops one route at a time with a pause for each to leave, so it doesn't depend on how many
    // lie above the settings page.
    while (root()->top()->content() && !qobject_cast<ChatSettingsPage*>(root()->top()->content())) {
        root()->pop();
        spinUntil([] { return false; }, 200);
    }
    QWidget* row = nullptr;
    // Searches the section found before the panel was opened, so the row must appear in that same
    // widget without the page being reopened.
    ASSERT_TRUE(spinUntil(
        [&] {
            return (row = section->findChild<QWidget*>(u"settings-channel-"_s + loreId)) != nullptr &&
                   row->isVisible();
        },
        10000));
    ASSERT_EQ(topPage(), mainPage);

    // Its settings from the row, then back to the main chat's page through the part-of link.
    QTest::mouseClick(row, Qt::LeftButton);
    // Both conditions count: two settings pages in the stack, and the new one on top of the main
    // chat's.
    ASSERT_TRUE(spinUntil([&] { return settingsPages() == 2 && topPage() != mainPage; }, 10000));
    ChatSettingsPage* channelPage = topPage();
    EXPECT_TRUE(channelPage->openedFromMain());
    EXPECT_EQ(channelPage->screen()->currentChat().id, loreId);
    spinUntil([] { return false; }, 400);
    QWidget* partOf = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        return (partOf = channelPage->findChild<QWidget*>(u"chat-settings-part-of"_s)) && partOf->isVisible();
    }));
    QTest::mouseClick(partOf, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return topPage() == mainPage; }, 10000));
    spinUntil([] { return false; }, 400);
    // Going back leaves 1 page; pushing the main chat's settings anew would have made it 3, with
    // the channel's page still in between.
    EXPECT_EQ(settingsPages(), 1) << "the main chat's page again, not a second one";

    // The threads: Thread 2 above Patrol, then renamed.
    auto* threadsGroup = mainPage->findChild<CollapsibleSection*>(u"chat-settings-threads-section"_s);
    ASSERT_NE(threadsGroup, nullptr);
    QTest::mouseClick(threadsGroup->header(), Qt::LeftButton);
    auto* threads = mainPage->findChild<ChatThreadsSection*>(u"chat-threads-section"_s);
    ASSERT_NE(threads, nullptr);
    // Two, not three: the channel made above belongs to the same main chat but must not be listed
    // as a thread.
    ASSERT_EQ(threads->threads().size(), 2);
    // Takes indexes from 0, while stored positions start at 1: moving index 1 to index 0 turns the
    // second thread's position from 2 to 1 and Patrol's from 1 to 2.
    async::detach(threads->reorder(1, 0), u"reorder"_s);
    ASSERT_TRUE(spinUntil([&] { return startedFrom(second).value("position"_L1).toInt() == 1; }, 10000));
    EXPECT_EQ(startedFrom(first).value("position"_L1).toInt(), 2);

    QToolButton* rename = nullptr;
    // The section is looked up again on each poll, so the test doesn't rely on the widget from
    // before the reorder still being there.
    ASSERT_TRUE(spinUntil([&] {
        threads = mainPage->findChild<ChatThreadsSection*>(u"chat-threads-section"_s);
        return threads && (rename = threads->findChild<QToolButton*>(u"thread-rename-"_s + second)) &&
               rename->isVisible();
    }));
    QTest::mouseClick(rename, Qt::LeftButton);
    QLineEdit* field = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        return (field = view().findChild<QLineEdit*>(u"thread-rename-field"_s)) && field->isVisible();
    }));
    QTest::keyClicks(field, u"Watchtower"_s);
    QTest::mouseClick(view().findChild<QPushButton*>(u"thread-rename-save"_s), Qt::LeftButton);
    // Compares the whole name, so no text the field may have held before the typing can be left in
    // it.
    ASSERT_TRUE(
        spinUntil([&] { return startedFrom(second).value("name"_L1).toString() == u"Watchtower"_s; }, 10000));
    // Renaming one thread must leave the other's name and the new order as they were.
    EXPECT_EQ(startedFrom(first).value("name"_L1).toString(), u"Patrol"_s);
    EXPECT_EQ(startedFrom(second).value("position"_L1).toInt(), 1) << "the order still held";
}

}  // namespace
}  // namespace zt

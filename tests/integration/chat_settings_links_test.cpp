// The links between settings pages against the stand-in (back instead of a second page, a main page
// in a channel page's place, an unlisted chat fetched once and added, a failed fetch), and pictures
// of the channels and threads groups for looking at by eye.

#include <QScrollArea>
#include <QScrollBar>

#include "tests/integration/chat_settings_places_support.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {
namespace {

using testing::await;
using testing::ChannelsAndThreadsTest;
using testing::spinUntil;

// --- The links -------------------------------------------------------------------------------------

TEST_F(ChannelsAndThreadsTest, FromAChannelReachedThroughItsMainPageTheMainLinkGoesBack) {
    // The main page is already underneath, so the link has to close the channel page. Opening
    // another main page would stack a second copy of the same settings.
    const QString lounge = seedChannel(u"lounge"_s, u"open"_s, true);
    const Chat main = fetch(mainId_);
    listed_ = {main};
    ChatSettingsContent* mainPage = openPage(main);
    ASSERT_NE(mainPage, nullptr);
    // Detached because the call lasts as long as the channel page is open; the test goes on when
    // two pages are counted.
    async::detach(openChannelSettingsFromMain(mainPage, fetch(lounge), sources().list), u"channel"_s);
    ASSERT_TRUE(spinUntil([&] { return settingsPages() == 2; }));
    ASSERT_TRUE(topPage()->openedFromMain());
    ChatSettingsContent* channelPage = topPage()->screen()->content();

    // The `true` says that this channel page was reached from its main page, matching
    // openedFromMain() above. The next test passes `false` and gets a replacement instead.
    async::detach(openMainSettingsFromChannel(channelPage, channelPage->currentChat(), true, sources().list),
                  u"main"_s);
    ASSERT_TRUE(spinUntil([&] { return sent_.contains(u"updated:"_s + lounge); }))
        << "the main page below reports the channel it got back";
    // One page left, and it shows the main chat: the link went back and opened nothing new.
    EXPECT_EQ(settingsPages(), 1);
    EXPECT_EQ(topPage()->screen()->currentChat().id, mainId_);
}

// With no main page underneath there is nothing to go back to, so the main page replaces the
// channel page and the number of pages stays at one.
TEST_F(ChannelsAndThreadsTest, FromAChannelOpenedElsewhereTheMainPageTakesItsPlace) {
    const QString lounge = seedChannel(u"lounge"_s, u"open"_s, true);
    withList_ = true;
    listed_ = {};  // the main chat is not listed: fetched once and added
    ChatSettingsContent* channelPage = openPage(fetch(lounge));
    ASSERT_NE(channelPage, nullptr);
    // Taken as a baseline, because setting up the test may already have asked for the main chat.
    const int fetches = requests(u"GET"_s, u"/chats/"_s + mainId_);
    async::detach(openMainSettingsFromChannel(channelPage, channelPage->currentChat(), false, sources().list),
                  u"main"_s);
    // topPage() is checked for null first, as there may be no page for a moment during the
    // replacement.
    ASSERT_TRUE(spinUntil([&] { return topPage() && topPage()->screen()->currentChat().id == mainId_; }));
    EXPECT_EQ(settingsPages(), 1) << "in place of the channel's page";
    EXPECT_TRUE(sent_.contains(u"added:"_s + mainId_));
    EXPECT_TRUE(sent_.contains(u"updated:"_s + lounge)) << "the replaced page answered its channel";
    // At least one more, not exactly one, which leaves room for further reads of the main chat by
    // its page. The next test checks the exact count on the lookup alone.
    EXPECT_GE(requests(u"GET"_s, u"/chats/"_s + mainId_), fetches + 1);

    // Renames the chat on the new page and closes it, to show that a page opened as a replacement
    // still reports its own chat to the list.
    Chat renamed = topPage()->screen()->currentChat();
    renamed.title = u"Renamed"_s;
    topPage()->screen()->content()->takeChat(renamed);
    topPage()->screen()->close();
    ASSERT_TRUE(spinUntil([&] { return sent_.contains(u"updated:"_s + mainId_); }));
}

// Three lookups in a row: a listed chat costs no request, an unlisted one costs one GET and is
// added to the list, and an unknown one gives no chat, adds nothing and shows a message.
TEST_F(ChannelsAndThreadsTest, AnUnlistedChatIsFetchedOnceAndAFailedFetchSaysSo) {
    const Chat main = fetch(mainId_);
    listed_ = {main};
    // Counted after fetch() above, so only requests made by the lookups are compared.
    const int before = requests(u"GET"_s, u"/chats/"_s + mainId_);
    const std::optional<Chat> listed = await(listedOrFetchedChat(window_.home(), mainId_, sources().list));
    ASSERT_TRUE(listed);
    EXPECT_EQ(requests(u"GET"_s, u"/chats/"_s + mainId_), before) << "a listed chat asks nothing";
    EXPECT_TRUE(sent_.isEmpty());

    listed_ = {};
    const std::optional<Chat> fetched = await(listedOrFetchedChat(window_.home(), mainId_, sources().list));
    ASSERT_TRUE(fetched);
    EXPECT_EQ(requests(u"GET"_s, u"/chats/"_s + mainId_), before + 1);
    EXPECT_EQ(sent_, QStringList{u"added:"_s + mainId_});

    // Cleared so that the "added" entry of the previous lookup can't be taken for one made by the
    // failed fetch.
    sent_.clear();
    const std::optional<Chat> missing =
        await(listedOrFetchedChat(window_.home(), u"no_such_chat"_s, sources().list));
    EXPECT_FALSE(missing);
    EXPECT_TRUE(sent_.isEmpty());
    // Compares the whole list of messages, so it also shows that the two successful lookups said
    // nothing.
    EXPECT_EQ(window_.said(), QStringList{u"Something went wrong. Please try again."_s});
}

// Pictures for looking at by eye, written to ZT_LOOK_DIR when set: the channels group as owner, as a
// member and empty; the threads group with a full thread and a reorder on its way; at 400, 720 and
// 1300 px.
TEST_F(ChannelsAndThreadsTest, LookAtTheChannelsAndThreadsGroups) {
    const QString folder = qEnvironmentVariable("ZT_LOOK_DIR");
    if (folder.isEmpty()) {
        GTEST_SKIP() << "ZT_LOOK_DIR not set";
    }
    seedChannel(u"lounge"_s, u"open"_s, true);
    seedChannel(u"the-very-long-named-channel-of-the-night-watch"_s, u"open"_s, false);
    const QString asks = seedChannel(u"back-room"_s, u"ask"_s, false);
    world().joinRequests.append(QJsonObject{
        {"chat_id"_L1, asks}, {"invited_user_id"_L1, u"user_tess"_s}, {"status"_L1, u"pending"_s}});
    seedThread(1, u"Patrol"_s, {u"user_tess"_s}, 2);
    seedThread(2, QString(), {u"user_amy"_s, u"user_tess"_s});
    seedThread(3, u"A thread with a name long enough to be cut at the end"_s, {});
    const QString lonely = newChat(u"Lonely"_s);
    // Kept aside because the loop below changes me_ to the viewer of each picture.
    const QString owner = me_;
    // Only closed sections are toggled, since toggling an open one would close it. The clock is
    // then moved by the full duration, which ends the opening animation without real waiting.
    auto expandAll = [&] {
        for (CollapsibleSection* section : window_.window()->findChildren<CollapsibleSection*>()) {
            const QString name = section->objectName();
            if ((name == u"chat-settings-channels-section"_s || name == u"chat-settings-threads-section"_s) &&
                !section->expanded() && section->onToggle) {
                section->onToggle();
            }
        }
        clock_.advance(CollapsibleSection::kDurationMs);
    };
    // Measures the group's top within the scrolled content and uses it as the scroll position. The
    // bar limits the value to its range, so a group near the end may stop below the top edge.
    auto scrollTo = [&](const QString& group) {
        auto* scroll = find<QScrollArea>(u"chat-settings-scroll"_s);
        QWidget* target = find<QWidget>(u"chat-settings-section-"_s + group);
        if (scroll && target) {
            scroll->verticalScrollBar()->setValue(target->mapTo(scroll->widget(), QPoint(0, 0)).y());
        }
    };
    // Three widths with three viewers give nine pictures of the channels, plus one of the threads
    // per width: twelve files in all.
    for (int width : {400, 720, 1300}) {
        window_.window()->resize(width, 1000);
        struct Shot {
            const char* name;
            QString viewer;
            QString chatId;
        } shots[] = {
            {"owner", owner, mainId_}, {"member", u"user_tess"_s, mainId_}, {"empty", owner, lonely}};
        for (const Shot& shot : shots) {
            // Set before the chat is fetched and its page opened, so both are made for this
            // viewer.
            me_ = shot.viewer;
            listed_ = threadsOfMain();
            openPage(fetch(shot.chatId));
            // The result is ignored on purpose: if the channels never load, the picture is still
            // taken and shows that state.
            spinUntil([&] {
                auto* section = find<ChannelsSettingsSection>(u"chat-settings-channels"_s);
                return section && section->channels().has_value();
            });
            expandAll();
            QTest::qWait(350);
            scrollTo(u"channels"_s);
            QTest::qWait(50);
            window_.window()->grab().save(
                folder + u"/channels-%1-%2.png"_s.arg(QString::fromLatin1(shot.name)).arg(width));
            // The "empty" shot has the same viewer, so the chat id is compared as well; only the
            // main chat has the seeded threads.
            if (shot.viewer == owner && shot.chatId == mainId_) {
                scrollTo(u"threads"_s);
                // Scripted before reorder() is called, so its PUT is held and the picture catches
                // the move of the third thread to the front while it is still on its way.
                stub_.script(u"PUT"_s, chatPath(u"/chats/<id>/threads"_s), {fake::Step::hang(u"look"_s)});
                auto* threads = find<ChatThreadsSection>(u"chat-threads-section"_s);
                if (threads) {
                    async::detach(threads->reorder(2, 0), u"look"_s);
                }
                QTest::qWait(100);
                window_.window()->grab().save(folder + u"/threads-%1.png"_s.arg(width));
                // Lets the held request go and waits until none is left, so that it doesn't reach
                // into the next picture.
                stub_.releaseAll();
                spinUntil([&] { return stub_.heldCount(u"look"_s) == 0; });
            }
            window_.navigator()->removeRoute(window_.navigator()->top());
            // Deferred deletions normally wait for the event loop. Delivering them here removes
            // the old page's widgets, so the lookups by object name in the next round can't find
            // them.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

}  // namespace
}  // namespace zt

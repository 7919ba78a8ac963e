// The channels and threads of a main chat's settings page against the stand-in: who gets which group
// (the switch, a channel's or thread's own page, owner and member, no chat list); the channels section
// (a failed first load and its retry, join, ask and withdraw updating the row with the reloads after a
// refusal, one action per channel, the buttons by right, the reload after the panel closes, the people
// line); the threads section (a refused reorder restoring the order, a new list dropping local edits,
// "This chat" sent as the chat's own id, a blank name clearing it, a full thread, each candidate once,
// members added and removed).

#include "l10n/localizations.h"
#include "tests/integration/chat_settings_places_support.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {
namespace {

using testing::await;
using testing::ChannelsAndThreadsTest;
using testing::spinUntil;

// --- The groups ------------------------------------------------------------------------------------

TEST_F(ChannelsAndThreadsTest, WhoGetsTheChannelsGroup) {
    const QString lounge = seedChannel(u"lounge"_s, u"open"_s, true);
    const QString lonely = newChat(u"Lonely"_s);
    const QString threadId = seedThread(1, u"Side"_s, {u"user_tess"_s});
    // The rows copy me_ when the table is built. The loop can therefore overwrite me_ with each
    // viewer without disturbing the rows that still name the owner.
    struct Case {
        const char* name;
        QString chatId;
        QString viewer;
        bool channelsOn;
        bool shown;
    } cases[] = {
        {"the owner of a chat with channels", mainId_, me_, true, true},
        {"a member of a chat with channels", mainId_, u"user_tess"_s, true, true},
        {"the owner of a chat without channels, to make the first", lonely, me_, true, true},
        {"a member of a chat without channels", lonely, u"user_tess"_s, true, false},
        {"the channels switch off", mainId_, me_, false, false},
        {"a channel's own page", lounge, me_, true, false},
        {"a thread's own page", threadId, me_, true, false},
    };
    for (const Case& c : cases) {
        // The switch is shared and not part of a page, so each case sets it, including the cases
        // after the one that turns it off. It has to be set before the page is opened.
        ChannelsSwitch::on().setValue(c.channelsOn);
        me_ = c.viewer;
        openPage(fetch(c.chatId));
        EXPECT_EQ(groupShown(u"channels"_s), c.shown) << c.name;
        window_.navigator()->removeRoute(window_.navigator()->top());
        // Objects marked for later deletion would stay in the window until the event loop gets to
        // them. Running those deletions now keeps the next case from finding the groups of the
        // page just closed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ChannelsAndThreadsTest, TurningTheChannelsSwitchOffTakesTheGroupAway) {
    seedChannel(u"lounge"_s, u"open"_s, true);
    openPage(fetch(mainId_));
    ASSERT_TRUE(groupShown(u"channels"_s));
    // The page stays open and no events are processed before the check, so the group has to go in
    // direct response to the switch and not at the next opening.
    ChannelsSwitch::on().setValue(false);
    EXPECT_FALSE(groupShown(u"channels"_s));
}

TEST_F(ChannelsAndThreadsTest, TheThreadsGroupIsTheCreatorsAndCountsTheListedThreads) {
    seedThread(1, u"Night shift"_s, {u"user_tess"_s});
    seedThread(2, QString(), {u"user_amy"_s});
    listed_ = threadsOfMain();
    // The chat list also holds the main chat, as it would in the app. The count has to come out as
    // 2, so the page picks the threads out of the list instead of counting its entries.
    listed_.append(fetch(mainId_));

    ChatSettingsContent* owner = openPage(fetch(mainId_));
    ASSERT_NE(owner, nullptr);
    EXPECT_TRUE(groupShown(u"threads"_s));
    EXPECT_EQ(find<QLabel>(u"chat-settings-threads-count"_s)->text(), u"2"_s);
    // The participants arrive by a separate request after the page is shown. Asking the section
    // for its members earlier would return a list that is still incomplete.
    ASSERT_TRUE(spinUntil([&] { return !owner->participants().state().participants.isEmpty(); }));
    auto* threads = find<ChatThreadsSection>(u"chat-threads-section"_s);
    ASSERT_NE(threads, nullptr);
    QStringList offered;
    for (const ChatMember& member : threads->chatMembers()) {
        offered.append(member.id);
    }
    // Sorted because the test is about who is offered, not in which order.
    offered.sort();
    EXPECT_EQ(offered, (QStringList{me_, u"user_amy"_s, u"user_tess"_s}));
    window_.navigator()->removeRoute(window_.navigator()->top());

    me_ = u"user_tess"_s;
    openPage(fetch(mainId_));
    EXPECT_FALSE(groupShown(u"threads"_s)) << "not the creator";
    window_.navigator()->removeRoute(window_.navigator()->top());

    // The viewer was changed above, so the owner is taken from the token again. With the creator
    // looking, the missing chat list is the only reason left for the group to stay away.
    me_ = fake::userOfToken(tokens_.token);
    withList_ = false;
    openPage(fetch(mainId_));
    EXPECT_FALSE(groupShown(u"threads"_s)) << "no chat list to take the threads from";
}

TEST_F(ChannelsAndThreadsTest, LeftParticipantsAreNotOfferedAsThreadMembers) {
    seedThread(1, u"Night shift"_s, {u"user_tess"_s});
    QJsonObject& main = world().chats[mainId_];
    QJsonArray people = main.value("participants"_L1).toArray();
    people.append(
        QJsonObject{{"user_id"_L1, u"user_gone"_s}, {"username"_L1, u"Gone"_s}, {"is_active"_L1, false}});
    main.insert("participants"_L1, people);
    listed_ = threadsOfMain();
    ChatSettingsContent* page = openPage(fetch(mainId_));
    // Without this wait the loop below could run over an empty list and pass without having
    // checked anything.
    ASSERT_TRUE(spinUntil([&] { return !page->participants().state().participants.isEmpty(); }));
    auto* threads = find<ChatThreadsSection>(u"chat-threads-section"_s);
    ASSERT_NE(threads, nullptr);
    for (const ChatMember& member : threads->chatMembers()) {
        EXPECT_NE(member.id, u"user_gone"_s);
    }
}

// --- The channels section --------------------------------------------------------------------------

TEST(ChannelPeopleLine, CountsAgainstTheMainChat) {
    QObject host;
    LocalizationScope scope(u"en", &host);
    const AppLocalizations& texts = AppLocalizations::of(&host);
    // A main count of 0 leaves out the "of" part. When a channel has more people than the main
    // count, the larger number becomes the total: 12 against 10 reads "12 of 12", never "12 of
    // 10". In the long form the total decides between person and people.
    struct Case {
        int members;
        int main;
        QString text;
    } cases[] = {
        {3, 0, u"3 people"_s},
        {1, 0, u"1 person"_s},
        {3, 10, u"3 of 10 people in this chat"_s},
        {12, 10, u"12 of 12 people in this chat"_s},
        {1, 1, u"1 of 1 person in this chat"_s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(channelPeopleText(texts, c.members, c.main), c.text) << c.members << " of " << c.main;
    }
}

TEST_F(ChannelsAndThreadsTest, AFailedFirstLoadOffersARetry) {
    seedChannel(u"lounge"_s, u"open"_s, true);
    stub_.script(u"GET"_s, chatPath(u"/chats/<id>/channels"_s), {fake::Step::status(500)});
    Chat main = fetch(mainId_);
    ChannelsSettingsSection* channels = section(main);
    ASSERT_TRUE(channels->loadFailed());
    EXPECT_EQ(channels->count(), std::optional<int>(1)) << "the chat's own links before any list";
    auto* retry = find<QPushButton>(u"chat-settings-channels-retry"_s);
    ASSERT_NE(retry, nullptr);
    retry->click();
    ASSERT_TRUE(spinUntil([&] { return channels->channels().has_value(); }));
    EXPECT_FALSE(channels->loadFailed());
    EXPECT_EQ(channels->channels()->size(), 1);

    stub_.script(u"GET"_s, chatPath(u"/chats/<id>/channels"_s), {fake::Step::status(500)});
    // The retry is offered only when there is no list to show. Once one has been loaded, a failed
    // reload leaves both the rows and loadFailed() as they were.
    await(channels->load());
    EXPECT_EQ(channels->channels()->size(), 1) << "a failed reload keeps the list quietly";
    EXPECT_FALSE(channels->loadFailed());
}

TEST_F(ChannelsAndThreadsTest, JoinAskAndWithdrawUpdateTheRow) {
    const QString open = seedChannel(u"open-hall"_s, u"open"_s, false);
    const QString asks = seedChannel(u"back-room"_s, u"ask"_s, false);
    Chat main = fetch(mainId_);
    main.createdBy = u"someone_else"_s;  // a member, so the rows are not all open to the viewer
    ChannelsSettingsSection* channels = section(main);
    ASSERT_EQ(channels->channels()->size(), 2);
    EXPECT_EQ(actionText(open), u"Join"_s);
    EXPECT_EQ(actionText(asks), u"Ask to join"_s);

    // The second tap comes while the first join is still running. The channel's id is in busyIds()
    // by then, so one join goes out and the channel is opened once.
    channels->tapRow(open);
    channels->tapRow(open);
    ASSERT_TRUE(spinUntil([&] { return !channels->busyIds().contains(open); }));
    EXPECT_EQ(requests(u"POST"_s, u"/chats/"_s + mainId_ + u"/channels/"_s + open + u"/join"_s), 1)
        << "a second tap on a busy row does nothing";
    EXPECT_EQ(opened_, QStringList{open});

    await(channels->ask(asks));
    EXPECT_EQ(actionText(asks), u"Requested"_s);
    EXPECT_TRUE(find<ChannelActionButton>(u"settings-channel-action-"_s + asks) != nullptr);
    await(channels->cancel(asks));
    EXPECT_EQ(actionText(asks), u"Ask to join"_s);
    EXPECT_TRUE(world().joinRequests.isEmpty() ||
                world().joinRequests.last().toObject().value("status"_L1).toString() != u"pending"_s);

    // Asked meanwhile elsewhere: the conflict reloads, and the row shows the request the list knows.
    await(channels->ask(asks));
    await(channels->cancel(asks));
    // The request is added behind the section's back, so the row still offers to ask. The next ask
    // meets the conflict, and a single reload replaces the label with what the service knows.
    world().joinRequests.append(
        QJsonObject{{"chat_id"_L1, asks}, {"invited_user_id"_L1, me_}, {"status"_L1, u"pending"_s}});
    const int loads = requests(u"GET"_s, u"/chats/"_s + mainId_ + u"/channels"_s);
    await(channels->ask(asks));
    EXPECT_EQ(requests(u"GET"_s, u"/chats/"_s + mainId_ + u"/channels"_s), loads + 1);
    EXPECT_EQ(actionText(asks), u"Requested"_s);
    EXPECT_TRUE(window_.said().contains(u"Something went wrong. Please try again."_s));
}

// A language picked while the settings page is open: the rows' action labels and people lines
// follow it.
TEST_F(ChannelsAndThreadsTest, TheRowsFollowAChangeOfTheLanguage) {
    const QString open = seedChannel(u"open-hall"_s, u"open"_s, false);
    Chat main = fetch(mainId_);
    main.createdBy = u"someone_else"_s;
    ChannelsSettingsSection* channels = section(main);
    ASSERT_EQ(actionText(open), u"Join"_s);
    auto* scope = window_.window()->findChild<LocalizationScope*>();
    ASSERT_NE(scope, nullptr);
    scope->setLanguage(u"fr");
    // The expected text is looked up in the French texts and not written here, so a new
    // translation does not break the test.
    const std::unique_ptr<AppLocalizations> french = lookupAppLocalizations(u"fr");
    EXPECT_TRUE(spinUntil([&] { return actionText(open) == french->channelJoin(); }))
        << actionText(open).toStdString();
    // Switching back shows that the row keeps following the language and has not merely reacted to
    // the first change.
    scope->setLanguage(u"en");
    EXPECT_TRUE(spinUntil([&] { return actionText(open) == u"Join"_s; }));
    (void)channels;
}

TEST_F(ChannelsAndThreadsTest, AJoinRefusedReloadsTheListBeforeSayingSo) {
    const QString asks = seedChannel(u"back-room"_s, u"ask"_s, false);
    Chat main = fetch(mainId_);
    main.createdBy = u"someone_else"_s;
    ChannelsSettingsSection* channels = section(main);
    const int loads = requests(u"GET"_s, u"/chats/"_s + mainId_ + u"/channels"_s);
    await(channels->join(asks));  // the stand-in refuses joining a request-only channel (403)
    // A refusal means that the list on screen was out of date, so exactly one reload follows. The
    // channel is not opened, and its busy mark is lifted so that the row can be used again.
    EXPECT_EQ(requests(u"GET"_s, u"/chats/"_s + mainId_ + u"/channels"_s), loads + 1);
    EXPECT_TRUE(opened_.isEmpty());
    EXPECT_TRUE(window_.said().contains(u"Something went wrong. Please try again."_s));
    EXPECT_TRUE(channels->busyIds().isEmpty());
}

TEST_F(ChannelsAndThreadsTest, TheButtonsFollowTheViewersRight) {
    ChatRolesStore roles(std::make_shared<NoRolesApi>());
    ChatRole role;
    role.id = u"r1"_s;
    role.name = u"Keeper"_s;
    role.perms = {u"channels"_s};
    // The role is put into the store by hand: user_keeper holds r1, whose only permission is
    // channels. The plain member has no entry, so the two viewers differ in nothing but that role.
    roles.put(mainId_, ChatRoles({{u"user_keeper"_s, {u"r1"_s}}}, me_, {role}));
    const QString lonely = newChat(u"Lonely"_s);
    // Creating belongs to the owner, managing to anyone with the right as soon as there is a
    // channel. The owner of an empty chat can therefore create but has nothing to manage, and the
    // keeper can manage but not create.
    struct Case {
        const char* name;
        bool withChannel;
        QString viewer;
        bool note;
        bool create;
        bool manage;
    } cases[] = {
        {"the owner without channels", false, me_, false, true, false},
        {"the owner with a channel", true, me_, true, true, true},
        {"a manager who is not the owner", true, u"user_keeper"_s, true, false, true},
        {"a plain member", true, u"user_tess"_s, false, false, false},
    };
    for (const Case& c : cases) {
        // The channel is made once, when the first case needs it. Without the guard each later
        // case would add another channel to the same chat.
        if (c.withChannel && channels_ == 0) {
            seedChannel(u"lounge"_s, u"open"_s, true);
        }
        me_ = c.viewer;
        const Chat chat = fetch(c.withChannel ? mainId_ : lonely);
        auto* holder = new QWidget(window_.home());
        // The scope is attached to the holder before the section is built inside it, so the roles
        // are in place when the section works out its buttons for the first time.
        new ChatRolesScope(holder, chat, &roles);
        ChannelsSectionServices services;
        services.chatService = chats_.get();
        auto* channels = new ChannelsSettingsSection(chat, me_, 3, services, holder);
        holder->show();
        ASSERT_TRUE(spinUntil([&] { return channels->channels().has_value(); })) << c.name;
        EXPECT_EQ(present(u"chat-settings-channels-note"_s), c.note) << c.name;
        EXPECT_EQ(present(u"chat-settings-channels-new"_s), c.create) << c.name;
        EXPECT_EQ(present(u"chat-settings-channels-manage"_s), c.manage) << c.name;
        EXPECT_EQ(present(u"chat-settings-channels-none"_s), !c.withChannel) << c.name;
        // The buttons are looked up by name in the window. A holder left behind would answer for
        // the next case, for example with a note that its viewer must not see.
        delete holder;
    }
}

TEST_F(ChannelsAndThreadsTest, AMemberWithoutChannelsSeesNothingAndTheBadgeFollowsTheList) {
    const QString lonely = newChat(u"Lonely"_s);
    Chat chat = fetch(lonely);
    chat.createdBy = u"someone_else"_s;
    ChannelsSettingsSection* channels = section(chat);
    EXPECT_TRUE(channels->showsNothing());
    EXPECT_FALSE(present(u"chat-settings-channels-none"_s));
    EXPECT_FALSE(present(u"chat-settings-channels-new"_s));
    // No value, not 0: the group gets no badge at all when there is nothing to count for this
    // viewer.
    EXPECT_EQ(channels->count(), std::nullopt);

    ChannelRef ref;
    ref.id = u"somewhere"_s;
    ref.name = u"somewhere"_s;
    Chat linked = fetch(mainId_);
    linked.channels = {ref, ref};
    // The list request is never answered, so the 2 can only come from the links stored in the
    // chat. The section is then deleted with that request still open.
    stub_.script(u"GET"_s, chatPath(u"/chats/<id>/channels"_s), {fake::Step::hang()});
    ChannelsSectionServices services;
    services.chatService = chats_.get();
    auto* early = new ChannelsSettingsSection(linked, me_, 0, services, window_.home());
    EXPECT_EQ(early->count(), std::optional<int>(2)) << "the chat's own links before the first load";
    delete early;
}

TEST_F(ChannelsAndThreadsTest, TheListReloadsAfterThePanelAndAChannelPageClose) {
    const QString lounge = seedChannel(u"lounge"_s, u"open"_s, true);
    listed_ = {fetch(lounge)};
    ChannelsSettingsSection* channels = section(fetch(mainId_));
    const QString path = u"/chats/"_s + mainId_ + u"/channels"_s;
    int loads = requests(u"GET"_s, path);
    await(channels->sheet(true));
    EXPECT_EQ(panels_, QList<bool>{true});
    EXPECT_EQ(requests(u"GET"_s, path), loads + 1);

    // Counted afresh, because the panel has already caused one reload. The channel page has to add
    // exactly one more.
    loads = requests(u"GET"_s, path);
    // The chat list already holds the lounge, so its settings open from there. The number of
    // requests for the channel itself must stay the same.
    const int fetches = requests(u"GET"_s, u"/chats/"_s + lounge);
    await(channels->openSettings(lounge));
    EXPECT_EQ(opened_, QStringList{u"settings:"_s + lounge});
    EXPECT_EQ(requests(u"GET"_s, u"/chats/"_s + lounge), fetches) << "a listed channel is not fetched";
    EXPECT_EQ(requests(u"GET"_s, path), loads + 1);
}

// --- The threads section ---------------------------------------------------------------------------

TEST_F(ChannelsAndThreadsTest, AReorderShowsAtOnceAndARefusalRestoresTheOrder) {
    const QString first = seedThread(1, u"First"_s, {u"user_tess"_s});
    const QString second = seedThread(2, u"Second"_s, {u"user_amy"_s});
    const QString third = seedThread(3, QString(), {});
    ChatThreadsSection* threads = threadsSection(threadsOfMain(), {});
    EXPECT_EQ(shownNames(threads), (QStringList{u"First"_s, u"Second"_s, u"Thread 3"_s}));

    // The failing answer is held back under a name, which keeps the save open long enough to look
    // at the order shown in the meantime.
    stub_.script(u"PUT"_s, chatPath(u"/chats/<id>/threads"_s), {fake::Step::status(500).heldBy(u"order"_s)});
    // Detached, because awaiting the reorder would wait for an answer that is released only
    // further down.
    async::detach(threads->reorder(2, 0), u"t"_s);
    EXPECT_EQ(shownNames(threads), (QStringList{u"Thread 1"_s, u"First"_s, u"Second"_s}))
        << "the new order at once, the unnamed thread renumbered";
    QList<int> positions;
    for (const Chat& thread : threads->threads()) {
        // A missing position is read as 0, a value not in the expected 1, 2, 3, so a thread that
        // was not renumbered makes the test fail.
        positions.append(thread.startedFrom->position.value_or(0));
    }
    EXPECT_EQ(positions, (QList<int>{1, 2, 3}));
    // The request has to be held before it is released. A release sent too early would find
    // nothing to let go, and the save would stay stuck.
    ASSERT_TRUE(spinUntil([&] { return stub_.heldCount(u"order"_s) == 1; }));
    stub_.release(u"order"_s);
    ASSERT_TRUE(
        spinUntil([&] { return window_.said().contains(u"Something went wrong. Please try again."_s); }));
    EXPECT_EQ(shownNames(threads), (QStringList{u"First"_s, u"Second"_s, u"Thread 3"_s}));
    EXPECT_EQ(changes_, 0);

    // The scripted failure is used up, so the same move now succeeds. The request carries the
    // complete order and not just the moved thread: third, first, second, stored as positions 1 to
    // 3. Only this attempt counts as a change.
    await(threads->reorder(2, 0));
    EXPECT_EQ(
        lastBody(u"PUT"_s, chatPath(u"/chats/"_s + mainId_ + u"/threads"_s)).value("order"_L1).toArray(),
        (QJsonArray{third, first, second}));
    EXPECT_EQ(world().chats[third].value("started_from"_L1).toObject().value("position"_L1).toInt(), 1);
    EXPECT_EQ(world().chats[second].value("started_from"_L1).toObject().value("position"_L1).toInt(), 3);
    EXPECT_EQ(changes_, 1);
}

TEST_F(ChannelsAndThreadsTest, ANewListDropsLocalEditsAndABlankNameClearsIt) {
    const QString first = seedThread(1, u"First"_s, {u"user_tess"_s});
    seedThread(2, u"Second"_s, {});
    ChatThreadsSection* threads = threadsSection(threadsOfMain(), {});
    // The name is typed with spaces around it. The stored name and the shown one both have to be
    // the trimmed text.
    typedName_ = u"  Renamed  "_s;
    await(threads->rename(first));
    EXPECT_EQ(world().chats[first].value("started_from"_L1).toObject().value("name"_L1).toString(),
              u"Renamed"_s);
    EXPECT_EQ(shownNames(threads).first(), u"Renamed"_s);
    EXPECT_EQ(changes_, 1);

    typedName_ = u"   "_s;
    await(threads->rename(first));
    EXPECT_TRUE(lastBody(u"PUT"_s, chatPath(u"/chats/"_s + mainId_ + u"/threads/"_s + first))
                    .value("name"_L1)
                    .isNull())
        << "a blank name goes as none";
    EXPECT_EQ(shownNames(threads).first(), u"Thread 1"_s);
    EXPECT_FALSE(world().chats[first].value("started_from"_L1).toObject().contains("name"_L1));

    // A local edit, then a different list from the service: the list wins.
    typedName_ = u"Local"_s;
    await(threads->rename(first));
    ASSERT_EQ(shownNames(threads).first(), u"Local"_s);
    QList<Chat> fresh = threadsOfMain();
    fresh.first().title = u"changed elsewhere"_s;
    fresh.first().startedFrom->name = u"Fresh"_s;
    threads->setThreads(fresh);
    EXPECT_EQ(shownNames(threads).first(), u"Fresh"_s);
}

TEST_F(ChannelsAndThreadsTest, AddingToThisChatSendsTheChatsOwnId) {
    const QString first = seedThread(1, u"First"_s, {u"user_zed"_s});
    // user_zed is in the thread but not in this list, so the chat itself is still open to him as a
    // destination.
    const QList<ChatMember> members{{me_, u"me"_s, std::nullopt}, {u"user_tess"_s, u"Tess"_s, std::nullopt}};
    ChatThreadsSection* threads = threadsSection(threadsOfMain(), members);
    const ChatMember zed{u"user_zed"_s, u"user_zed"_s, std::nullopt};
    destination_ = u"chat"_s;
    await(threads->addElsewhere(zed));
    // The main chat's id appears twice: once as the chat and once in the thread's place. That is
    // how the request says that the person joins the chat itself.
    EXPECT_EQ(requests(u"PUT"_s, u"/chats/"_s + mainId_ + u"/threads/"_s + mainId_ + u"/members/user_zed"_s),
              1);
    EXPECT_TRUE(fake::chats::isActiveMember(world().chats[mainId_], u"user_zed"_s));
    EXPECT_TRUE(window_.said().contains(u"Added user_zed to the chat"_s));
    ASSERT_FALSE(places_.isEmpty());
    EXPECT_FALSE(places_.first().alreadyIn);
    EXPECT_TRUE(places_[1].alreadyIn) << "the member's own thread";
    EXPECT_TRUE(threads->destinations(zed.id).first().alreadyIn) << "added here";
    // The new list adds user_amy but still lacks user_zed. The mark made by adding him here is
    // dropped with the old list, so the chat is offered to him again: the list from the service
    // outweighs what the section remembers.
    threads->setMembers(members + QList<ChatMember>{{u"user_amy"_s, u"Amy"_s, std::nullopt}});
    EXPECT_FALSE(threads->destinations(zed.id).first().alreadyIn) << "the new members list decides alone";
    EXPECT_EQ(changes_, 1);
    (void)first;
}

TEST_F(ChannelsAndThreadsTest, AFullThreadIsDisabledAndRefusesMore) {
    // One named member and the owner make 2 people, which already reaches the limit of 2. The
    // second thread has the same number of people but no limit given, so only the limit can
    // explain the different buttons.
    const QString full = seedThread(1, u"Tight"_s, {u"user_tess"_s}, 2);
    const QString roomy = seedThread(2, u"Roomy"_s, {u"user_amy"_s});
    ChatThreadsSection* threads = threadsSection(threadsOfMain(), {});
    EXPECT_FALSE(find<QPushButton>(u"thread-add-"_s + full)->isEnabled());
    EXPECT_TRUE(find<QPushButton>(u"thread-add-"_s + roomy)->isEnabled());
    EXPECT_EQ(find<QLabel>(u"thread-people-"_s + full)->text(), u"2 people · Full"_s);
    EXPECT_EQ(find<QLabel>(u"thread-people-"_s + roomy)->text(), u"2 people"_s);
    const QList<ThreadDestination> places = threads->destinations(u"user_amy"_s);
    // The chat itself comes first and the two threads follow, which makes the full thread number 1
    // and the roomy one number 2.
    ASSERT_EQ(places.size(), 3);
    EXPECT_TRUE(places[1].full);
    EXPECT_FALSE(places[2].full);

    // The service says full even when the list did not know yet.
    await(threads->put({u"user_amy"_s, u"Amy"_s, std::nullopt}, full));
    EXPECT_TRUE(window_.said().contains(u"That thread is full"_s));
    EXPECT_EQ(changes_, 0);
    EXPECT_TRUE(threads->adding().isEmpty());
}

TEST_F(ChannelsAndThreadsTest, EachCandidateIsOfferedOnceInNameOrder) {
    seedThread(1, u"Target"_s, {u"user_tess"_s});
    seedThread(2, u"Other"_s, {u"user_bob"_s, u"user_amy"_s});
    // user_bob is both in the chat and in the other thread but may appear only once, with the
    // chat's name for him. user_amy is known from the other thread alone and goes by the name
    // found there.
    const QList<ChatMember> members{{me_, u"Me"_s, std::nullopt},
                                    {u"user_bob"_s, u"Bob of the chat"_s, u"https://pictures.test/bob.png"_s},
                                    {u"user_tess"_s, u"Tess"_s, std::nullopt},
                                    {u"user_cleo"_s, u"cleo"_s, std::nullopt}};
    ChatThreadsSection* threads = threadsSection(threadsOfMain(), members);
    const QString target = threads->threads().first().id;
    QStringList names;
    for (const ChatMember& person : threads->candidates(target)) {
        names.append(person.name);
    }
    EXPECT_EQ(names, (QStringList{u"Bob of the chat"_s, u"cleo"_s, u"user_amy"_s}))
        << "the viewer and the thread's own left out, the chat's name kept";

    pick_ = ChatMember{u"user_cleo"_s, u"cleo"_s, std::nullopt};
    await(threads->add(target));
    EXPECT_TRUE(fake::chats::isActiveMember(world().chats[target], u"user_cleo"_s));
    EXPECT_TRUE(window_.said().contains(u"Added cleo to the thread"_s));
    // No new list has been handed to the section yet, so the row comes from its own record of the
    // addition. The same record takes cleo off the candidates, which leaves two of the three.
    EXPECT_TRUE(present(u"thread-member-"_s + target + u"-user_cleo"_s)) << "shown before a fresh list";
    EXPECT_EQ(threads->candidates(target).size(), 2);

    await(threads->remove(target, {u"user_tess"_s, u"Tess"_s, std::nullopt}));
    EXPECT_FALSE(fake::chats::isActiveMember(world().chats[target], u"user_tess"_s));
    EXPECT_FALSE(present(u"thread-member-"_s + target + u"-user_tess"_s));
    EXPECT_TRUE(window_.said().contains(u"Removed Tess from the thread"_s));
}

}  // namespace
}  // namespace zt

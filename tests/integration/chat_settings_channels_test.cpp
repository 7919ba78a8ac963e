// The channels and threads of a main chat's settings page against the stand-in: who gets which group
// (the switch, a channel's or thread's own page, owner and member, no chat list); the channels section
// (a failed first load and its retry, join, ask and withdraw updating the row with the reloads after a
// refusal, one action per channel, the buttons by right, the reload after the panel closes, the people
// line); the threads section (a refused reorder restoring the order, a new list dropping local edits,
// "This chat" sent as the chat's own id, a blank name clearing it, a full thread, each candidate once);
// and the links between settings pages (back instead of a second page, a main page in a channel page's
// place, an unlisted chat fetched once and added, a failed fetch).

#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "core/navigation/navigator.h"
#include "core/services/connectivity_service.h"
#include "core/services/testing/fake_reachability_source.h"
#include "core/services/websocket_service.h"
#include "core/widgets/controls_test_support.h"
#include "features/character/presentation/bloc/character_info_bloc.h"
#include "features/chat/data/repositories/chat_repository.h"
#include "features/chat/domain/chat_channels.h"
#include "features/chat/domain/feature_switches.h"
#include "features/chat/domain/repositories/character_selection_repository.h"
#include "features/chat/domain/repositories/chat_characters_repository.h"
#include "features/chat/presentation/bloc/chat_characters_bloc.h"
#include "features/chat/presentation/bloc/chat_room_socket.h"
#include "features/chat/presentation/channels/channel_settings_links.h"
#include "features/chat/presentation/channels/channel_tiles.h"
#include "features/chat/presentation/channels/channels_settings_section.h"
#include "features/chat/presentation/cubit/chat_participants_cubit.h"
#include "features/chat/presentation/settings/chat_settings_content.h"
#include "features/chat/presentation/settings/chat_threads_section.h"
#include "features/chat/roles/data/chat_roles_store.h"
#include "features/chat/roles/data/roles_service.h"
#include "features/chat/roles/presentation/roles_ui.h"
#include "features/world/world_services.h"
#include "l10n/app_localizations.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"
#include "testing/fake_service/chats_routes_support.h"
#include "testing/fake_service/realtime_state.h"
#include "testing/support/test_support.h"
#include "tests/integration/chat_test_support.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {
namespace {

using testing::await;
using testing::spinUntil;

class NoCharacters : public ChatCharactersRepository {
public:
    QCoro::Task<QList<ChatCharacter>> getChatCharacters(QString) override {
        co_return QList<ChatCharacter>();
    }
    QCoro::Task<QList<ChatCharacter>> getCachedCharacters(QString) override {
        co_return QList<ChatCharacter>();
    }
    QCoro::Task<void> addCharactersToChat(QString, QStringList) override { co_return; }
    QCoro::Task<void> removeCharactersFromChat(QString, QStringList) override { co_return; }
    QCoro::Task<void> updateCharacter(QString, QString, ChatCharacter::Changes) override { co_return; }
    QCoro::Task<void> addAiCharacterToChat(QString, QString, std::optional<QString>) override { co_return; }
};

class PlainSelection : public CharacterSelectionRepository {
public:
    bool remembersSpeaker() const override { return false; }
    Speaker loadSpeaker(const QString&) const override { return {}; }
    void saveSpeaker(const QString&, const Speaker&) override {}
    QStringList loadRecentOrder(const QString&) const override { return {}; }
    void saveRecentOrder(const QString&, const QStringList&) override {}
    void setRemembersSpeaker(bool) override {}
};

class ChannelsAndThreadsTest : public testing::ChatServiceFixture {
protected:
    void SetUp() override {
        ChatServiceFixture::SetUp();
        me_ = fake::userOfToken(tokens_.token);
        repository_ = std::make_unique<ChatRepository>(*chats_);
        world_ = std::make_unique<WorldService>(*http_);
        connectivity_ =
            std::make_unique<ConnectivityService>(std::make_unique<testing::FakeReachabilitySource>());
        socket_ = std::make_unique<WebSocketService>(tokens_, *connectivity_, nullptr, nullptr,
                                                     WebSocketService::Options{&clock_, nullptr, {}});
        locator::locator().registerSingleton<ChatService>(
            std::shared_ptr<ChatService>(chats_.get(), [](auto*) {}));
        locator::locator().registerSingleton<WorldService>(
            std::shared_ptr<WorldService>(world_.get(), [](auto*) {}));
        RolesSwitch::on().setValue(true);
        ChannelsSwitch::on().setValue(true);
        ThreadsSwitch::on().setValue(true);
        ChatSettingsPage::sourcesFor() = [this](const QWidget*) { return sources(); };
        ChatSettingsPage::blocsFor() = [this](const QWidget*, const Chat&) {
            ChatSettingsPage::Blocs blocs;
            blocs.room = std::make_unique<WebSocketChatRoom>(*socket_);
            blocs.characters = std::make_unique<ChatCharactersBloc>(store_, selection_, *blocs.room);
            return blocs;
        };
        mainId_ = seedMain();
    }
    void TearDown() override {
        while (window_.navigator()->depth() > 1) {
            window_.navigator()->removeRoute(window_.navigator()->top());
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ChatSettingsPage::sourcesFor() = nullptr;
        ChatSettingsPage::blocsFor() = &ChatSettingsPage::defaultBlocs;
        locator::locator().unregister<ChatService>();
        locator::locator().unregister<WorldService>();
        RolesSwitch::on().setValue(false);
        ChannelsSwitch::on().setValue(false);
        ThreadsSwitch::on().setValue(false);
        ChatServiceFixture::TearDown();
    }

    ChatSettingsSources sources() {
        ChatSettingsSources s;
        s.list.chatService = chats_.get();
        s.list.repository = repository_.get();
        s.list.socket = socket_.get();
        s.list.userId = [this] { return me_; };
        if (withList_) {
            s.list.listed = [this] { return listed_; };
        }
        s.list.sendToChats = [this](ChatsEvent event) {
            if (const auto* added = std::get_if<ChatAdded>(&event)) {
                sent_.append(u"added:"_s + added->chat.id);
            } else if (const auto* updated = std::get_if<ChatUpdated>(&event)) {
                sent_.append(u"updated:"_s + updated->chat.id);
            } else if (std::get_if<ChatRefreshRequested>(&event)) {
                sent_.append(u"refresh"_s);
            }
        };
        s.aiFeaturesOn = [] { return false; };
        s.clock = &clock_;
        return s;
    }

    // The caller's chat with Tess and Amy in it.
    QString seedMain() {
        QJsonObject row = fake::chats::newChat(world(), me_, u"Night Watch"_s, 1'700'000'000);
        fake::chats::addMember(row, u"user_tess"_s, 1'700'000'100);
        fake::chats::addMember(row, u"user_amy"_s, 1'700'000'200);
        const QString id = row.value("chat_id"_L1).toString();
        world().chats[id] = row;
        return id;
    }
    QString seedChannel(const QString& name, const QString& access, bool withMe) {
        QJsonObject row = fake::chats::newChat(world(), me_, u"Night Watch #"_s + name, 1'700'000'300);
        fake::chats::addMember(row, u"user_tess"_s, 1'700'000'400);
        if (!withMe) {
            fake::chats::removeMember(row, me_);
        }
        row.insert("channel"_L1, QJsonObject{{"parent_id"_L1, mainId_},
                                             {"name"_L1, name},
                                             {"access"_L1, access},
                                             {"position"_L1, channels_++}});
        const QString id = row.value("chat_id"_L1).toString();
        world().chats[id] = row;
        return id;
    }
    // A thread of the main chat with the caller and `others`, at most `seats` people.
    QString seedThread(int position, const QString& name, const QStringList& others, int seats = 5) {
        QJsonObject row = fake::chats::newChat(world(), me_, u"Night Watch"_s, 1'700'000'500 + position);
        for (const QString& other : others) {
            fake::chats::addMember(row, other, 1'700'000'600);
        }
        QJsonObject from{{"chat_id"_L1, mainId_}, {"title"_L1, u"Night Watch"_s}, {"position"_L1, position}};
        if (!name.isEmpty()) {
            from.insert("name"_L1, name);
        }
        row.insert("started_from"_L1, from);
        row.insert("max_participants"_L1, seats);
        const QString id = row.value("chat_id"_L1).toString();
        world().chats[id] = row;
        return id;
    }
    Chat fetch(const QString& id) { return await(repository_->getChat(id)); }
    QList<Chat> threadsOfMain() {
        QList<Chat> threads;
        for (const auto& [id, row] : world().chats) {
            if (row.value("started_from"_L1).toObject().value("chat_id"_L1).toString() == mainId_) {
                threads.append(fetch(id));
            }
        }
        return ChatChannels::threadsFrom(threads, mainId_);
    }

    // Pushes the settings page of `chat` as the chat list would.
    ChatSettingsContent* openPage(const Chat& chat) {
        async::detach(openChatSettingsPage(window_.home(), chat, sources().list), u"page"_s);
        EXPECT_TRUE(spinUntil([&] { return topPage() != nullptr; }));
        return topPage() && topPage()->screen() ? topPage()->screen()->content() : nullptr;
    }
    ChatSettingsPage* topPage() const {
        Route* top = window_.navigator()->top();
        return top && top->content() ? qobject_cast<ChatSettingsPage*>(top->content()) : nullptr;
    }
    int settingsPages() const {
        int n = 0;
        for (Route* route : window_.navigator()->routes()) {
            n += route->content() && qobject_cast<ChatSettingsPage*>(route->content()) ? 1 : 0;
        }
        return n;
    }
    template <typename W>
    W* find(const QString& name) const {
        return window_.window()->findChild<W*>(name);
    }
    // Built and not hidden (a collapsed section still holds its body).
    bool present(const QString& name) const {
        QWidget* w = find<QWidget>(name);
        return w && !w->isHidden();
    }
    bool groupShown(const QString& id) const {
        QWidget* w = find<QWidget>(u"chat-settings-section-"_s + id);
        return w && w->isVisibleTo(window_.window());
    }
    int requests(const QString& method, const QString& path) {
        return static_cast<int>(stub_.log().requests(method, chatPath(path)).size());
    }

    // A channels section standing alone in the window.
    ChannelsSettingsSection* section(const Chat& chat, int people = 3) {
        ChannelsSectionServices services;
        services.chatService = chats_.get();
        services.list = sources().list;
        services.openChat = [this](QWidget*, const Chat& chat) { opened_.append(chat.id); };
        services.showPanel = [this](QWidget*, Chat, bool newChannel) -> QCoro::Task<void> {
            panels_.append(newChannel);
            co_return;
        };
        services.openSettings = [this](QWidget*, Chat channel) -> QCoro::Task<void> {
            opened_.append(u"settings:"_s + channel.id);
            co_return;
        };
        auto* made = new ChannelsSettingsSection(chat, me_, people, services, window_.home());
        made->resize(480, 400);
        made->show();
        EXPECT_TRUE(spinUntil([&] { return made->channels().has_value() || made->loadFailed(); }));
        return made;
    }
    QString actionText(const QString& channelId) {
        auto* action = find<ChannelActionButton>(u"settings-channel-action-"_s + channelId);
        return action && action->button() ? action->button()->text() : QString();
    }

    // A threads section standing alone, with dialogs that answer as told.
    ChatThreadsSection* threadsSection(QList<Chat> threads, QList<ChatMember> members) {
        ThreadsSectionServices services;
        services.chatService = chats_.get();
        services.confirmRemove = [](QWidget*, QString) -> QCoro::Task<bool> { co_return true; };
        services.pickPerson = [this](QWidget*,
                                     QList<ChatMember> offered) -> QCoro::Task<std::optional<ChatMember>> {
            offered_ = offered;
            co_return pick_;
        };
        services.pickDestination =
            [this](QWidget*, QString,
                   QList<ThreadDestination> places) -> QCoro::Task<std::optional<ThreadDestination>> {
            places_ = places;
            for (const ThreadDestination& place : places) {
                if ((place.thread ? place.thread->id : u"chat"_s) == destination_) {
                    co_return place;
                }
            }
            co_return std::nullopt;
        };
        services.askName = [this](QWidget*, QString, QString) -> QCoro::Task<std::optional<QString>> {
            co_return typedName_;
        };
        auto* made = new ChatThreadsSection(
            mainId_, std::move(threads), std::move(members), me_, [this] { ++changes_; }, services,
            window_.home());
        made->resize(520, 600);
        made->show();
        return made;
    }
    QStringList shownNames(ChatThreadsSection* threads) {
        QStringList names;
        for (const Chat& thread : threads->threads()) {
            names.append(find<ElidedLabel>(u"thread-name-"_s + thread.id)->fullText());
        }
        return names;
    }

    std::unique_ptr<ChatRepository> repository_;
    std::unique_ptr<WorldService> world_;
    std::unique_ptr<ConnectivityService> connectivity_;
    std::unique_ptr<WebSocketService> socket_;
    NoCharacters store_;
    PlainSelection selection_;
    testing::ControlsWindow window_;
    QString me_;
    QString mainId_;
    int channels_ = 0;
    bool withList_ = true;
    QList<Chat> listed_;
    QStringList sent_;
    QStringList opened_;
    QList<bool> panels_;
    int changes_ = 0;
    std::optional<ChatMember> pick_;
    QList<ChatMember> offered_;
    QString destination_;
    QList<ThreadDestination> places_;
    std::optional<QString> typedName_;
};

// --- The groups ------------------------------------------------------------------------------------

TEST_F(ChannelsAndThreadsTest, WhoGetsTheChannelsGroup) {
    const QString lounge = seedChannel(u"lounge"_s, u"open"_s, true);
    const QString lonely = newChat(u"Lonely"_s);
    const QString threadId = seedThread(1, u"Side"_s, {u"user_tess"_s});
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
        ChannelsSwitch::on().setValue(c.channelsOn);
        me_ = c.viewer;
        openPage(fetch(c.chatId));
        EXPECT_EQ(groupShown(u"channels"_s), c.shown) << c.name;
        window_.navigator()->removeRoute(window_.navigator()->top());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ChannelsAndThreadsTest, TurningTheChannelsSwitchOffTakesTheGroupAway) {
    seedChannel(u"lounge"_s, u"open"_s, true);
    openPage(fetch(mainId_));
    ASSERT_TRUE(groupShown(u"channels"_s));
    ChannelsSwitch::on().setValue(false);
    EXPECT_FALSE(groupShown(u"channels"_s));
}

TEST_F(ChannelsAndThreadsTest, TheThreadsGroupIsTheCreatorsAndCountsTheListedThreads) {
    seedThread(1, u"Night shift"_s, {u"user_tess"_s});
    seedThread(2, QString(), {u"user_amy"_s});
    listed_ = threadsOfMain();
    listed_.append(fetch(mainId_));

    ChatSettingsContent* owner = openPage(fetch(mainId_));
    ASSERT_NE(owner, nullptr);
    EXPECT_TRUE(groupShown(u"threads"_s));
    EXPECT_EQ(find<QLabel>(u"chat-settings-threads-count"_s)->text(), u"2"_s);
    ASSERT_TRUE(spinUntil([&] { return !owner->participants().state().participants.isEmpty(); }));
    auto* threads = find<ChatThreadsSection>(u"chat-threads-section"_s);
    ASSERT_NE(threads, nullptr);
    QStringList offered;
    for (const ChatMember& member : threads->chatMembers()) {
        offered.append(member.id);
    }
    offered.sort();
    EXPECT_EQ(offered, (QStringList{me_, u"user_amy"_s, u"user_tess"_s}));
    window_.navigator()->removeRoute(window_.navigator()->top());

    me_ = u"user_tess"_s;
    openPage(fetch(mainId_));
    EXPECT_FALSE(groupShown(u"threads"_s)) << "not the creator";
    window_.navigator()->removeRoute(window_.navigator()->top());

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
    world().joinRequests.append(
        QJsonObject{{"chat_id"_L1, asks}, {"invited_user_id"_L1, me_}, {"status"_L1, u"pending"_s}});
    const int loads = requests(u"GET"_s, u"/chats/"_s + mainId_ + u"/channels"_s);
    await(channels->ask(asks));
    EXPECT_EQ(requests(u"GET"_s, u"/chats/"_s + mainId_ + u"/channels"_s), loads + 1);
    EXPECT_EQ(actionText(asks), u"Requested"_s);
    EXPECT_TRUE(window_.said().contains(u"Something went wrong. Please try again."_s));
}

TEST_F(ChannelsAndThreadsTest, AJoinRefusedReloadsTheListBeforeSayingSo) {
    const QString asks = seedChannel(u"back-room"_s, u"ask"_s, false);
    Chat main = fetch(mainId_);
    main.createdBy = u"someone_else"_s;
    ChannelsSettingsSection* channels = section(main);
    const int loads = requests(u"GET"_s, u"/chats/"_s + mainId_ + u"/channels"_s);
    await(channels->join(asks));  // the stand-in refuses joining a request-only channel (403)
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
    roles.put(mainId_, ChatRoles({{u"user_keeper"_s, {u"r1"_s}}}, me_, {role}));
    const QString lonely = newChat(u"Lonely"_s);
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
        if (c.withChannel && channels_ == 0) {
            seedChannel(u"lounge"_s, u"open"_s, true);
        }
        me_ = c.viewer;
        const Chat chat = fetch(c.withChannel ? mainId_ : lonely);
        auto* holder = new QWidget(window_.home());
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
        delete holder;
    }
}

TEST_F(ChannelsAndThreadsTest, AMemberWithoutChannelsSeesNothingAndTheBadgeFollowsTheList) {
    const QString lonely = newChat(u"Lonely"_s);
    Chat chat = fetch(lonely);
    chat.createdBy = u"someone_else"_s;
    ChannelsSettingsSection* channels = section(chat);
    EXPECT_TRUE(channels->showsNothing());
    EXPECT_TRUE(channels->isHidden());
    EXPECT_EQ(channels->count(), std::nullopt);

    ChannelRef ref;
    ref.id = u"somewhere"_s;
    ref.name = u"somewhere"_s;
    Chat linked = fetch(mainId_);
    linked.channels = {ref, ref};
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

    loads = requests(u"GET"_s, path);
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

    stub_.script(u"PUT"_s, chatPath(u"/chats/<id>/threads"_s), {fake::Step::status(500).heldBy(u"order"_s)});
    async::detach(threads->reorder(2, 0), u"t"_s);
    EXPECT_EQ(shownNames(threads), (QStringList{u"Thread 1"_s, u"First"_s, u"Second"_s}))
        << "the new order at once, the unnamed thread renumbered";
    QList<int> positions;
    for (const Chat& thread : threads->threads()) {
        positions.append(thread.startedFrom->position.value_or(0));
    }
    EXPECT_EQ(positions, (QList<int>{1, 2, 3}));
    ASSERT_TRUE(spinUntil([&] { return stub_.heldCount(u"order"_s) == 1; }));
    stub_.release(u"order"_s);
    ASSERT_TRUE(
        spinUntil([&] { return window_.said().contains(u"Something went wrong. Please try again."_s); }));
    EXPECT_EQ(shownNames(threads), (QStringList{u"First"_s, u"Second"_s, u"Thread 3"_s}));
    EXPECT_EQ(changes_, 0);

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
    const QList<ChatMember> members{{me_, u"me"_s, std::nullopt}, {u"user_tess"_s, u"Tess"_s, std::nullopt}};
    ChatThreadsSection* threads = threadsSection(threadsOfMain(), members);
    const ChatMember zed{u"user_zed"_s, u"user_zed"_s, std::nullopt};
    destination_ = u"chat"_s;
    await(threads->addElsewhere(zed));
    EXPECT_EQ(requests(u"PUT"_s, u"/chats/"_s + mainId_ + u"/threads/"_s + mainId_ + u"/members/user_zed"_s),
              1);
    EXPECT_TRUE(fake::chats::isActiveMember(world().chats[mainId_], u"user_zed"_s));
    EXPECT_TRUE(window_.said().contains(u"Added user_zed to the chat"_s));
    ASSERT_FALSE(places_.isEmpty());
    EXPECT_FALSE(places_.first().alreadyIn);
    EXPECT_TRUE(places_[1].alreadyIn) << "the member's own thread";
    EXPECT_TRUE(threads->destinations(zed.id).first().alreadyIn) << "added here";
    threads->setMembers(members + QList<ChatMember>{{u"user_amy"_s, u"Amy"_s, std::nullopt}});
    EXPECT_FALSE(threads->destinations(zed.id).first().alreadyIn) << "the new members list decides alone";
    EXPECT_EQ(changes_, 1);
    (void)first;
}

TEST_F(ChannelsAndThreadsTest, AFullThreadIsDisabledAndRefusesMore) {
    const QString full = seedThread(1, u"Tight"_s, {u"user_tess"_s}, 2);
    const QString roomy = seedThread(2, u"Roomy"_s, {u"user_amy"_s});
    ChatThreadsSection* threads = threadsSection(threadsOfMain(), {});
    EXPECT_FALSE(find<QPushButton>(u"thread-add-"_s + full)->isEnabled());
    EXPECT_TRUE(find<QPushButton>(u"thread-add-"_s + roomy)->isEnabled());
    EXPECT_EQ(find<QLabel>(u"thread-people-"_s + full)->text(), u"2 people · Full"_s);
    EXPECT_EQ(find<QLabel>(u"thread-people-"_s + roomy)->text(), u"2 people"_s);
    const QList<ThreadDestination> places = threads->destinations(u"user_amy"_s);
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
    EXPECT_TRUE(present(u"thread-member-"_s + target + u"-user_cleo"_s)) << "shown before a fresh list";
    EXPECT_EQ(threads->candidates(target).size(), 2);

    await(threads->remove(target, {u"user_tess"_s, u"Tess"_s, std::nullopt}));
    EXPECT_FALSE(fake::chats::isActiveMember(world().chats[target], u"user_tess"_s));
    EXPECT_FALSE(present(u"thread-member-"_s + target + u"-user_tess"_s));
    EXPECT_TRUE(window_.said().contains(u"Removed Tess from the thread"_s));
}

// --- The links -------------------------------------------------------------------------------------

TEST_F(ChannelsAndThreadsTest, FromAChannelReachedThroughItsMainPageTheMainLinkGoesBack) {
    const QString lounge = seedChannel(u"lounge"_s, u"open"_s, true);
    const Chat main = fetch(mainId_);
    listed_ = {main};
    ChatSettingsContent* mainPage = openPage(main);
    ASSERT_NE(mainPage, nullptr);
    async::detach(openChannelSettingsFromMain(mainPage, fetch(lounge), sources().list), u"channel"_s);
    ASSERT_TRUE(spinUntil([&] { return settingsPages() == 2; }));
    ASSERT_TRUE(topPage()->openedFromMain());
    ChatSettingsContent* channelPage = topPage()->screen()->content();

    async::detach(openMainSettingsFromChannel(channelPage, channelPage->currentChat(), true, sources().list),
                  u"main"_s);
    ASSERT_TRUE(spinUntil([&] { return sent_.contains(u"updated:"_s + lounge); }))
        << "the main page below reports the channel it got back";
    EXPECT_EQ(settingsPages(), 1);
    EXPECT_EQ(topPage()->screen()->currentChat().id, mainId_);
}

TEST_F(ChannelsAndThreadsTest, FromAChannelOpenedElsewhereTheMainPageTakesItsPlace) {
    const QString lounge = seedChannel(u"lounge"_s, u"open"_s, true);
    withList_ = true;
    listed_ = {};  // the main chat is not listed: fetched once and added
    ChatSettingsContent* channelPage = openPage(fetch(lounge));
    ASSERT_NE(channelPage, nullptr);
    const int fetches = requests(u"GET"_s, u"/chats/"_s + mainId_);
    async::detach(openMainSettingsFromChannel(channelPage, channelPage->currentChat(), false, sources().list),
                  u"main"_s);
    ASSERT_TRUE(spinUntil([&] { return topPage() && topPage()->screen()->currentChat().id == mainId_; }));
    EXPECT_EQ(settingsPages(), 1) << "in place of the channel's page";
    EXPECT_TRUE(sent_.contains(u"added:"_s + mainId_));
    EXPECT_TRUE(sent_.contains(u"updated:"_s + lounge)) << "the replaced page answered its channel";
    EXPECT_GE(requests(u"GET"_s, u"/chats/"_s + mainId_), fetches + 1);

    Chat renamed = topPage()->screen()->currentChat();
    renamed.title = u"Renamed"_s;
    topPage()->screen()->content()->takeChat(renamed);
    topPage()->screen()->close();
    ASSERT_TRUE(spinUntil([&] { return sent_.contains(u"updated:"_s + mainId_); }));
}

TEST_F(ChannelsAndThreadsTest, AnUnlistedChatIsFetchedOnceAndAFailedFetchSaysSo) {
    const Chat main = fetch(mainId_);
    listed_ = {main};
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

    sent_.clear();
    const std::optional<Chat> missing =
        await(listedOrFetchedChat(window_.home(), u"no_such_chat"_s, sources().list));
    EXPECT_FALSE(missing);
    EXPECT_TRUE(sent_.isEmpty());
    EXPECT_EQ(window_.said(), QStringList{u"Something went wrong. Please try again."_s});
}

}  // namespace
}  // namespace zt

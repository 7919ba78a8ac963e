// The chat settings page against the stand-in: the rights rule and the more menu's entries (tables);
// start-up (one subscription for a group chat, a channel's main chat facts, the channels switch off,
// a channel without a parent id); the groups' rows by viewer; the edit sheet (no title for a channel,
// a blank title, the 18+ offer accepted and declined); the narrator and 18+ switches falling back
// after a refusal and the locked 18+ switch; the story kept while editing and an emptied story
// clearing; the people line; and the page answering its chat however it is closed.

#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "core/navigation/navigator.h"
#include "core/services/connectivity_service.h"
#include "core/services/feature_discovery_service.h"
#include "core/services/testing/fake_reachability_source.h"
#include "core/services/websocket_service.h"
#include "core/widgets/controls_test_support.h"
#include "core/widgets/floating_label_field.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/toggles.h"
#include "features/chat/data/repositories/chat_repository.h"
#include "features/chat/domain/feature_switches.h"
#include "features/chat/domain/repositories/character_selection_repository.h"
#include "features/chat/domain/repositories/chat_characters_repository.h"
#include "features/chat/presentation/bloc/chat_characters_bloc.h"
#include "features/chat/presentation/bloc/chat_room_socket.h"
#include "features/chat/presentation/cubit/chat_participants_cubit.h"
#include "features/chat/presentation/settings/background_story_section.h"
#include "features/chat/presentation/settings/chat_appearance_section.h"
#include "features/chat/presentation/settings/chat_settings_content.h"
#include "features/chat/presentation/settings/chat_settings_parts.h"
#include "features/chat/presentation/settings/chat_settings_rows.h"
#include "features/chat/presentation/settings/chat_settings_tiles.h"
#include "features/chat/presentation/settings/edit_chat_sheet.h"
#include "features/chat/presentation/widgets/new_in_chat.h"
#include "l10n/app_localizations.h"
#include "l10n/localizations.h"
#include "libs/async/detach.h"
#include "libs/async/fake_clock.h"
#include "libs/async/shared_result.h"
#include "libs/prefs/preferences.h"
#include "testing/support/test_support.h"
#include "tests/integration/chat_test_support.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {
namespace {

using testing::await;
using testing::spinUntil;

class NoCharacters : public ChatCharactersRepository {
public:
    QCoro::Task<QList<ChatCharacter>> getChatCharacters(QString) override { co_return characters; }
    QCoro::Task<QList<ChatCharacter>> getCachedCharacters(QString) override {
        co_return QList<ChatCharacter>();
    }
    QCoro::Task<void> addCharactersToChat(QString, QStringList) override { co_return; }
    QCoro::Task<void> removeCharactersFromChat(QString, QStringList) override { co_return; }
    QCoro::Task<void> updateCharacter(QString, QString, ChatCharacter::Changes) override { co_return; }
    QCoro::Task<void> addAiCharacterToChat(QString, QString, std::optional<QString>) override { co_return; }
    QList<ChatCharacter> characters;
};

// Speaker memory that keeps nothing: loads give a default `Speaker` and an empty order, and saves
// are dropped. So no choice of speaker can carry over from one opened page, or one test, to the
// next.
class PlainSelection : public CharacterSelectionRepository {
public:
    bool remembersSpeaker() const override { return false; }
    Speaker loadSpeaker(const QString&) const override { return {}; }
    void saveSpeaker(const QString&, const Speaker&) override {}
    QStringList loadRecentOrder(const QString&) const override { return {}; }
    void saveRecentOrder(const QString&, const QStringList&) override {}
    void setRemembersSpeaker(bool) override {}
};

// Builds roles in which `member` holds exactly one role, r1, with the given permissions, and
// `owner` is the chat's creator. Anyone else has no role at all, which is what the "other" row in
// the table below relies on.
ChatRoles rolesWith(const QString& owner, const QString& member, QSet<QString> perms) {
    ChatRole role;
    role.id = u"r1"_s;
    role.name = u"Mod"_s;
    role.perms = std::move(perms);
    return ChatRoles({{member, {u"r1"_s}}}, owner, {role});
}

// --- Pure rules ------------------------------------------------------------------------------------

TEST(ChatSettingsRights, MayFollowsCreatorRolesAndTheSwitch) {
    Chat group;
    group.id = u"c"_s;
    group.createdBy = u"owner"_s;
    // Copied after the creator is set, so the two chats differ in nothing but their kind. A row
    // that gives another result for `direct` can then be put down to the kind alone.
    Chat direct = group;
    direct.kind = ChatKind::direct;
    const ChatRoles roles = rolesWith(u"owner"_s, u"mod"_s, {u"edit_info"_s});
    // `rolesOn` and `roles` vary separately. The creator's row passes with the switch off and no
    // roles known, so the creator's right depends on neither. The moderator's needs both: "mod" is
    // granted `edit_info` with the switch on, and loses it when either the switch or the roles are
    // taken away.
    struct Case {
        const char* name;
        Chat chat;
        QString user;
        bool rolesOn;
        std::optional<ChatRoles> roles;
        bool may;
    } cases[] = {
        {"no user id", group, u""_s, true, roles, false},
        {"the creator, whatever the roles say", group, u"owner"_s, false, std::nullopt, true},
        {"a member the roles grant it", group, u"mod"_s, true, roles, true},
        {"the same member with roles switched off", group, u"mod"_s, false, roles, false},
        {"a member while no roles are known", group, u"mod"_s, true, std::nullopt, false},
        {"a member without the role", group, u"other"_s, true, roles, false},
        {"a direct chat grants nothing by roles", direct, u"mod"_s, true, roles, false},
    };
    for (const Case& c : cases) {
        // An expectation rather than an assertion, so a failing row is reported by its name and
        // the rows after it still run.
        EXPECT_EQ(chatSettingsMay(c.chat, c.user, RolePermission::editInfo, c.rolesOn, c.roles), c.may)
            << c.name;
    }
}

// `chatSettingsMayOn` also takes the owner of the characters. Being that owner ends the right,
// even for the creator, and a moderator has no right over the creator's characters. In a direct
// chat the creator is refused too: the last row uses "owner" on "someone", which passes in a
// group.
TEST(ChatSettingsRights, MayOnNeverOnOwnOrTheCreatorsCharacters) {
    Chat group;
    group.id = u"c"_s;
    group.createdBy = u"owner"_s;
    Chat direct = group;
    direct.kind = ChatKind::direct;
    const ChatRoles roles = rolesWith(u"owner"_s, u"mod"_s, {u"characters"_s});
    struct Case {
        const char* name;
        Chat chat;
        QString user;
        QString owner;
        bool rolesOn;
        bool mayOn;
    } cases[] = {
        {"no user id", group, u""_s, u"someone"_s, true, false},
        {"the creator on a member's characters", group, u"owner"_s, u"someone"_s, false, true},
        {"the creator on their own", group, u"owner"_s, u"owner"_s, true, false},
        {"a moderator on a member's", group, u"mod"_s, u"someone"_s, true, true},
        {"a moderator on their own", group, u"mod"_s, u"mod"_s, true, false},
        {"a moderator on the creator's", group, u"mod"_s, u"owner"_s, true, false},
        {"a moderator with roles off", group, u"mod"_s, u"someone"_s, false, false},
        {"a direct chat", direct, u"owner"_s, u"someone"_s, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chatSettingsMayOn(c.chat, c.user, c.owner, c.rolesOn, roles), c.mayOn) << c.name;
    }
}

// The third argument goes with edit and the fourth with ask. Duplicate appears for the creator of
// a group chat, but not for the creator of a direct one. Whole lists are compared, so a change of
// order fails as surely as a missing entry.
TEST(ChatSettingsRights, TheMoreMenuOffersEditDuplicateAndAskInOrder) {
    Chat group;
    group.createdBy = u"owner"_s;
    Chat direct = group;
    direct.kind = ChatKind::direct;
    using A = MoreAction;
    EXPECT_EQ(chatSettingsMoreActions(group, u"owner"_s, true, true),
              (QList<A>{A::edit, A::duplicate, A::ask}));
    EXPECT_EQ(chatSettingsMoreActions(group, u""_s, false, true), (QList<A>{A::ask})) << "nobody signed in";
    EXPECT_TRUE(chatSettingsMoreActions(group, u""_s, false, false).isEmpty())
        << "then the menu is not shown";
    EXPECT_EQ(chatSettingsMoreActions(direct, u"owner"_s, true, false), (QList<A>{A::edit}))
        << "never duplicate";
    EXPECT_EQ(chatSettingsMoreActions(group, u"member"_s, false, true), (QList<A>{A::ask}));
}

// English strings for rules that are tested without a page. The host and its scope are static:
// they are built on the first call and live until the process ends, so the returned reference
// stays usable across tests. The fixed "en" keeps the expected texts independent of the machine's
// language.
const AppLocalizations& english() {
    static QObject host;
    static LocalizationScope* scope = new LocalizationScope(u"en", &host);
    (void)scope;
    return AppLocalizations::of(&host);
}

// With nobody in the channel the line is empty, and with a main count of zero or less only the
// channel's own count is told. Otherwise the second number is the larger of the two, so 7 people
// against a stale 4 reads "7 of 7". The noun follows that second number: "1 of 12 people", but "1
// of 1 person".
TEST(ChatSettingsRows, TheChannelPeopleLine) {
    struct Case {
        int count;
        int mainCount;
        QString text;
    } cases[] = {
        {0, 12, u""_s},
        {1, 0, u"1 person"_s},
        {3, -1, u"3 people"_s},
        {1, 12, u"1 of 12 people in this chat"_s},
        {1, 1, u"1 of 1 person in this chat"_s},
        {7, 4, u"7 of 7 people in this chat"_s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(channelPeopleLineText(english(), c.count, c.mainCount), c.text)
            << c.count << " of " << c.mainCount;
    }
}

TEST(ChatSettingsRows, ASectionsTrailingViewSetAgainKeepsTheHeaderWidth) {
    // Declared before the section that is given it, so it is destroyed after it.
    async::FakeClock clock;
    CollapsibleSection section(Glyph::palette, u"Appearance"_s, new QWidget, clock);
    section.resize(360, 60);
    const int bare = section.header()->sizeHint().width();
    auto badge = [] {
        auto* w = new QWidget;
        w->setFixedSize(10, 10);
        return w;
    };
    section.setTrailing(badge());
    const int withOne = section.header()->sizeHint().width();
    // The badge is 10 px wide and the gap before it 8 px, so one trailing view adds 18 px. Setting
    // another must replace both: if each of the three rounds below left its gap behind, the header
    // would end up 24 px too wide. Setting null has to take the gap away as well.
    EXPECT_EQ(withOne, bare + 10 + 8);
    for (int i = 0; i < 3; ++i) {
        section.setTrailing(badge());
    }
    EXPECT_EQ(section.header()->sizeHint().width(), withOne);
    section.setTrailing(nullptr);
    EXPECT_EQ(section.header()->sizeHint().width(), bare);
}

// --- The page against the stand-in ---------------------------------------------------------------

class ChatSettingsTest : public testing::ChatServiceFixture {
protected:
    // The order follows the dependencies. The base fixture provides `chats_`, `tokens_` and
    // `clock_`; the socket needs the connectivity service, the room needs the socket, and the bloc
    // needs the room. The two switches are shared by the whole process, not owned by the fixture,
    // so a test that turns one off does so after this has run.
    void SetUp() override {
        ChatServiceFixture::SetUp();
        repository_ = std::make_unique<ChatRepository>(*chats_);
        connectivity_ =
            std::make_unique<ConnectivityService>(std::make_unique<testing::FakeReachabilitySource>());
        socket_ = std::make_unique<WebSocketService>(tokens_, *connectivity_, nullptr, nullptr,
                                                     WebSocketService::Options{&clock_, nullptr, {}});
        room_ = std::make_unique<WebSocketChatRoom>(*socket_);
        characters_ = std::make_unique<ChatCharactersBloc>(store_, selection_, *room_);
        RolesSwitch::on().setValue(true);
        ChannelsSwitch::on().setValue(true);
    }
    // Pages go first, with their pending events run, because an open page holds raw pointers and
    // callbacks into this fixture. Only then may the bloc be closed and the base torn down. The
    // switches are put back to false so that they don't leak into other tests in the same process.
    void TearDown() override {
        window_.navigator()->popUntil({});
        QApplication::processEvents();
        characters_->close();
        RolesSwitch::on().setValue(false);
        ChannelsSwitch::on().setValue(false);
        ChatServiceFixture::TearDown();
    }

    // Wires a page to the fixture through raw pointers and lambdas that capture `this`, so a page
    // must not outlive the fixture. `userId` and `listed` read `me_` and `listed_` at each call
    // rather than once; a test picks its viewer by setting `me_` before `open()`.
    ChatSettingsSources sources() {
        ChatSettingsSources s;
        s.list.chatService = chats_.get();
        s.list.repository = repository_.get();
        s.list.socket = socket_.get();
        s.list.userId = [this] { return me_; };
        s.list.listed = [this] { return listed_; };
        // Keeps the event's index and drops its contents.
        s.list.sendToChats = [this](ChatsEvent event) { sent_.append(static_cast<int>(event.index())); };
        s.aiFeaturesOn = [] { return false; };
        s.clock = &clock_;
        return s;
    }

    // The chat as the stand-in answers it.
    Chat fetch(const QString& id) { return await(repository_->getChat(id)); }

    // Opens the page; `answer` receives what it closes with.
    ChatSettingsScreen* open(const Chat& chat, std::optional<Chat>* answer = nullptr) {
        // The task behind `openChatSettings` ends when the page closes, so it is detached instead
        // of awaited. The lambda captures nothing on purpose: a coroutine copies its parameters
        // into its own frame, whereas captures live in the lambda object, which is gone at the end
        // of this statement while the page is still open.
        async::detach(
            [](QWidget* home, Chat chat, ChatCharactersBloc* characters, ChatSettingsSources sources,
               std::optional<Chat>* answer) -> QCoro::Task<> {
                std::optional<Chat> closed =
                    co_await openChatSettings(home, chat, characters, nullptr, std::move(sources));
                // Written after the page has closed, long after `open()` returned. The optional it
                // points to must therefore outlive the page; null means the caller doesn't want
                // the answer.
                if (answer) {
                    *answer = closed;
                }
            }(window_.home(), chat, characters_.get(), sources(), answer),
            u"OpenSettings"_s);
        // The page is looked up by its type, so just one may be in the window at a time; with an
        // old page still leaving, this could return the old one. If none appears, the failure is
        // recorded and null is returned.
        EXPECT_TRUE(spinUntil([&] { return window_.window()->findChild<ChatSettingsScreen*>() != nullptr; }));
        return window_.window()->findChild<ChatSettingsScreen*>();
    }
    ChatSettingsContent* content(ChatSettingsScreen* screen) { return screen->content(); }
    // Closes the page and waits until it has left the window (after its exit).
    void closePage(ChatSettingsScreen* screen) {
        // Waiting for the page to be gone is what lets the next `open()` and `find()` see the new
        // page's widgets. A failed wait ends this helper, not the test that called it.
        screen->close();
        ASSERT_TRUE(pageGone());
    }
    // Once its exit has run, the page is deleted (the event loop of a test deletes nothing by itself).
    bool pageGone() {
        return spinUntil([&] {
            // A null receiver delivers the deferred deletions of every object, not just the
            // page's. Widget pointers taken before this call may be dangling after it. It is
            // repeated on each poll because the deletion is not posted until the exit has
            // finished.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return window_.window()->findChild<ChatSettingsScreen*>() == nullptr;
        });
    }
    template <typename W>
    W* find(const QString& name) {
        // Searches the whole window by object name. The result is null both when no widget has the
        // name and when the one that has it is not a `W`.
        return window_.window()->findChild<W*>(name);
    }
    bool shown(const QString& name) {
        QWidget* w = find<QWidget>(name);
        // Visibility is judged relative to the window, so the window itself need not be on screen,
        // but a hidden parent in between counts. A widget that doesn't exist reads the same as a
        // hidden one: false.
        return w && w->isVisibleTo(window_.window());
    }
    // Counts over the whole log of the test so far, including the test's own `fetch()` and pages
    // opened earlier. Tests either add these in or compare with a count taken beforehand.
    int requests(const QString& method, const QString& path) {
        return static_cast<int>(stub_.log().requests(method, chatPath(path)).size());
    }

    // The members stand in the order of their dependencies, because they are destroyed in reverse.
    // The window, with any widgets left in it, goes before the bloc, and the bloc goes before the
    // store, the selection, the room and the socket it was built on.
    std::unique_ptr<ChatRepository> repository_;
    std::unique_ptr<ConnectivityService> connectivity_;
    std::unique_ptr<WebSocketService> socket_;
    std::unique_ptr<WebSocketChatRoom> room_;
    NoCharacters store_;
    PlainSelection selection_;
    std::unique_ptr<ChatCharactersBloc> characters_;
    testing::ControlsWindow window_;
    // The signed-in user as pages see it, read through `sources()`. An empty string stands for
    // nobody signed in, and "owner" is the creator of the chats the tests make.
    QString me_ = u"owner"_s;
    QList<Chat> listed_;
    QList<int> sent_;
};

TEST_F(ChatSettingsTest, AGroupChatOpensOneSubscriptionAndNeverFetchesAMainChat) {
    const Chat chat = fetch(newChat());
    ChatSettingsScreen* screen = open(chat);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(content(screen)->subscriptionCount(), 1);
    ASSERT_TRUE(spinUntil(
        [&] { return content(screen)->participants().state().status == ChatParticipantsStatus::loaded; }));
    // One request is the test's own and three are the page's. Waiting for at least four and then
    // expecting exactly four makes a surplus request show up as a wrong count instead of a
    // timeout. A fetch of a main chat's facts would be the fifth.
    ASSERT_TRUE(spinUntil([&] { return requests(u"GET"_s, u"/chats/"_s + chat.id) >= 4; }));
    EXPECT_EQ(requests(u"GET"_s, u"/chats/"_s + chat.id), 4)
        << "the test's own fetch, the participants', the owners' names' and the blocked users' ones";
    EXPECT_EQ(find<QLabel>(u"chat-settings-title"_s)->toolTip(), chat.title);
}

TEST_F(ChatSettingsTest, AChannelReadsItsMainChatsFactsAndCountsOnlyActivePeople) {
    const QString mainId = newChat(u"Main"_s);
    QJsonObject& main = world().chats[mainId];
    QJsonObject settings = main.value("settings"_L1).toObject();
    settings.insert("nameplate"_L1, u""_s);
    settings.insert("mature"_L1, true);
    main.insert("settings"_L1, settings);
    main.insert("background_images"_L1, QJsonArray{u"a"_s, u"b"_s, u"c"_s});
    // Past the end on purpose: three pictures have the indexes 0 to 2, and the page must report 2,
    // the last one, rather than 7.
    main.insert("selected_background_index"_L1, 7);
    QJsonArray people = main.value("participants"_L1).toArray();
    people.append(
        QJsonObject{{"user_id"_L1, u"gone"_s}, {"username"_L1, u"Gone"_s}, {"is_active"_L1, false}});
    people.append(QJsonObject{{"username"_L1, u"No id"_s}});
    people.append(QJsonObject{{"user_id"_L1, u"here"_s}, {"username"_L1, u"Here"_s}});
    main.insert("participants"_L1, people);
    // Of the three people added, the inactive one and the one without a user id must not count.
    // The third has no `is_active` at all and counts as active. With one person to begin with, the
    // list would hold four and the page should count two.
    const int active = static_cast<int>(people.size()) - 2;

    Chat channel = fetch(newChat(u"Main · lounge"_s));
    ChannelInfo info;
    info.parentId = mainId;
    info.name = u"lounge"_s;
    // The channel part is set by hand on the fetched chat. The page works from the chat it is
    // handed, so this alone makes it a channel page; its parent id points to the main chat
    // prepared above.
    channel.channel = info;
    ChatSettingsScreen* screen = open(channel);
    ChatSettingsContent* page = content(screen);
    EXPECT_EQ(page->subscriptionCount(), 2);
    // A count above zero shows that the main chat's answer has arrived. The facts below come from
    // that answer, so they are not checked before.
    ASSERT_TRUE(spinUntil([&] { return page->mainPeopleCount() > 0; }));
    EXPECT_EQ(page->mainPeopleCount(), active);
    EXPECT_EQ(page->mainMature(), std::optional<bool>(true));
    EXPECT_EQ(page->mainNameplate(), std::nullopt) << "an empty nameplate is none";
    ASSERT_TRUE(page->mainBackgrounds().has_value());
    EXPECT_EQ(page->mainBackgrounds()->selected, 2);
    EXPECT_EQ(page->mainBackgrounds()->opacity, 1.0);
    EXPECT_TRUE(shown(u"chat-settings-part-of"_s));
}

TEST_F(ChatSettingsTest, WithChannelsOffAChannelIsAPlainChatAndWithoutAParentItUsesItsOwnId) {
    Chat channel = fetch(newChat(u"Lone"_s));
    ChannelInfo info;
    info.name = u"lone"_s;  // no parent id
    channel.channel = info;

    // Switched before the page opens, so the page is built with channels off. The chat still
    // carries its channel part, yet gets one subscription and the plain chat's icon.
    ChannelsSwitch::on().setValue(false);
    ChatSettingsScreen* plain = open(channel);
    EXPECT_EQ(content(plain)->subscriptionCount(), 1);
    EXPECT_FALSE(shown(u"chat-settings-part-of"_s));
    EXPECT_EQ(find<QWidget>(u"chat-settings-mark"_s)->property("glyph").toInt(),
              static_cast<int>(Glyph::forumOutline));
    closePage(plain);

    ChannelsSwitch::on().setValue(true);
    // The log already holds the test's own fetch and those of the first page, so the second page
    // is measured by what it adds. With no parent id both of its subscriptions fall on the
    // channel's own id, hence two more requests on the same path.
    const int before = requests(u"GET"_s, u"/chats/"_s + channel.id);
    ChatSettingsScreen* screen = open(channel);
    EXPECT_EQ(content(screen)->subscriptionCount(), 2);
    EXPECT_TRUE(spinUntil([&] { return requests(u"GET"_s, u"/chats/"_s + channel.id) >= before + 2; }))
        << "the participants and the main chat's facts, both from its own id";
}

TEST_F(ChatSettingsTest, TheGroupsFollowTheViewer) {
    const Chat chat = fetch(newChat());
    struct Case {
        const char* name;
        QString me;
        bool rules;
        bool world;
        bool danger;
        QString dangerText;
    } cases[] = {
        {"the owner", u"owner"_s, true, true, true, u"Delete Chat"_s},
        {"a member", u"member"_s, false, false, true, u"Leave Chat"_s},
        {"nobody signed in", u""_s, false, false, false, u""_s},
    };
    for (const Case& c : cases) {
        // Must be set before `open()`, since the page builds its groups for the user it finds
        // then. The chat is the same in each round, so the viewer alone explains the differences.
        me_ = c.me;
        ChatSettingsScreen* screen = open(chat);
        EXPECT_EQ(shown(u"chat-settings-section-rules"_s), c.rules) << c.name;
        EXPECT_EQ(shown(u"chat-settings-section-world"_s), c.world) << c.name;
        EXPECT_EQ(shown(u"chat-settings-section-danger-zone"_s), c.danger) << c.name;
        EXPECT_TRUE(shown(u"chat-settings-section-about"_s)) << c.name;
        EXPECT_FALSE(shown(u"chat-settings-section-just-for-you"_s))
            << c.name << ": no theme, mute or translation";
        if (c.danger) {
            EXPECT_EQ(find<QWidget>(u"chat-settings-leave-or-delete"_s)->accessibleName(), c.dangerText)
                << c.name;
        }
        // `isHidden()` is true only for a widget that was itself hidden, not for one inside a
        // collapsed or hidden parent. So this tells which of the story's two forms was chosen,
        // whether or not the section is open: the read-only one for anybody but the owner.
        EXPECT_EQ(!find<BackgroundStorySection>(u"chat-settings-background-story"_s)->readOnly()->isHidden(),
                  c.me != u"owner"_s)
            << c.name;
        closePage(screen);
    }
}

TEST_F(ChatSettingsTest, TheAppearanceGroupFollowsTheChatAndTheViewer) {
    const QString mainId = newChat(u"Main"_s);
    Chat channel = fetch(newChat(u"Main · lounge"_s));
    ChannelInfo info;
    info.parentId = mainId;
    info.name = u"lounge"_s;
    channel.channel = info;
    // `group` is the whole appearance card, and the three after it are its parts: the main chat's
    // tiles, the channel's photos and the backdrop. In each row the card shows exactly when at
    // least one part does. Tiles and photos never appear together, because one belongs to main
    // chats and the other to channels.
    struct Case {
        const char* name;
        QString me;
        bool isChannel;
        bool channelsOn;
        bool group;
        bool cover;
        bool photos;
        bool backdrop;
    } cases[] = {
        {"the owner of a main chat", u"owner"_s, false, true, true, true, false, true},
        {"a member of a main chat: the tiles only", u"member"_s, false, true, true, true, false, false},
        {"the owner of a channel", u"owner"_s, true, true, true, false, true, true},
        {"a member of a channel without the right", u"member"_s, true, true, false, false, false, false},
        {"a channel while channels are off", u"owner"_s, true, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        me_ = c.me;
        ChannelsSwitch::on().setValue(c.channelsOn);
        // A main chat is fetched anew, but the channel has to be the local copy: its channel part
        // was added by hand and a fetched chat would lack it.
        ChatSettingsScreen* screen = open(c.isChannel ? channel : fetch(mainId));
        EXPECT_EQ(shown(u"chat-settings-section-appearance"_s), c.group) << c.name;
        EXPECT_EQ(shown(u"chat-settings-cover-backgrounds"_s), c.cover) << c.name;
        EXPECT_EQ(shown(u"chat-settings-channel-backgrounds"_s), c.photos) << c.name;
        EXPECT_EQ(shown(u"chat-settings-nameplate"_s), c.backdrop) << c.name;
        // Each section wears its own icon: a gradient for the backdrop, a framed picture for photos.
        const auto iconOf = [&](const QString& key) -> std::optional<Glyph> {
            // A missing section or icon gives no value instead of a null access, so the comparison
            // fails with the row's name.
            auto* section = find<CollapsibleSection>(key);
            auto* icon = section ? section->header()->findChild<GlyphIcon*>() : nullptr;
            return icon ? std::optional<Glyph>(icon->glyph()) : std::nullopt;
        };
        if (c.backdrop) {
            EXPECT_EQ(iconOf(u"chat-settings-nameplate"_s), Glyph::gradient) << c.name;
        }
        if (c.photos) {
            EXPECT_EQ(iconOf(u"chat-settings-channel-backgrounds"_s), Glyph::wallpaper) << c.name;
        }
        if (c.cover) {
            auto* tiles = find<AppearanceSectionContent>(u"chat-appearance-content"_s);
            ASSERT_NE(tiles, nullptr) << c.name;
            // A member sees the same tiles as the owner but can't tap them, so visibility alone
            // would not tell the two rows apart.
            EXPECT_EQ(tiles->thumbnailTile()->tappable(), c.me == u"owner"_s) << c.name;
        }
        closePage(screen);
    }
    // The table's last row leaves the switch off.
    ChannelsSwitch::on().setValue(true);
}

// A channel's creator who has not seen the channel photos yet: the page opens with the row's New dot.
TEST_F(ChatSettingsTest, TheChannelPhotosRowOpensWithItsNewDotWhileItIsUnseen) {
    // The directory, the preferences and the discovery service are destroyed in reverse order, so
    // each outlives what was built on it. The baseline has to be written before `initialize()`
    // reads the preferences. The page is closed at the end of the test, while the service still
    // exists.
    QTemporaryDir dir;
    prefs::Preferences prefs(dir.filePath(u"prefs.json"_s));
    // An install that ran before: the features are new to it.
    prefs.setBool(FeatureDiscoveryService::kBaselineKey, true);
    FeatureDiscoveryService discovery(prefs);
    await(discovery.initialize());
    NewInChat::wire(discovery);
    const QString mainId = newChat(u"Main"_s);
    Chat channel = fetch(newChat(u"Main · lounge"_s));
    ChannelInfo info;
    info.parentId = mainId;
    info.name = u"lounge"_s;
    channel.channel = info;
    me_ = u"owner"_s;
    // Checks the rule apart from the page. If this holds and the dot is missing below, the fault
    // lies in how the page shows it and not in whether the feature counts as new.
    ASSERT_FALSE(NewInChat::channelBackgroundsRow(channel, me_).isEmpty());
    ChatSettingsScreen* screen = open(channel);
    ASSERT_NE(screen, nullptr);
    auto* section = find<CollapsibleSection>(u"chat-settings-channel-backgrounds"_s);
    ASSERT_NE(section, nullptr);
    auto* dot = section->findChild<QWidget*>(u"chat-settings-new-dot"_s);
    ASSERT_NE(dot, nullptr);
    EXPECT_TRUE(dot->isVisibleTo(section));
    EXPECT_EQ(dot->accessibleName(), u"New"_s);
    closePage(screen);
}

// Pictures of the appearance group, for a main chat and a channel, at 400 and 900 px (by eye).
TEST_F(ChatSettingsTest, LookAtTheAppearanceGroup) {
    // This test expects nothing; it writes pictures for a person to look at, and is skipped unless
    // the folder is named. A full run gives four files, from `appearance-main-400.png` to
    // `appearance-channel-900.png`.
    const QString folder = qEnvironmentVariable("ZT_LOOK_DIR");
    if (folder.isEmpty()) {
        GTEST_SKIP() << "ZT_LOOK_DIR not set";
    }
    const QString mainId = newChat(u"The Lantern Inn"_s);
    world().chats[mainId].insert("background_images"_L1,
                                 QJsonArray{stub_.url(u"/files/pictures/a.png"_s).toString()});
    Chat channel = fetch(newChat(u"The Lantern Inn · lore"_s));
    ChannelInfo info;
    info.parentId = mainId;
    info.name = u"lore"_s;
    info.ownBackgrounds = true;
    channel.channel = info;
    channel.backgroundImages = {stub_.url(u"/files/pictures/a.png"_s).toString(),
                                stub_.url(u"/files/pictures/b.png"_s).toString()};
    for (int width : {400, 900}) {
        for (const auto& [name, chat] :
             {std::pair{u"main"_s, fetch(mainId)}, std::pair{u"channel"_s, channel}}) {
            window_.window()->resize(width, 1500);
            ChatSettingsScreen* screen = open(chat);
            for (const char* key : {"chat-settings-cover-backgrounds", "chat-settings-channel-backgrounds",
                                    "chat-settings-nameplate"}) {
                auto* section = find<CollapsibleSection>(QString::fromLatin1(key));
                // `onToggle` flips the section, so one that is already open must be left alone or
                // it would close. A main chat and a channel don't have the same sections, which is
                // why a key may find nothing.
                if (section && !section->expanded() && section->onToggle) {
                    section->onToggle();
                }
            }
            // The page animates on the fake clock, so time is moved by hand: 20 steps of 20 ms
            // make 400 ms. The short real wait in each step lets events and painting keep up, and
            // the longer one after the loop leaves time for the pictures to load.
            for (int i = 0; i < 20; ++i) {
                clock_.advance(20);
                QTest::qWait(10);
            }
            QTest::qWait(300);
            if (auto* group = find<QWidget>(u"chat-settings-section-appearance"_s)) {
                group->grab().save(folder + u"/appearance-%1-%2.png"_s.arg(name).arg(width));
            }
            closePage(screen);
        }
    }
}

TEST_F(ChatSettingsTest, ThePageAnswersItsChatHoweverItIsClosed) {
    const Chat chat = fetch(newChat());
    std::optional<Chat> answer;
    ChatSettingsScreen* screen = open(chat, &answer);
    Chat renamed = chat;
    renamed.title = u"Renamed"_s;
    // Gives the page a newer chat without any request. The answer must be this one, which shows
    // that the page answers with its current chat and not with the one it was opened with.
    content(screen)->takeChat(renamed);
    QTest::keyClick(screen, Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->title, u"Renamed"_s);

    ASSERT_TRUE(pageGone());
    // Without the reset the wait below would be met at once by the first answer. The second round
    // leaves through the navigator, which passes no value, and the page must still answer its
    // chat.
    answer.reset();
    open(chat, &answer);
    window_.navigator()->pop();
    ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->title, chat.title);
}

TEST_F(ChatSettingsTest, TheNarratorSwitchSavesAndFallsBackAfterARefusal) {
    const Chat chat = fetch(newChat());
    ChatSettingsScreen* screen = open(chat);
    auto* row = find<NarratorForEveryoneRow>(u"chat-settings-narrator-row"_s);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->row()->toggle()->isChecked());

    stub_.script(u"PUT"_s, chatPath(u"/chats/<id>"_s), {fake::Step::status(500)});
    // The task runs until its first wait before `detach` returns. That is why the pending state
    // can be checked on the next lines without turning the event loop: the switch shows the new
    // value but is disabled until the answer comes.
    async::detach(row->change(false), u"t"_s);
    EXPECT_FALSE(row->row()->toggle()->isChecked()) << "the pending value at once";
    EXPECT_FALSE(row->row()->toggle()->isEnabled());
    ASSERT_TRUE(spinUntil([&] { return !row->pending(); }));
    EXPECT_TRUE(row->row()->toggle()->isChecked()) << "the chat's value again";
    EXPECT_TRUE(window_.said().contains(u"Something went wrong. Please try again."_s));

    async::detach(row->change(false), u"t"_s);
    ASSERT_TRUE(spinUntil([&] { return !content(screen)->currentChat().narratorForEveryone; }));
    // The settings sent hold the changed key and nothing else, so a save can't overwrite other
    // settings with values the page read earlier.
    EXPECT_EQ(lastBody(u"PUT"_s, chatPath(u"/chats/"_s + chat.id)).value("settings"_L1).toObject(),
              (QJsonObject{{"narrator_for_everyone"_L1, false}}));
    // The default of `true` matters: if the key had never been stored, this would read true and
    // fail. Only a stored false passes.
    EXPECT_FALSE(world()
                     .chats[chat.id]
                     .value("settings"_L1)
                     .toObject()
                     .value("narrator_for_everyone"_L1)
                     .toBool(true));
}

TEST_F(ChatSettingsTest, TheChannelSwitchLocksUnderAMatureMainChatAndFallsBackAfterARefusal) {
    const QString mainId = newChat(u"Main"_s);
    Chat main = fetch(mainId);
    listed_ = {main};
    Chat channel = fetch(newChat(u"Main · side"_s));
    ChannelInfo info;
    info.parentId = mainId;
    info.name = u"side"_s;
    channel.channel = info;

    // The lock needs no 18+ flag on the channel itself when the main chat is known to be 18+. When
    // the main chat is not listed, a channel that is 18+ is taken to be so through it and is
    // locked too. A main chat known not to be 18+ leaves the switch free.
    struct Case {
        const char* name;
        std::optional<bool> listedMature;  // none: the main chat is not listed
        bool channelMature;
        bool locked;
    } cases[] = {
        {"a main chat that is 18+", true, false, true},
        {"unknown main, 18+ only through it", std::nullopt, true, true},
        {"a main chat that is not", false, false, false},
    };
    for (const Case& c : cases) {
        listed_.clear();
        if (c.listedMature) {
            Chat m = main;
            m.mature = *c.listedMature;
            listed_ = {m};
        }
        Chat shownChannel = channel;
        shownChannel.mature = c.channelMature;
        ChannelNsfwRow row(shownChannel, c.listedMature, chats_.get(), nullptr, {}, window_.home());
        auto* toggle = row.shownSwitch()->findChild<ZtSwitch*>();
        EXPECT_EQ(row.mainMature(), c.locked) << c.name;
        EXPECT_EQ(toggle->isEnabled(), !c.locked) << c.name;
        if (c.locked) {
            // A locked switch shows on even in the first row, where the channel's own flag is
            // false.
            EXPECT_TRUE(toggle->isChecked()) << c.name;
        }
    }

    std::optional<Chat> reported;
    // The callback is how the row hands on a saved chat. After a refusal it must stay silent, or
    // the page would take over a value that was never stored.
    ChannelNsfwRow row(
        channel, false, chats_.get(), nullptr, [&](const Chat& c) { reported = c; }, window_.home());
    // A channel's switch is saved under its main chat's `channels` path, so the failure is
    // scripted there and not on the plain chat path used for the narrator.
    stub_.script(u"PUT"_s, chatPath(u"/chats/<id>/channels/<cid>"_s), {fake::Step::status(500)});
    async::detach(row.change(true), u"t"_s);
    ASSERT_TRUE(spinUntil([&] { return !row.pending(); }));
    EXPECT_FALSE(row.shownSwitch()->findChild<ZtSwitch*>()->isChecked()) << "back to the channel's own flag";
    EXPECT_FALSE(reported.has_value());
}

TEST_F(ChatSettingsTest, TheStoryIsKeptWhileEditingAndAnEmptiedStoryClearsTheSavedOne) {
    Chat chat = fetch(newChat());
    world().chats[chat.id].insert("background"_L1, u"Once upon a time"_s);
    chat = fetch(chat.id);
    ChatSettingsScreen* screen = open(chat);
    auto* story = find<BackgroundStorySection>(u"chat-settings-background-story"_s);
    ASSERT_NE(story, nullptr);
    EXPECT_EQ(story->text(), u"Once upon a time"_s);

    // Typed, then a refreshed chat arrives: the typed text stays.
    story->field()->setPlainText(u"Mine"_s);
    EXPECT_TRUE(story->editing());
    Chat elsewhere = chat;
    elsewhere.background = u"Changed elsewhere"_s;
    // While editing, the refreshed chat is taken in but not shown. It isn't lost: cancelling
    // brings up its story, "Changed elsewhere", and not the one the page was opened with.
    content(screen)->takeChat(elsewhere);
    EXPECT_EQ(story->text(), u"Mine"_s);
    story->cancelEdit();
    EXPECT_EQ(story->text(), u"Changed elsewhere"_s);

    // Emptied and saved: "" goes out and the story is cleared.
    story->field()->setPlainText(u"   "_s);
    async::detach(story->saveBackground(), u"t"_s);
    ASSERT_TRUE(spinUntil([&] { return !story->saving() && !story->editing(); }));
    EXPECT_EQ(lastBody(u"PUT"_s, chatPath(u"/chats/"_s + chat.id)).value("background"_L1), QJsonValue(u""_s));
    EXPECT_EQ(world().chats[chat.id].value("background"_L1).toString(), QString());
    // Accepts both no story and an empty one, as either means that it was cleared.
    EXPECT_EQ(content(screen)->currentChat().background.value_or(QString()), QString());
    EXPECT_FALSE(window_.said().contains(u"Failed to save background"_s));

    // Refused: the edit form of the refusal dialog, the typed text and the editing mark kept.
    story->field()->setPlainText(u"A forbidden tale"_s);
    async::detach(story->saveBackground(), u"t"_s);
    ASSERT_TRUE(spinUntil([&] { return window_.navigator()->top()->name() == u"content_refusal"_s; }));
    EXPECT_FALSE(story->saving());
    EXPECT_TRUE(story->editing());
    EXPECT_EQ(story->text(), u"A forbidden tale"_s);
    QStringList shown;
    // The dialog's wording is looked for among all its labels, and on failure they are printed
    // together.
    for (const QLabel* label : window_.navigator()->top()->host()->findChildren<QLabel*>()) {
        shown.append(label->text());
    }
    EXPECT_TRUE(shown.contains(u"Your change wasn't saved"_s)) << shown.join(u" | "_s).toStdString();
    window_.navigator()->pop();
}

TEST_F(ChatSettingsTest, TheEditSheetSendsNoTitleForAChannelAndRefusesABlankTitle) {
    const Chat chat = fetch(newChat(u"Tavern"_s));
    EditChatSheet sheet(chat, true, repository_.get(), window_.home());
    sheet.titleField()->setText(u"   "_s);
    await(sheet.save());
    EXPECT_TRUE(sheet.titleField()->hasError());
    // Nothing before this point sends a PUT for the chat, so a count of zero over the whole log
    // means that the blank title stopped the save before any request.
    EXPECT_EQ(requests(u"PUT"_s, u"/chats/"_s + chat.id), 0) << "nothing is sent";

    Chat channel = chat;
    ChannelInfo info;
    info.parentId = u"main"_s;
    info.name = u"side"_s;
    channel.channel = info;
    EditChatSheet channelSheet(channel, true, repository_.get(), window_.home());
    // A channel's sheet has no title field at all, so `titleField()` is null here and code that
    // uses it has to check first.
    EXPECT_EQ(channelSheet.titleField(), nullptr);
    channelSheet.descriptionField()->setPlainText(QString());
    await(channelSheet.save());
    const QJsonObject body = lastBody(u"PUT"_s, chatPath(u"/chats/"_s + chat.id));
    EXPECT_FALSE(body.contains("title"_L1));
    EXPECT_EQ(body.value("description"_L1), QJsonValue(u""_s)) << "an empty description is sent";
}

TEST_F(ChatSettingsTest, TheEditSheetLabelsItsDescriptionAndSavingShowsASpinnerInTheButton) {
    Chat chat = fetch(newChat(u"Tavern"_s));
    chat.description = u"An inn at the edge of the map"_s;
    EditChatSheet sheet(chat, true, repository_.get(), window_.home());
    sheet.resize(400, sheet.sizeHint().height());
    // The sheet must be shown for the later checks: `isVisible()` is true only when the widget and
    // its parents are all shown.
    sheet.show();
    // Both fields are the app's labelled fields; the description starts with the chat's and grows to four
    // lines before it scrolls.
    ASSERT_NE(sheet.descriptionBox(), nullptr);
    EXPECT_EQ(sheet.descriptionBox()->label(), u"Description"_s);
    EXPECT_EQ(sheet.descriptionField()->toPlainText(), u"An inn at the edge of the map"_s);
    const int oneLine = sheet.descriptionBox()->sizeHint().height();
    sheet.descriptionField()->setPlainText(u"1\n2\n3\n4\n5\n6"_s);
    const int full = sheet.descriptionBox()->sizeHint().height();
    EXPECT_GT(full, oneLine);
    // Six lines and four lines give the same height, so growth stops at four. The comparison with
    // one line above makes sure that the box grows at all.
    sheet.descriptionField()->setPlainText(u"1\n2\n3\n4"_s);
    EXPECT_EQ(sheet.descriptionBox()->sizeHint().height(), full) << "no taller than four lines";
    EXPECT_FALSE(sheet.saveButton()->icon().isNull()) << "Save wears its icon";

    // Holds the save halfway. The saver waits on this, so the sheet stays in its saving state
    // until `complete()` is called and the button can be examined meanwhile.
    async::Completer<void> release;
    sheet.saver = [&](QWidget*, bool, ListedSave) -> QCoro::Task<std::optional<Chat>> {
        co_await release.result();
        co_return std::nullopt;
    };
    // Kept in a variable rather than awaited: awaiting here would never return, as the release
    // comes later. The task has already run up to the saver's wait, so the busy view exists on the
    // next line.
    QCoro::Task<> saving = sheet.save();
    auto* busy = sheet.findChild<QWidget*>(u"edit-chat-saving"_s);
    ASSERT_NE(busy, nullptr);
    EXPECT_TRUE(sheet.saving());
    EXPECT_FALSE(sheet.saveButton()->isEnabled()) << "cannot be pressed while saving";
    EXPECT_TRUE(sheet.saveButton()->icon().isNull()) << "the spinner stands where the icon was";
    EXPECT_TRUE(busy->isVisible());
    // The busy view's position equals the button's own rectangle, starting at 0, 0, so it is
    // placed in the button's coordinates and covers it completely.
    EXPECT_EQ(busy->geometry(), sheet.saveButton()->rect());
    EXPECT_NE(busy->findChild<ProgressSpinner*>(), nullptr);
    const auto* text = busy->findChild<QLabel*>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), u"Saving..."_s);

    release.complete();
    await(std::move(saving));
    // The saver returned no chat, and the button must still come back fully: enabled, with its
    // text and its icon.
    EXPECT_FALSE(sheet.saving());
    EXPECT_FALSE(busy->isVisible());
    EXPECT_TRUE(sheet.saveButton()->isEnabled());
    EXPECT_EQ(sheet.saveButton()->text(), u"Save"_s);
    EXPECT_FALSE(sheet.saveButton()->icon().isNull());
}

TEST_F(ChatSettingsTest, TheEditSheetOffersToMarkAListedChat18PlusAndResendsWhenAccepted) {
    const Chat chat = fetch(newChat(u"Tavern"_s));
    QJsonObject settings = world().chats[chat.id].value("settings"_L1).toObject();
    settings.insert("discoverable"_L1, true);
    world().chats[chat.id].insert("settings"_L1, settings);
    const Chat listed = fetch(chat.id);
    // The offer under test is for listed chats, so the rest would prove nothing if the setting had
    // not come through the fetch.
    ASSERT_TRUE(listed.discoverable);

    for (const bool accept : {false, true}) {
        EditChatSheet sheet(listed, true, repository_.get(), window_.home());
        int offers = 0;
        // Takes the place of the saver that would show a dialog. `save(std::nullopt)` sends the
        // edit as typed; a refusal that asks for 18+ leads to the offer, and any other refusal is
        // thrown on to the sheet.
        sheet.saver = [&](QWidget*, bool offerMature, ListedSave save) -> QCoro::Task<std::optional<Chat>> {
            // The dialog's answer stands in for the user's.
            try {
                QCoro::Task<Chat> first = save(std::nullopt);
                Chat saved = co_await std::move(first);
                co_return saved;
            } catch (const ContentRefusalException& e) {
                if (!offerMature || e.refusal().reason != RefusalReason::needs18Plus) {
                    throw;
                }
            }
            // The second attempt stands after the handler and not in it, because C++ does not
            // allow `co_await` inside a `catch` block.
            ++offers;
            if (!accept) {
                co_return std::nullopt;
            }
            // The object passed here goes out as the request's settings, next to the same
            // description as before. One resend thus both marks the chat 18+ and saves the text.
            QCoro::Task<Chat> again = save(QJsonObject{{u"mature"_s, true}});
            Chat saved = co_await std::move(again);
            co_return saved;
        };
        sheet.descriptionField()->setPlainText(u"A steamy tale"_s);
        await(sheet.save());
        EXPECT_EQ(offers, 1);
        if (accept) {
            ASSERT_TRUE(sheet.result().has_value());
            EXPECT_TRUE(sheet.result()->mature);
            EXPECT_EQ(lastBody(u"PUT"_s, chatPath(u"/chats/"_s + chat.id)).value("settings"_L1).toObject(),
                      (QJsonObject{{"mature"_L1, true}}));
            EXPECT_EQ(lastBody(u"PUT"_s, chatPath(u"/chats/"_s + chat.id)).value("description"_L1),
                      QJsonValue(u"A steamy tale"_s));
        } else {
            EXPECT_FALSE(sheet.result().has_value()) << "declined: no chat, the sheet stays";
            EXPECT_EQ(sheet.descriptionField()->toPlainText(), u"A steamy tale"_s);
            EXPECT_FALSE(sheet.saving());
        }
    }
}

TEST_F(ChatSettingsTest, ACardOfRowsHidesWithoutRowsAndTheHeaderCountsCharacters) {
    SettingsGroup group(u"rules"_s, u"Rules"_s, window_.home());
    // A card without rows hides itself, heading included, so the page never shows an empty group.
    // Giving it a row later brings it back.
    group.setRows({});
    EXPECT_FALSE(group.isVisibleTo(window_.home()));
    auto* row = new QLabel(u"x"_s);
    group.setRows({row});
    EXPECT_FALSE(group.isHidden());
    EXPECT_EQ(group.findChild<QLabel*>(u"chat-settings-heading-rules"_s)->text(), u"Rules"_s);

    ChatInfoHeader header(window_.home());
    header.setCharacterCount(1);
    EXPECT_EQ(header.countLabel()->text(), u"1 character"_s);
    header.setCharacterCount(3);
    EXPECT_EQ(header.countLabel()->text(), u"3 characters"_s);
    // A description of spaces alone is treated as none, and its label is hidden instead of leaving
    // a blank line.
    Chat spaces;
    spaces.description = u"   "_s;
    header.setChat(spaces, {});
    EXPECT_TRUE(header.findChild<QLabel*>(u"chat-settings-description"_s)->isHidden());
}

}  // namespace
}  // namespace zt

namespace zt {
namespace {

// The page at three widths with every section open: the groups stand in the page's order, one under
// the other, none wider than the page's cap. With ZT_LOOK_DIR set, each width is kept as a picture.
TEST_F(ChatSettingsTest, AtEveryWidthTheGroupsStandInOrderWithinTheCap) {
    Chat chat = fetch(newChat(u"The Lantern Inn"_s));
    world().chats[chat.id].insert("background"_L1, u"Rain on the harbour; the inn's lamps are lit."_s);
    world().chats[chat.id].insert("description"_L1, u"A harbour inn where stories start."_s);
    chat = fetch(chat.id);
    ChatSettingsScreen* screen = open(chat);
    // Each section's header is clicked open, so the order and widths are checked with the groups
    // at their tallest. The opening runs on the fake clock and would stand still without the
    // advance below, which covers its whole duration.
    for (auto* header : screen->findChildren<QWidget*>(u"collapsible-header"_s)) {
        QTest::mouseClick(header, Qt::LeftButton);
    }
    clock_.advance(CollapsibleSection::kDurationMs);
    const QString dir = qEnvironmentVariable("ZT_LOOK_DIR");
    for (const int width : {400, 720, 1300}) {
        window_.window()->resize(width, 1400);
        // The page follows the window's size with a delay, so the boxes are measured only after it
        // has reached the new width. At 1300 the cap is what keeps the groups narrow.
        ASSERT_TRUE(spinUntil([&] { return screen->width() == width; }));
        QApplication::processEvents();
        int bottom = -1;
        for (const char* id : {"about", "rules", "world", "danger-zone"}) {
            auto* group = find<QWidget>(u"chat-settings-section-"_s + QString::fromLatin1(id));
            ASSERT_NE(group, nullptr) << id;
            // The groups are not placed directly in the page, so their positions are mapped to the
            // page's coordinates before they are compared.
            const QRect box(group->mapTo(screen, QPoint(0, 0)), group->size());
            // `QRect::bottom()` is the last row inside the box: a group at 0 with a height of 100
            // ends at 99, and one right under it starts at 100. The start value of -1 lets the
            // first group stand at the very top.
            EXPECT_GE(box.top(), bottom) << id << " at " << width;
            EXPECT_LE(box.width(), ChatSettingsScreen::kMaxWidth) << id << " at " << width;
            bottom = box.bottom();
        }
        if (!dir.isEmpty()) {
            // The condition is never true, so this simply runs the event loop for the full limit,
            // and the result is ignored.
            spinUntil([] { return false; }, 400);  // the page's entrance
            window_.window()->grab().save(dir + u"/chat_settings_owner_"_s + QString::number(width) +
                                          u".png"_s);
        }
    }
}

}  // namespace
}  // namespace zt

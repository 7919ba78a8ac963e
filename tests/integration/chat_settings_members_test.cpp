// The members group of the chat settings page against the stand-in: which sections each viewer gets
// (requests without ban, a channel without invitations, the group's title with the roles row, six
// role tags of seven); an approval opening the participants and reloading the other two sections;
// the approval flow's table (threads off and on, this chat, a new thread, an existing thread, a 402
// bought then one more call, a second 402, the screen closing while the chooser is open); the
// participants list (offered sorts, "@" alone, owner and self rows without menu, a kick-only
// moderator, a 403 reloading and a 404 not); and the seats (amounts of 10/20/30 and 10/18/25, a
// pack offer sending no count, a conflict without a next pack closing the sheet, a purchase the
// service counts late failing after one second on the fake clock).

#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <algorithm>

#include "core/services/chat_service.h"
#include "core/services/connectivity_service.h"
#include "core/services/slot_limit_reached_exception.h"
#include "core/services/testing/fake_reachability_source.h"
#include "core/services/websocket_service.h"
#include "core/theme/theme_scope.h"
#include "core/theme/theme_test_support.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/controls_test_support.h"
#include "core/widgets/painted_list.h"
#include "features/chat/activity/chat_activity.h"
#include "features/chat/data/repositories/chat_repository.h"
#include "features/chat/domain/feature_switches.h"
#include "features/chat/domain/repositories/character_selection_repository.h"
#include "features/chat/domain/repositories/chat_characters_repository.h"
#include "features/chat/presentation/bloc/chat_characters_bloc.h"
#include "features/chat/presentation/bloc/chat_room_socket.h"
#include "features/chat/presentation/cubit/chat_participants_cubit.h"
#include "features/chat/presentation/settings/approve_join_request.h"
#include "features/chat/presentation/settings/chat_participants_section.h"
#include "features/chat/presentation/settings/chat_seats.h"
#include "features/chat/presentation/settings/chat_settings_content.h"
#include "features/chat/presentation/settings/chat_settings_parts.h"
#include "features/chat/presentation/settings/member_sections.h"
#include "features/chat/roles/data/chat_roles_store.h"
#include "features/chat/roles/data/roles_service.h"
#include "features/chat/roles/presentation/role_tag.h"
#include "l10n/app_localizations.h"
#include "libs/async/detach.h"
#include "testing/fake_service/chat_extras_state.h"
#include "testing/fake_service/chats_routes_support.h"
#include "testing/fake_service/seats_state.h"
#include "testing/support/test_support.h"
#include "tests/integration/chat_test_support.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {
namespace {

using testing::await;
using testing::spinUntil;

// Every call completes at once, with an empty list or with nothing, so the ChatCharactersBloc that
// SetUp builds over it never finds a character and nothing about characters reaches the request
// log that these tests count.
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

// Keeps no state: what is saved is dropped and what is loaded is empty, so a speaker picked on one
// page cannot show up on a page opened later in the same test.
class PlainSelection : public CharacterSelectionRepository {
public:
    bool remembersSpeaker() const override { return false; }
    Speaker loadSpeaker(const QString&) const override { return {}; }
    void saveSpeaker(const QString&, const Speaker&) override {}
    QStringList loadRecentOrder(const QString&) const override { return {}; }
    void saveRecentOrder(const QString&, const QStringList&) override {}
    void setRemembersSpeaker(bool) override {}
};

// --- Seat amounts (pure) ----------------------------------------------------------------------------

TEST(SeatAmounts, EveryCountOfAnOfferAndThePerSeatNote) {
    // The costs list holds the price of one seat more at each place: here one seat costs 10, two
    // cost 20 and three cost 30. Each price is the count times 10, which is why the per-seat price
    // of 10 stays true for every count.
    SeatOffer even;
    even.maxParticipants = 5;
    even.next = SeatPack{1, 10, 10};
    even.costs = {10, 20, 30};
    // Only the prices differ from the even offer. Two seats for 18 and three for 25 no longer come
    // to 10 each, so a note of 10 per seat would be wrong and the expected value is 0.
    SeatOffer bulk = even;
    bulk.costs = {10, 18, 25};
    // Without a costs list the offer can only be sold as its next pack: 5 seats for 20, which is 4
    // per seat. The count asked for plays no part, so asking for 3 still adds 5.
    SeatOffer pack;
    pack.maxParticipants = 5;
    pack.next = SeatPack{5, 20, 4};
    // A perSeat of 0 stands for an offer whose prices allow no per-seat note, not for free seats.
    struct Case {
        const char* name;
        SeatOffer offer;
        int count;
        int added;
        int cost;
        int perSeat;
    } cases[] = {
        {"one of an even offer", even, 1, 1, 10, 10},
        {"three of an even offer", even, 3, 3, 30, 10},
        {"more than it sells is its most", even, 9, 3, 30, 10},
        {"two of a bulk offer: no per-seat note", bulk, 2, 2, 18, 0},
        {"three of a bulk offer", bulk, 3, 3, 25, 0},
        {"a pack: its seats and price, whatever the count", pack, 3, 5, 20, 4},
    };
    for (const Case& c : cases) {
        const SeatAmounts a = SeatAmounts::of(c.offer, c.count);
        EXPECT_EQ(a.added, c.added) << c.name;
        EXPECT_EQ(a.cost, c.cost) << c.name;
        EXPECT_EQ(a.perSeat, c.perSeat) << c.name;
    }
}

// --- The page against the stand-in -----------------------------------------------------------------

class MembersTest : public testing::ChatServiceFixture {
protected:
    void SetUp() override {
        ChatServiceFixture::SetUp();
        repository_ = std::make_unique<ChatRepository>(*chats_);
        connectivity_ =
            std::make_unique<ConnectivityService>(std::make_unique<testing::FakeReachabilitySource>());
        socket_ = std::make_unique<WebSocketService>(tokens_, *connectivity_, nullptr, nullptr,
                                                     WebSocketService::Options{&clock_, nullptr, {}});
        room_ = std::make_unique<WebSocketChatRoom>(*socket_);
        characters_ = std::make_unique<ChatCharactersBloc>(store_, selection_, *room_);
        activity_ = std::make_unique<ChatActivityService>(*http_, stub_.url(fake::base::chat).toString());
        // The switch is reached through a static call and outlives this fixture, which is why
        // TearDown turns it off again.
        RolesSwitch::on().setValue(true);
        world().slots.insert("limit"_L1, 1000);
    }
    // Closes every page and waits until they are deleted.
    void closeAll() {
        window_.navigator()->popUntil({});
        // Qt does not carry out deferred deletes while plain event processing runs at the same
        // loop level, so they are sent by hand on each turn. If a test went on earlier, findChild
        // could still hand it the old screen in place of the one it opens next.
        spinUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return window_.window()->findChild<ChatSettingsScreen*>() == nullptr;
        });
    }
    void TearDown() override {
        // The pages go first, since they were given pointers to this fixture's services and bloc.
        // The bloc is closed after them, and the base fixture is torn down last because the
        // services are built over what it holds.
        window_.navigator()->popUntil({});
        QApplication::processEvents();
        characters_->close();
        RolesSwitch::on().setValue(false);
        ChannelsSwitch::on().setValue(false);
        ChatServiceFixture::TearDown();
    }

    // The page gets raw pointers into the fixture, so it must be gone before the fixture is. The
    // user id is handed over as a function that reads me_ when it is called, so a test picks its
    // viewer by setting me_ before open().
    ChatSettingsSources sources() {
        ChatSettingsSources s;
        s.list.chatService = chats_.get();
        s.list.repository = repository_.get();
        s.list.socket = socket_.get();
        s.list.userId = [this] { return me_; };
        s.aiFeaturesOn = [] { return false; };
        s.activity = activity_.get();
        s.roles = &rolesStore_;
        s.clock = &clock_;
        return s;
    }
    Chat fetch(const QString& id) { return await(repository_->getChat(id)); }

    ChatSettingsContent* open(const Chat& chat) {
        // The coroutine is detached because the test has to go on while the page is open. The
        // lambda takes everything as parameters and captures nothing: parameters are copied into
        // the coroutine's frame, while captures would die with the temporary lambda at the end of
        // this statement and be gone after the first suspension.
        async::detach(
            [](QWidget* home, Chat chat, ChatCharactersBloc* characters,
               ChatSettingsSources sources) -> QCoro::Task<> {
                co_await openChatSettings(home, chat, characters, nullptr, std::move(sources));
            }(window_.home(), chat, characters_.get(), sources()),
            u"OpenSettings"_s);
        // The screen appears only once the detached coroutine has run far enough, so its arrival
        // is waited for. A timeout is recorded as a failure and the function then returns null.
        EXPECT_TRUE(spinUntil([&] { return window_.window()->findChild<ChatSettingsScreen*>() != nullptr; }));
        ChatSettingsScreen* screen = window_.window()->findChild<ChatSettingsScreen*>();
        return screen ? screen->content() : nullptr;
    }
    // Looks in the open page first (an older page may still be on its way out), then the window.
    template <typename W = QWidget>
    W* find(const QString& name) {
        if (ChatSettingsScreen* screen = window_.window()->findChild<ChatSettingsScreen*>()) {
            if (W* inside = screen->findChild<W*>(name)) {
                return inside;
            }
        }
        return window_.window()->findChild<W*>(name);
    }
    // A widget that does not exist and one that is hidden both give false, so a test can expect a
    // section to be absent without knowing which way the page leaves it out. The check covers the
    // parents up to the window, so a visible widget inside a hidden section does not count as
    // shown.
    bool shown(const QString& name) {
        QWidget* w = find<QWidget>(name);
        return w && w->isVisibleTo(window_.window());
    }
    // Counts from the log over the whole test, closed pages included. Tests therefore take a
    // number first and compare with it later, and do not expect fixed totals.
    int requests(const QString& method, const QString& path) {
        return static_cast<int>(stub_.log().requests(method, chatPath(path)).size());
    }
    // A member of the chat with a name.
    void addPerson(const QString& chatId, const QString& userId, const QString& name, qint64 joinedAt = 0) {
        // The member is added without a name, which is then written into the entry. Qt's JSON
        // arrays and objects are values, so a change to a copy must be stored back at each level:
        // the entry into the list, then the list into the chat. Leaving out either step would lose
        // the name.
        fake::chats::addMember(world().chats[chatId], userId, joinedAt);
        QJsonArray people = world().chats[chatId].value("participants"_L1).toArray();
        for (int i = 0; i < people.size(); ++i) {
            QJsonObject p = people[i].toObject();
            if (p.value("user_id"_L1).toString() == userId) {
                p.insert("username"_L1, name);
                people[i] = p;
            }
        }
        world().chats[chatId].insert("participants"_L1, people);
    }
    // One more role (named `name`, with `perms`) held by `member`, put in the page's roles store.
    void giveRole(const QString& chatId, const QString& member, const QStringList& perms,
                  const QString& name = u"Mod"_s) {
        // The store takes a complete set of roles, so the known ones are read first, extended and
        // put back whole. Starting from an empty set each time would drop the roles given by
        // earlier calls for the same chat.
        const std::optional<ChatRoles> known = rolesStore_.peek(chatId);
        QList<ChatRole> roles = known ? known->roles() : QList<ChatRole>();
        QMap<QString, QStringList> held = known ? known->memberRoles() : QMap<QString, QStringList>();
        ChatRole role;
        // Ids follow the number of roles already there: the first call makes r1 and the seventh
        // r7. Since nothing here removes a role, they stay distinct within a chat.
        role.id = u"r%1"_s.arg(roles.size() + 1);
        role.name = name;
        role.perms = QSet<QString>(perms.cbegin(), perms.cend());
        roles.append(role);
        held[member].append(role.id);
        rolesStore_.put(chatId, ChatRoles(held, u"owner"_s, roles));
    }
    void joinRequest(const QString& chatId, const QString& userId, const QString& name,
                     const QString& message = {}) {
        world().joinRequests.append(QJsonObject{{"chat_id"_L1, chatId},
                                                {"invited_user_id"_L1, userId},
                                                {"invited_username"_L1, name},
                                                {"status"_L1, u"pending"_s},
                                                {"created_at"_L1, 1000},
                                                {"message"_L1, message}});
    }
    bool loaded(ChatSettingsContent* page) {
        return spinUntil(
            [&] { return page->participants().state().status == ChatParticipantsStatus::loaded; });
    }
    // Reads of the chat itself (the participants and the blocked users come from it).
    int chatReads(const QString& id) { return requests(u"GET"_s, u"/chats/"_s + id); }
    int activityReads(const QString& id) { return requests(u"GET"_s, u"/chats/"_s + id + u"/activity"_s); }
    // Looked up afresh on each call and null while no settings screen is open, so a test that
    // closes and reopens the page never holds the cubit of the old one.
    ChatParticipantsCubit* participantsOf() {
        ChatSettingsScreen* screen = window_.window()->findChild<ChatSettingsScreen*>();
        return screen ? &screen->content()->participants() : nullptr;
    }
    ChatParticipantsSection* people() {
        return find<ChatParticipantsSection>(u"chat-participants-section"_s);
    }
    void confirm(const QString& key) {
        // The button turns up some time after the menu choice, so it is waited for. A failed
        // ASSERT leaves only this helper, not the calling test, which then goes on to its own
        // checks.
        ASSERT_TRUE(spinUntil([&] { return find<QPushButton>(key) != nullptr; })) << key.toStdString();
        find<QPushButton>(key)->click();
    }

    // Members are destroyed in reverse order of declaration, so each one stands after what it
    // refers to: the room after the socket, the bloc after the room, the store and the selection,
    // and the window after everything its pages were given pointers to.
    std::unique_ptr<ChatRepository> repository_;
    std::unique_ptr<ConnectivityService> connectivity_;
    std::unique_ptr<WebSocketService> socket_;
    std::unique_ptr<WebSocketChatRoom> room_;
    std::unique_ptr<ChatActivityService> activity_;
    NoCharacters store_;
    PlainSelection selection_;
    std::unique_ptr<ChatCharactersBloc> characters_;
    // Built over an api without roles, so the roles a page finds here are the ones giveRole() has
    // put in.
    ChatRolesStore rolesStore_{std::make_shared<NoRolesApi>()};
    testing::ControlsWindow window_;
    // The viewer of the pages opened from now on. GoogleTest makes a new fixture for each test, so
    // a change lasts only until the end of the test that makes it.
    QString me_ = u"owner"_s;
};

// One table covers both ways to a right: the owner has them all without a role, while "mod" has
// just what the role given in that case allows, and "plain" is a member with no role. The page is
// opened and closed again for each case.
TEST_F(MembersTest, EachViewerGetsTheSectionsTheirRightsAllow) {
    struct Case {
        const char* name;
        QString viewer;
        QStringList perms;
        bool channel;
        bool requests;
        bool invitations;
        bool blocked;
    } cases[] = {
        {"the owner of a chat", u"owner"_s, {}, false, true, true, true},
        {"requests without ban", u"mod"_s, {u"requests"_s}, false, true, true, false},
        {"ban without requests", u"mod"_s, {u"ban"_s}, false, false, false, true},
        {"a member without rights", u"plain"_s, {}, false, false, false, false},
        {"the owner of a channel: never invitations", u"owner"_s, {}, true, true, false, true},
    };
    for (const Case& c : cases) {
        const QString id = newChat(QString::fromLatin1(c.name));
        addPerson(id, u"mod"_s, u"Mia"_s);
        addPerson(id, u"plain"_s, u"Pat"_s);
        // A role is made only for cases that list permissions. The owner and the plain member are
        // thus tested in chats without any role given by hand.
        if (!c.perms.isEmpty()) {
            giveRole(id, u"mod"_s, c.perms);
        }
        Chat chat = fetch(id);
        if (c.channel) {
            ChannelInfo info;
            info.parentId = newChat(u"Main"_s);
            info.name = u"lounge"_s;
            chat.channel = info;
        }
        me_ = c.viewer;
        ChatSettingsContent* page = open(chat);
        ASSERT_TRUE(loaded(page)) << c.name;
        // The roles arrive after the page opens; the sections follow them.
        spinUntil([&] { return shown(u"chat-settings-join-requests"_s) == c.requests; }, 2000);
        // The participants are expected for every viewer, which also shows that the page is really
        // there when the three checks below expect sections to be missing.
        EXPECT_TRUE(shown(u"chat-settings-participants"_s)) << c.name;
        EXPECT_EQ(shown(u"chat-settings-join-requests"_s), c.requests) << c.name;
        EXPECT_EQ(shown(u"chat-settings-invitations"_s), c.invitations) << c.name;
        EXPECT_EQ(shown(u"chat-settings-blocked-users"_s), c.blocked) << c.name;
        // The page was open before this request was made, so the section is told to load again and
        // the load is awaited before the row is looked for.
        if (c.requests) {
            joinRequest(id, u"asker"_s, u"Ann"_s);
            auto* section = find<PendingJoinRequestsSection>(u"pending-join-requests"_s);
            await(section->loadRequests());
            // The blocked column doubles as the ban right here. A viewer with only the requests
            // right sees the row of Ann but no menu on it, while the owner gets both.
            EXPECT_EQ(find<QWidget>(u"join-request-menu-asker"_s) != nullptr, c.blocked)
                << c.name << ": the block menu needs ban";
        }
        // The next case opens its own page, and find() looks into the first settings screen it
        // meets, so this one has to be gone by then.
        closeAll();
    }
}

TEST_F(MembersTest, TheTitleNamesRolesExactlyWithTheRolesRowAndSixTagsOfSeven) {
    const QString id = newChat();
    // Seven calls make seven separate roles, Role 0 to Role 6, all held by one user. The count
    // must say 7 while the row draws only six tags, so a limit on the tags must not change the
    // number.
    for (int i = 0; i < 7; ++i) {
        giveRole(id, u"owner-helper"_s, {u"kick"_s}, u"Role %1"_s.arg(i));
    }
    ChatSettingsContent* page = open(fetch(id));
    ASSERT_TRUE(spinUntil([&] { return shown(u"chat-settings-roles"_s); }));
    EXPECT_EQ(find<QLabel>(u"chat-settings-heading-members"_s)->text(), u"Members and roles"_s);
    EXPECT_EQ(find<QLabel>(u"chat-settings-roles-count"_s)->text(), u"7"_s);
    EXPECT_EQ(find<QWidget>(u"chat-settings-roles-tags"_s)->findChildren<RoleTag*>().size(), 6);
    (void)page;
    closeAll();

    // The page is closed and opened again with the switch off, for the same chat and the same
    // stored roles. So it is the switch alone that takes away the row and shortens the title.
    RolesSwitch::on().setValue(false);
    open(fetch(id));
    ASSERT_TRUE(spinUntil([&] { return shown(u"chat-settings-participants"_s); }));
    EXPECT_FALSE(shown(u"chat-settings-roles"_s));
    EXPECT_EQ(find<QLabel>(u"chat-settings-heading-members"_s)->text(), u"Members"_s);
}

TEST_F(MembersTest, AnApprovalOpensTheParticipantsAndReloadsInvitationsAndBlockedUsers) {
    // With threads off the approval goes ahead without asking where the person should go, so the
    // single click further down is enough to send it.
    world().features.insert("threads"_L1, false);
    const QString id = newChat();
    joinRequest(id, u"asker"_s, u"Ann"_s, u"  let me in  "_s);
    ChatSettingsContent* page = open(fetch(id));
    ASSERT_TRUE(loaded(page));
    auto* requests = find<PendingJoinRequestsSection>(u"pending-join-requests"_s);
    // The count is checked along with the loading flag: a section that is not loading could also
    // be one whose answer has brought nothing.
    ASSERT_TRUE(spinUntil([&] { return !requests->loading() && requests->requests().size() == 1; }));
    EXPECT_NE(find<QWidget>(u"join-request-message-asker"_s), nullptr);
    auto* invitations = find<PendingInvitationsSection>(u"pending-invitations"_s);
    ASSERT_TRUE(spinUntil([&] { return !invitations->loading(); }));
    // Both numbers are taken after the first loads have come in. Whatever is added later was
    // caused by the approval and not by the page still opening.
    const int invitationLoads = invitations->loads();
    const int blockedReads = chatReads(id);
    EXPECT_FALSE(page->participantsExpanded());

    find<QPushButton>(u"join-request-approve-asker"_s)->click();
    ASSERT_TRUE(spinUntil([&] { return page->participantsExpanded(); }));
    EXPECT_TRUE(window_.said().contains(u"Request approved"_s));
    EXPECT_TRUE(requests->requests().isEmpty()) << "reloaded before the group heard of it";
    EXPECT_EQ(page->membersRefresh(), 1);
    // Exactly one more load is expected: the approval moves membersRefresh from 0 to 1, and the
    // invitations answer that one step with one load.
    EXPECT_TRUE(spinUntil([&] { return invitations->loads() == invitationLoads + 1; }));
    // More than before, and not exactly one more, because the participants and the blocked users
    // both read the chat at this same path and the log cannot tell the two apart.
    EXPECT_TRUE(spinUntil([&] { return chatReads(id) > blockedReads; }))
        << "the blocked users read the chat again";
    // The participants section may not be built yet when the group has just opened, so it is
    // looked up on each turn, with an empty list standing in until it is there.
    EXPECT_TRUE(spinUntil([&] {
        const QStringList ids = people() ? people()->shownIds() : QStringList();
        return ids.contains(u"asker"_s);
    }));
    // An empty object means that the approval carried no "into" field, which is how the service is
    // told to use this chat.
    EXPECT_EQ(lastBody(u"PUT"_s, chatPath(u"/chats/"_s + id + u"/join-requests/asker/approve"_s)),
              QJsonObject())
        << "threads off: no target";
}

// The rows of requests, invitations and blocked users read in the theme in effect on them, also when
// it changes after they are made (a nameplate coming under a row, or a theme picked at run time).
TEST_F(MembersTest, PeopleRowsTakeTheColoursOfTheThemeThatComesOverThem) {
    const QString id = newChat();
    joinRequest(id, u"asker"_s, u"Ann"_s);
    world().invitations.append(QJsonObject{{"chat_id"_L1, id},
                                           {"invited_user_id"_L1, u"inv"_s},
                                           {"invited_username"_L1, u"Ivy"_s},
                                           {"status"_L1, u"pending"_s}});
    world().blocked[id] = QStringList{u"bad"_s};
    ChatSettingsContent* page = open(fetch(id));
    ASSERT_TRUE(loaded(page));
    const QStringList rows{u"join-request-asker"_s, u"invitation-inv"_s, u"blocked-user-bad"_s};
    // The three rows come from three sections that load on their own, in no fixed order, so the
    // test waits for all of them before it reads any colour.
    ASSERT_TRUE(spinUntil([&] {
        return std::all_of(rows.cbegin(), rows.cend(),
                           [&](const QString& row) { return find(row) != nullptr; });
    }));
    // A missing label gives an invalid colour, which equals none of the tokens. The comparison
    // then fails with the row's name in the trace and nothing is dereferenced.
    const auto inkOf = [&](const QString& row, const QString& label) {
        QLabel* text = find(row)->findChild<QLabel*>(label);
        return text ? text->palette().color(QPalette::WindowText) : QColor();
    };
    // The expected colours are read anew from the theme that holds on each row, so the same check
    // serves the light and the dark theme. It fails when a label has kept the colours it was made
    // with.
    const auto check = [&](const char* when) {
        for (const QString& row : rows) {
            SCOPED_TRACE(row.toStdString() + " " + when);
            const ZtTokens tokens = zt(find(row));
            EXPECT_EQ(inkOf(row, u"person-name"_s), tokens.colors.ink);
            EXPECT_EQ(inkOf(row, u"person-subtitle"_s),
                      row.startsWith(u"blocked"_s) ? tokens.colors.danger : tokens.colors.primary);
        }
        // The invitee's letter sits on the tertiary container (the scheme's tertiary stands in).
        QWidget* letter = find(u"invitation-inv"_s)->findChild<QWidget*>(u"letter-avatar"_s);
        ASSERT_NE(letter, nullptr);
        EXPECT_EQ(letter->grab().toImage().pixelColor(6, 18).rgb(),
                  ThemeScope::of(letter)->scheme.tertiary.rgb());
        auto* reject = find<QPushButton>(u"join-request-reject-asker"_s);
        ASSERT_NE(reject, nullptr);
        EXPECT_EQ(reject->palette().color(QPalette::ButtonText), zt(reject).colors.danger) << when;
    };
    check("as made");
    const QColor lightInk = zt(find(rows[0])).colors.ink;
    {
        // The dark theme lasts as long as this block. Events are processed after it comes and
        // again after it goes, so that the widgets have heard of the change before their colours
        // are read.
        testing::ScopedDarkAppTheme dark;
        QCoreApplication::processEvents();
        // Proves that the theme on the row really changed. Without it the next check could pass
        // with nothing having happened, as labels and tokens would both still be light.
        ASSERT_NE(zt(find(rows[0])).colors.ink, lightInk);
        check("after a dark theme came");
    }
    QCoreApplication::processEvents();
    check("back in the light");
}

// Pictures for looking at by eye, written to ZT_LOOK_DIR when set: the members group fully open as
// the owner, with role tags and activity, and the add-seats sheet over it, at 400 and 900 px, light
// and dark.
TEST_F(MembersTest, LookAtTheMembersGroupAndTheSeatsSheet) {
    const QString folder = qEnvironmentVariable("ZT_LOOK_DIR");
    if (folder.isEmpty()) {
        GTEST_SKIP() << "ZT_LOOK_DIR not set";
    }
    const QString id = newChat(u"The Lantern Inn"_s);
    addPerson(id, u"mod"_s, u"Mia Moderator"_s, 100);
    addPerson(id, u"plain"_s, u"Pat"_s, 200);
    addPerson(id, u"quiet"_s, u"Quinn with a very long name that will not fit on one line"_s, 300);
    giveRole(id, u"mod"_s, {u"kick"_s}, u"Keeper"_s);
    stub_.state<fake::ChatExtrasState>().activity[id] = QJsonObject{{"mod"_L1, 5000}, {"plain"_L1, 9000}};
    // These prices give an offer with a choice of counts, so the sheet is pictured with its
    // stepper and not as a fixed pack.
    stub_.state<fake::SeatsState>().costs = QJsonArray{10, 20, 30};
    joinRequest(id, u"asker"_s, u"Ann"_s, u"I loved the last session, may I join?"_s);
    world().invitations.append(QJsonObject{{"chat_id"_L1, id},
                                           {"invited_user_id"_L1, u"inv"_s},
                                           {"invited_username"_L1, u"Ivy"_s},
                                           {"status"_L1, u"pending"_s}});
    world().blocked[id] = QStringList{u"bad"_s};
    // Two themes and two widths give four rounds, and each writes three pictures, so a full run
    // leaves twelve files with names such as members-light-400.png and seats-sheet-dark-900.png.
    for (const bool dark : {false, true}) {
        testing::installStockTheme(window_.window(), dark);
        const QString look = dark ? u"-dark-"_s : u"-light-"_s;
        for (int width : {400, 900}) {
            window_.window()->resize(width, 1400);
            ChatSettingsContent* page = open(fetch(id));
            ASSERT_TRUE(loaded(page));
            for (const char* key : {"chat-settings-participants", "chat-settings-join-requests",
                                    "chat-settings-invitations", "chat-settings-blocked-users"}) {
                auto* section = find<CollapsibleSection>(QString::fromLatin1(key));
                // Only sections that are still closed are toggled, since toggling an open one
                // would close it. A section that is not there is passed over.
                if (section && !section->expanded() && section->onToggle) {
                    section->onToggle();
                }
            }
            spinUntil([&] { return people() && people()->activity().has_value(); }, 2000);
            // Twenty steps of 20 ms move the fake clock by 400 ms, while the short real waits in
            // between let the widgets lay out and paint. One single jump would give them no time
            // to do so between the steps.
            for (int i = 0; i < 20; ++i) {
                clock_.advance(20);  // the sections unroll on the page's clock
                QTest::qWait(10);
            }
            QTest::qWait(200);
            window_.window()->grab().save(folder + u"/members"_s + look + QString::number(width) + u".png"_s);
            auto* tile = find<ChatSeatsTile>(u"chat-seats-tile"_s);
            ASSERT_NE(tile, nullptr);
            // The sheet is built from the tile's offer, so the offer must have arrived before
            // addSeats() is called.
            ASSERT_TRUE(spinUntil([&] { return tile->offer().has_value(); }));
            tile->grab().save(folder + u"/seats-tile"_s + look + QString::number(width) + u".png"_s);
            window_.window()->resize(width, 900);
            async::detach(tile->addSeats(), u"Seats"_s);
            ASSERT_TRUE(spinUntil([&] { return find<AddSeatsSheet>(u"add-seats-sheet"_s) != nullptr; }));
            find<AddSeatsSheet>(u"add-seats-sheet"_s)->more();
            // Thirty steps of 20 ms, 600 ms on the fake clock, so that the sheet is no longer on
            // its way up when the picture is taken.
            for (int i = 0; i < 30; ++i) {
                clock_.advance(20);  // the sheet rises on the page's clock
                QTest::qWait(10);
            }
            QTest::qWait(300);
            window_.window()->grab().save(folder + u"/seats-sheet"_s + look + QString::number(width) +
                                          u".png"_s);
            closeAll();
        }
    }
    testing::installStockTheme(window_.window(), false);
}

// --- The approval flow ------------------------------------------------------------------------------

TEST_F(MembersTest, TheApprovalFlowTable) {
    // Scripts are set for the route with its placeholders, while the log is asked for the path
    // with the real ids. This is the form for the scripts.
    const QString approveRoute = QString(fake::base::chat) + u"/chats/<id>/join-requests/<user>/approve"_s;
    // In the columns "choose" and "into" the word "thread" stands for the id of the side chat,
    // which is made anew for each case and cannot be written into the table. The failure column
    // holds only the kind of exception and is empty when nothing was thrown.
    struct Case {
        const char* name;
        bool threads;
        std::optional<QString> choose;  // "starter", "new", "thread" (the existing one), none: dismissed
        QList<int> statuses;            // scripted answers of the approval before the real one
        bool slotBought = true;
        bool closeWhileChoosing = false;
        bool answer;
        int approvals;
        std::optional<QString> into;  // the body's "into"; none: no body
        QString said;
        QString failure;  // what reached the caller
    } cases[] = {
        // Consecutive cases say different things (the same text again only restarts the shown one).
        {"threads off: at once, no target",
         false,
         std::nullopt,
         {},
         true,
         false,
         true,
         1,
         std::nullopt,
         u"Request approved"_s,
         {}},
        {"a new thread",
         true,
         u"new"_s,
         {},
         true,
         false,
         true,
         1,
         u"new"_s,
         u"Started a chat with Ann"_s,
         {}},
        {"this chat: no target",
         true,
         u"starter"_s,
         {},
         true,
         false,
         true,
         1,
         std::nullopt,
         u"Request approved"_s,
         {}},
        {"an existing thread",
         true,
         u"thread"_s,
         {},
         true,
         false,
         true,
         1,
         u"thread"_s,
         u"Added Ann to the thread"_s,
         {}},
        {"the chooser dismissed", true, std::nullopt, {}, true, false, false, 0, std::nullopt, {}, {}},
        {"a 402, a slot bought, exactly one more",
         false,
         std::nullopt,
         {402},
         true,
         false,
         true,
         2,
         std::nullopt,
         u"Request approved"_s,
         {}},
        {"a 402 and no slot bought",
         false,
         std::nullopt,
         {402},
         false,
         false,
         false,
         1,
         std::nullopt,
         {},
         {}},
        {"a second 402 reaches the caller",
         false,
         std::nullopt,
         {402, 402},
         true,
         false,
         false,
         2,
         std::nullopt,
         {},
         u"SlotLimit"_s},
        {"a full chat reaches the caller",
         false,
         std::nullopt,
         {409},
         true,
         false,
         false,
         1,
         std::nullopt,
         {},
         u"ChatFull"_s},
        {"the screen closed while choosing",
         true,
         u"starter"_s,
         {},
         true,
         true,
         false,
         0,
         std::nullopt,
         {},
         {}},
    };
    for (const Case& c : cases) {
        // Scripted answers that an earlier case did not use up would otherwise be given to the
        // calls of this one.
        stub_.clearScripts();
        clock_.advance(ChatService::kFeaturesFreshMs + 1);  // the features are read afresh
        world().features.insert("threads"_L1, c.threads);
        world().slots.insert("used"_L1, 0);
        const QString id = newChat(QString::fromLatin1(c.name));
        const QString thread = newChat(u"Side"_s);
        world().chats[thread].insert("channel"_L1, QJsonObject{{"parent_id"_L1, id}, {"thread"_L1, true}});
        joinRequest(id, u"asker"_s, u"Ann"_s);
        // Scripted answers come first and the real one after them. With {402} the first call is
        // refused and the second approves, two calls in all. With {402, 402} both calls are
        // refused, and the flow must stop there without a third.
        std::vector<fake::Step> steps;
        for (int status : c.statuses) {
            steps.push_back(fake::Step::status(status));
        }
        if (!steps.empty()) {
            stub_.script(u"PUT"_s, approveRoute, steps);
        }
        const int before = static_cast<int>(
            stub_.log()
                .requests(u"PUT"_s, chatPath(u"/chats/"_s + id + u"/join-requests/asker/approve"_s))
                .size());
        // Every case has its own widget as the caller, so the one that closes its screen can
        // delete it while the window and the other cases carry on.
        auto* caller = new QWidget(window_.home());
        window_.add(caller);
        int slotAsks = 0;
        // The steps of the flow that would ask the user something are replaced by answers from the
        // table. What remains under test is the order of the steps and the calls made to the real
        // ChatService.
        ApprovalServices services;
        // Asks the service itself, so the flow sees the features value the case has just written.
        // This is why the clock was moved past the time for which an earlier answer is kept.
        services.threadsOffered = [this]() -> QCoro::Task<bool> {
            QCoro::Task<ChatFeatures> asking = chats_->getFeatures();
            const ChatFeatures features = co_await std::move(asking);
            co_return features.threads;
        };
        services.userId = [] { return u"owner"_s; };
        // The list of threads stays empty because the chooser is replaced as well, and it answers
        // from the table without looking at the list.
        services.threadsOf = [](const QString&) { return QList<Chat>(); };
        // Counts how often the flow asks for a slot as well as answering, since asking twice would
        // be wrong even if the result looked right.
        services.freeSlot = [&slotAsks, &c](QWidget*) -> QCoro::Task<bool> {
            ++slotAsks;
            co_return c.slotBought;
        };
        services.openChat = [](QWidget*, const QString&) {};
        services.chooseInto = [&c, caller, thread](QWidget*, QString, QString,
                                                   QList<Chat>) -> QCoro::Task<std::optional<ApproveInto>> {
            // The screen goes away while the flow is waiting for this answer, and the choice
            // "starter" is still returned afterwards. The flow has to notice that its widget is
            // gone: no approval is sent and the result is false, although a valid choice came
            // back.
            if (c.closeWhileChoosing) {
                delete caller;
            }
            if (!c.choose) {
                co_return std::nullopt;
            }
            if (*c.choose == u"starter"_s) {
                co_return ApproveInto::starter();
            }
            if (*c.choose == u"new"_s) {
                co_return ApproveInto::newThread();
            }
            co_return ApproveInto::thread(thread);
        };
        window_.said();
        // The messages of earlier cases stay in the list. Only those added after this position
        // count, or the "Request approved" of the first case would satisfy later ones too.
        const qsizetype saidBefore = window_.said().size();
        // The call is handed over as a function so that the flow can make it again after a slot
        // was bought. Each run sends a new PUT with the target it is given.
        ApproveCall call = [this, id](std::optional<ApproveInto> into) {
            return chats_->approveJoinRequest(id, u"asker"_s, std::move(into));
        };
        bool answer = false;
        QString failure;
        try {
            answer = await(approveJoinRequestFlow(caller, call, id, u"Ann"_s, services));
        } catch (...) {
            // The description has parts divided by "|", and the first one names the kind, such as
            // SlotLimit or ChatFull. The table compares only that part.
            failure = testing::describe(std::current_exception()).section(u'|', 0, 0);
        }
        EXPECT_EQ(answer, c.answer) << c.name;
        EXPECT_EQ(failure, c.failure) << c.name;
        const auto sent =
            stub_.log().requests(u"PUT"_s, chatPath(u"/chats/"_s + id + u"/join-requests/asker/approve"_s));
        EXPECT_EQ(static_cast<int>(sent.size()) - before, c.approvals) << c.name;
        // The last request is the one looked at, so in the cases with a second call it is the
        // repeated one whose target counts. A request without a body is read as an empty object,
        // which has no "into" either.
        if (!sent.empty() && c.approvals > 0) {
            const QJsonObject body = sent.back().jsonObject().value_or(QJsonObject());
            if (!c.into) {
                EXPECT_FALSE(body.contains("into"_L1)) << c.name;
            } else {
                // Turns the table's word into the real value: "thread" becomes the side chat's id,
                // while "new" is sent as it stands.
                EXPECT_EQ(body.value("into"_L1).toString(), *c.into == u"thread"_s ? thread : *c.into)
                    << c.name;
            }
        }
        // One question for a slot is expected even when two 402 answers are scripted: the second
        // refusal goes to the caller and is not answered with another question. A 409 leads to no
        // question at all.
        EXPECT_EQ(slotAsks,
                  c.statuses.contains(402) && c.name != std::string("a full chat reaches the caller") ? 1 : 0)
            << c.name;
        if (!c.said.isEmpty()) {
            EXPECT_TRUE(spinUntil([&] { return window_.said().mid(saidBefore).contains(c.said); }, 2000))
                << c.name << ": " << window_.said().mid(saidBefore).join(u" | "_s).toStdString();
        }
        // In the one case that closes the screen the chooser has already deleted the caller, and a
        // second delete would be undefined behaviour.
        if (!c.closeWhileChoosing) {
            delete caller;
        }
    }
}

TEST(ApproveIntoSheet, AFullThreadIsDimmedAndCannotBeChosenAndALoneThreadUsesItsTitle) {
    testing::ControlsWindow window;
    // Two members in a thread that holds two make it full. The subtitle counts both people but
    // names only Pia, because the viewer "me" is left out of the names.
    Chat full;
    full.id = u"t1"_s;
    full.title = u"Full one"_s;
    full.maxParticipants = 2;
    StartedFrom from;
    from.chatId = u"main"_s;
    from.playerId = u"p1"_s;
    from.members = {{u"me"_s, u"Me"_s, std::nullopt}, {u"p1"_s, u"Pia"_s, std::nullopt}};
    full.startedFrom = from;
    // This thread has no startedFrom, so there are no members to name or count. It shows its title
    // and "0 people", and with five places it can be chosen.
    Chat lone;
    lone.id = u"t2"_s;
    lone.title = u"Quiet"_s;
    lone.maxParticipants = 5;
    auto* sheet = new ApproveIntoSheet(u"Ann"_s, {full, lone}, u"me"_s, window.home());
    window.add(sheet);
    std::optional<ApproveInto> chosen;
    sheet->onChosen = [&](const ApproveInto& into) { chosen = into; };
    auto* fullChoice = sheet->findChild<ApproveIntoChoice*>(u"approve-into-thread-t1"_s);
    auto* loneChoice = sheet->findChild<ApproveIntoChoice*>(u"approve-into-thread-t2"_s);
    ASSERT_NE(fullChoice, nullptr);
    ASSERT_NE(loneChoice, nullptr);
    EXPECT_FALSE(fullChoice->takeable());
    EXPECT_EQ(fullChoice->subtitle(), u"Pia · 2 people · Full"_s);
    EXPECT_EQ(loneChoice->subtitle(), u"0 people"_s);
    // The full thread is clicked first, while nothing has been chosen yet. After a valid choice
    // the variable would hold a value, and an ignored click could no longer be told by its being
    // empty.
    QTest::mouseClick(fullChoice, Qt::LeftButton);
    EXPECT_FALSE(chosen.has_value());
    QTest::mouseClick(loneChoice, Qt::LeftButton);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, ApproveInto::thread(u"t2"_s));
    // A second valid click replaces the first, so the sheet reports every choice and leaves it to
    // whoever set onChosen to close it.
    QTest::mouseClick(sheet->findChild<ApproveIntoChoice*>(u"approve-into-starter"_s), Qt::LeftButton);
    EXPECT_EQ(*chosen, ApproveInto::starter());
    EXPECT_EQ(sheet->findChild<QWidget*>(u"approve-into-threads-header"_s) != nullptr, true);
    auto* bare = new ApproveIntoSheet(u"Ann"_s, {}, u"me"_s, window.home());
    EXPECT_EQ(bare->choices().size(), 2) << "without threads: this chat and a new thread";
    EXPECT_EQ(bare->findChild<QWidget*>(u"approve-into-threads-header"_s), nullptr);
}

// Shown as the approval flow shows it: on a tall window every choice is in view without scrolling;
// on a short one the sheet stops at 80 % of the window and the last thread is reached by scrolling.
TEST(ApproveIntoSheet, TakesTheChoicesHeightUpToEightyPercentOfTheWindowThenScrolls) {
    QList<Chat> threads;
    for (int i = 0; i < 4; ++i) {
        Chat thread;
        thread.id = u"t%1"_s.arg(i);
        thread.title = u"Thread %1"_s.arg(i);
        thread.maxParticipants = 3;
        StartedFrom from;
        from.chatId = u"main"_s;
        from.playerId = u"p%1"_s.arg(i);
        // Three members for three places, so all four threads are full and their rows carry names,
        // a count and the word for full. Together with this chat and a new thread the sheet has
        // six choices to fit in.
        from.members = {{u"me"_s, u"Me"_s, std::nullopt},
                        {u"p%1"_s.arg(i), u"Pia"_s, std::nullopt},
                        {u"q%1"_s.arg(i), u"Quentin"_s, std::nullopt}};
        thread.startedFrom = from;
        threads.append(thread);
    }
    // Eighty percent of 1400 is 1120, enough for all the choices. Eighty percent of 360 is 288,
    // which is not, so the second round has to scroll.
    for (const int height : {1400, 360}) {
        SCOPED_TRACE(height);
        testing::ControlsWindow window;
        window.window()->resize(600, height);
        // A condition that never holds turns the wait into 20 ms of plain event processing, which
        // lets the window take its new size before the sheet is measured against it.
        testing::spinUntil([] { return false; }, 20);
        // Detached because the test looks at the sheet while it is open and never makes a choice
        // that the task could end with.
        async::detach(showApproveIntoSheet(window.home(), u"me"_s, u"Ann"_s, threads), u"sheet"_s);
        ASSERT_TRUE(testing::spinUntil(
            [&] { return qobject_cast<ApproveIntoSheet*>(window.topContent()) != nullptr; }));
        auto* sheet = qobject_cast<ApproveIntoSheet*>(window.topContent());
        testing::spinUntil([] { return false; }, 400);  // the route's way in
        auto* last = sheet->findChild<ApproveIntoChoice*>(u"approve-into-thread-t3"_s);
        ASSERT_NE(last, nullptr);
        auto* scroll = sheet->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        EXPECT_LE(sheet->height(), height * 8 / 10);
        if (height > 1000) {
            EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << "room enough: nothing scrolls";
        } else {
            EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
            // On the short window the sheet must also use the room it may take, between 286 and
            // 288 px. The 2 px leave space for rounding.
            EXPECT_GE(sheet->height(), height * 8 / 10 - 2) << "a short window lends the sheet its 80 %";
            scroll->ensureWidgetVisible(last);
        }
        // The last choice is put into the viewport's coordinates and must lie in it completely. On
        // the tall window this holds without scrolling, on the short one after the scroll just
        // above.
        const QRect inView(last->mapTo(scroll->viewport(), QPoint(0, 0)), last->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(inView));
    }
}

// --- Participants -----------------------------------------------------------------------------------

TEST_F(MembersTest, ParticipantsOfferSortsByActivityOnlyToWhoMayKickAndAnAtAloneIsNoSearch) {
    // The owner and a member with the kick right are offered five sorts. Pat has no right and gets
    // the first four, without the one for the least active. Pat is also the only one with an
    // activity entry.
    const QString id = newChat();
    addPerson(id, u"mod"_s, u"Mia"_s, 100);
    addPerson(id, u"plain"_s, u"Pat"_s, 200);
    giveRole(id, u"mod"_s, {u"kick"_s});
    stub_.state<fake::ChatExtrasState>().activity[id] = QJsonObject{{"plain"_L1, 5000}};
    using S = ParticipantSort;
    struct Case {
        QString viewer;
        QList<ParticipantSort> offered;
    } cases[] = {
        {u"owner"_s, {S::role, S::name, S::recentlyActive, S::newest, S::leastActive}},
        {u"mod"_s, {S::role, S::name, S::recentlyActive, S::newest, S::leastActive}},
        {u"plain"_s, {S::role, S::name, S::recentlyActive, S::newest}},
    };
    int started = 0;  // activity reads the closed pages started
    for (const Case& c : cases) {
        me_ = c.viewer;
        ChatSettingsContent* page = open(fetch(id));
        ASSERT_TRUE(loaded(page));
        ASSERT_TRUE(spinUntil([&] { return people() && people()->activity().has_value(); }));
        // The result of this wait is dropped on purpose: if the sorts never match, the comparison
        // after it fails and prints both lists along with the viewer.
        spinUntil([&] { return people()->offeredSorts() == c.offered; }, 2000);
        EXPECT_EQ(people()->offeredSorts(), c.offered) << c.viewer.toStdString();
        // Taken before the page is closed, because the section that keeps this number is deleted
        // with it, while the log still holds the requests it made.
        started += people()->activityRequests();
        closeAll();
    }
    me_ = u"owner"_s;
    open(fetch(id));
    ASSERT_TRUE(spinUntil([&] { return people() && people()->shownIds().size() == 3; }));
    // The spaces are trimmed and the "@" is taken off, which leaves nothing to search for, so all
    // three people stay and no note appears. With "@mi" the rest matches Mia without regard to
    // case.
    people()->setQuery(u"  @  "_s);
    EXPECT_EQ(people()->shownIds().size(), 3) << "\"@\" alone searches for nothing";
    EXPECT_TRUE(people()->notes().isEmpty());
    people()->setQuery(u"@mi"_s);
    EXPECT_EQ(people()->shownIds(), QStringList{u"mod"_s});
    people()->setQuery(u"zzz"_s);
    EXPECT_EQ(people()->notes(), QStringList{u"No one matches “zzz”"_s});
    people()->setQuery(QString());
    ASSERT_TRUE(spinUntil([&] { return people()->activity().has_value(); }));
    // Reads started before the first answer came may still be on their way: every one has arrived.
    ASSERT_TRUE(spinUntil([&] { return activityReads(id) == started + people()->activityRequests(); }))
        << activityReads(id) << " of " << started + people()->activityRequests();
    // From here on the reads have settled, so any further one belongs to the reloads below. The
    // first reload brings the same people and must add none, while the second brings Lee and must
    // add one.
    const int reads = activityReads(id);
    await(participantsOf()->loadParticipants());
    EXPECT_EQ(activityReads(id), reads) << "the same people: activity is not read again";
    addPerson(id, u"late"_s, u"Lee"_s);
    await(participantsOf()->loadParticipants());
    EXPECT_TRUE(spinUntil([&] { return activityReads(id) == reads + 1; })) << "a new member: read again";
}

TEST_F(MembersTest, MenusFollowRightsAndA403ReloadsWhileA404DoesNot) {
    const QString id = newChat();
    addPerson(id, u"mod"_s, u"Mia"_s);
    addPerson(id, u"plain"_s, u"Pat"_s);
    addPerson(id, u"other"_s, u"Oli"_s);
    giveRole(id, u"mod"_s, {u"kick"_s});
    me_ = u"mod"_s;
    ChatSettingsContent* page = open(fetch(id));
    ASSERT_TRUE(loaded(page));
    ASSERT_TRUE(
        spinUntil([&] { return people() && people()->menuEntries(u"plain"_s) == QStringList{u"kick"_s}; }));
    EXPECT_TRUE(people()->menuEntries(u"owner"_s).isEmpty()) << "the owner's row has no menu";
    EXPECT_TRUE(people()->menuEntries(u"mod"_s).isEmpty()) << "nor the viewer's own";
    // The line is cut to the 11 letters of "Participant", so whatever may follow the role in that
    // line does not matter to this check.
    EXPECT_EQ(people()->lineOf(u"plain"_s).left(11), u"Participant"_s);
    EXPECT_EQ(people()->tagsOf(u"mod"_s), QStringList{u"Mod"_s});
    EXPECT_EQ(people()->tagsOf(u"owner"_s), QStringList{u"Owner"_s});

    // The rights changed meanwhile: the kick answers 403.
    const QString kickRoute = QString(fake::base::chat) + u"/chats/<id>/participants/<user>/kick"_s;
    // Only the next kick is refused. The viewer's role in the page's store is unchanged, so the
    // menu still offers the kick, just as it would to someone whose rights were taken away
    // elsewhere.
    stub_.script(u"DELETE"_s, kickRoute, {fake::Step::status(403)});
    const int reads = chatReads(id);
    people()->chooseMenu(u"plain"_s, u"kick"_s);
    confirm(u"participant-kick-confirm"_s);
    ASSERT_TRUE(spinUntil([&] {
        return window_.said().contains(u"The roles changed meanwhile. Have a look and try again."_s);
    })) << window_.said().join(u" | "_s).toStdString();
    EXPECT_TRUE(spinUntil([&] { return chatReads(id) == reads + 1; }))
        << "a refused kick reads nothing; the reload";

    stub_.script(u"DELETE"_s, kickRoute, {fake::Step::status(404)});
    // Taken again after the reload caused by the 403 was seen above, so that read cannot be
    // mistaken for one caused by the 404.
    const int before = chatReads(id);
    people()->chooseMenu(u"plain"_s, u"kick"_s);
    confirm(u"participant-kick-confirm"_s);
    ASSERT_TRUE(
        spinUntil([&] { return window_.said().contains(u"Something went wrong. Please try again."_s); }));
    // Something that must not happen cannot be waited for, so a reload gets 100 ms of real time to
    // show itself before the count is compared.
    QTest::qWait(100);
    EXPECT_EQ(chatReads(id), before) << "no reload";
}

TEST_F(MembersTest, TheOwnerKicksAndTheStandInHoldsIt) {
    const QString id = newChat();
    addPerson(id, u"plain"_s, u"Pat"_s);
    ChatSettingsContent* page = open(fetch(id));
    ASSERT_TRUE(loaded(page));
    // The menu fills once the page knows the viewer's rights, so it is waited for. The owner gets
    // three entries here, where the moderator with only the kick right gets one.
    ASSERT_TRUE(spinUntil([&] {
        return people() &&
               people()->menuEntries(u"plain"_s) == QStringList({u"roles"_s, u"kick"_s, u"block"_s});
    }));
    EXPECT_TRUE(people()->showsSeats());
    people()->chooseMenu(u"plain"_s, u"kick"_s);
    confirm(u"participant-kick-confirm"_s);
    ASSERT_TRUE(spinUntil([&] { return window_.said().contains(u"Pat has been kicked"_s); }));
    EXPECT_FALSE(fake::chats::isActiveMember(world().chats[id], u"plain"_s));
    EXPECT_TRUE(spinUntil([&] { return !people()->shownIds().contains(u"plain"_s); }));
}

// --- Seats ------------------------------------------------------------------------------------------

TEST_F(MembersTest, APackOfferSendsNoSeatCountAndACountedPurchaseReloadsTheTile) {
    const QString id = newChat();
    ChatSettingsContent* page = open(fetch(id));
    ASSERT_TRUE(loaded(page));
    auto* tile = find<ChatSeatsTile>(u"chat-seats-tile"_s);
    ASSERT_NE(tile, nullptr);
    ASSERT_TRUE(spinUntil([&] { return tile->offer().has_value(); }));
    EXPECT_EQ(tile->actionText(), u"Add 5 seats for 20 credits."_s);
    // addSeats() goes on while the sheet is open, so it is detached and the test presses the
    // sheet's buttons in the meantime.
    async::detach(tile->addSeats(), u"Seats"_s);
    ASSERT_TRUE(spinUntil([&] { return find<AddSeatsSheet>(u"add-seats-sheet"_s) != nullptr; }));
    auto* sheet = find<AddSeatsSheet>(u"add-seats-sheet"_s);
    EXPECT_FALSE(sheet->showsStepper());
    EXPECT_EQ(sheet->confirmText(), u"Add 5 seats · 20 credits"_s);
    find<QPushButton>(u"seats-confirm"_s)->click();
    ASSERT_TRUE(
        spinUntil([&] { return window_.said().contains(u"Seats added! This chat now holds 10 people."_s); }));
    const QJsonObject body = lastBody(u"POST"_s, chatPath(u"/chats/"_s + id + u"/seats"_s));
    // The price that was on the button goes along with the purchase. The number of seats does not,
    // since a pack is sold whole. An offer with counts does send it, as the test below shows with
    // 3.
    EXPECT_EQ(body.value("expected_cost"_L1).toInt(), 20);
    EXPECT_FALSE(body.contains("seats"_L1));
    EXPECT_EQ(world().chats[id].value("max_participants"_L1).toInt(), 10);
    EXPECT_EQ(page->currentChat().maxParticipants, 10);
    EXPECT_TRUE(spinUntil([&] { return tile->offer() && tile->offer()->maxParticipants == 10; }));
}

TEST_F(MembersTest, APurchaseTheServiceCountsLateFailsTheTileAfterOneSecond) {
    stub_.state<fake::SeatsState>().costs = QJsonArray{10, 20, 30};
    // The purchase goes through, but the next look at the offer still tells the old limit, so the
    // tile cannot take its first answer as final.
    stub_.state<fake::SeatsState>().limitLags = true;
    const QString id = newChat();
    ChatSettingsContent* page = open(fetch(id));
    ASSERT_TRUE(loaded(page));
    auto* tile = find<ChatSeatsTile>(u"chat-seats-tile"_s);
    ASSERT_TRUE(spinUntil([&] { return tile->offer().has_value(); }));
    EXPECT_EQ(tile->actionText(), u"10 credits per seat"_s);
    async::detach(tile->addSeats(), u"Seats"_s);
    ASSERT_TRUE(spinUntil([&] { return find<AddSeatsSheet>(u"add-seats-sheet"_s) != nullptr; }));
    auto* sheet = find<AddSeatsSheet>(u"add-seats-sheet"_s);
    EXPECT_TRUE(sheet->showsStepper());
    // The third step runs into the end of the price list, which has three entries, so the amount
    // stays at 3 and does not go on to a count without a price.
    sheet->more();
    sheet->more();
    sheet->more();
    EXPECT_EQ(sheet->amounts().added, 3) << "at most the offer's counts";
    EXPECT_EQ(sheet->perSeatText(), u"10 credits per seat"_s);
    find<QPushButton>(u"seats-confirm"_s)->click();
    // One read came with the opening of the page, so a second one shows that the purchase was
    // answered and the tile has looked again.
    ASSERT_TRUE(spinUntil([&] { return requests(u"GET"_s, u"/chats/"_s + id + u"/seats"_s) >= 2; }));
    EXPECT_EQ(lastBody(u"POST"_s, chatPath(u"/chats/"_s + id + u"/seats"_s)).value("seats"_L1).toInt(), 3);
    // The service still answers the old limit: one more look a second later, which counts it. The
    // second is waited on the page's clock once the short answer has come back.
    ASSERT_TRUE(spinUntil([&] { return clock_.msUntilNextTimer() == ChatSeatsTile::kRecheckMs; }));
    // One short answer does not make the tile fail yet, as it still has its second look ahead.
    EXPECT_FALSE(tile->failed());
    // Set before the clock moves, because moving it fires the timer that starts the second look.
    // Three seats on top of five should give eight, and an answer of 5 is still short, so the tile
    // gives up.
    stub_.state<fake::SeatsState>().staleLimit[id] = 5;  // the second look is short as well
    clock_.advance(ChatSeatsTile::kRecheckMs);
    ASSERT_TRUE(spinUntil([&] { return tile->failed(); }));
    EXPECT_EQ(tile->actionText(), u"Couldn't load the price of more seats."_s);
}

TEST_F(MembersTest, AConflictWhoseOfferHasNoNextPackClosesTheSheet) {
    const QString id = newChat();
    ChatSettingsContent* page = open(fetch(id));
    ASSERT_TRUE(loaded(page));
    auto* tile = find<ChatSeatsTile>(u"chat-seats-tile"_s);
    ASSERT_TRUE(spinUntil([&] { return tile->offer().has_value(); }));
    async::detach(tile->addSeats(), u"Seats"_s);
    ASSERT_TRUE(spinUntil([&] { return find<AddSeatsSheet>(u"add-seats-sheet"_s) != nullptr; }));
    // Meanwhile the chat reached its largest limit, and the service refuses the old price.
    world().maxSeats = 5;
    // The sheet is already open with the old offer at this point. Had the limit been lowered
    // earlier, the tile would have had no pack to sell and the conflict could not arise.
    stub_.state<fake::SeatsState>().failNextPurchase = 409;
    find<QPushButton>(u"seats-confirm"_s)->click();
    ASSERT_TRUE(
        spinUntil([&] { return window_.said().contains(u"This chat has the maximum of 5 seats."_s); }));
    // A sheet on its way out may be hidden for a while before it is deleted, and both count as
    // closed.
    EXPECT_TRUE(spinUntil([&] {
        return find<AddSeatsSheet>(u"add-seats-sheet"_s) == nullptr ||
               !find<AddSeatsSheet>(u"add-seats-sheet"_s)->isVisibleTo(window_.window());
    }));
    // The tile has to take over the new offer too. Its text is read only after that, or it could
    // still be the one with the old price.
    EXPECT_TRUE(spinUntil([&] { return tile->offer() && !tile->offer()->next; }));
    EXPECT_EQ(tile->actionText(), u"This chat has the maximum of 5 seats."_s);
}

}  // namespace
}  // namespace zt

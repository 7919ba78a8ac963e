// The World's detail pieces: the six-line cut of long texts measured by the drawing layout, how many
// character avatars fit a strip, the join request sheet (300 characters, one send at a time, the
// owner named), the detail sheet's join action and its loads on the stand-in (a character the lookup
// lacks, a failed characters load, a failed chat load), the detail sheet's drag between its bounds,
// and every outcome of the visitor actions and
// of World links.

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "core/navigation/navigator.h"
#include "core/navigation/route_host.h"
#include "core/services/chat_service.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/widgets/controls_test_support.h"
#include "core/widgets/floating_label_field.h"
#include "features/character/data/services/character_service.h"
#include "features/chat/data/datasources/cache_test_support.h"
#include "features/chat/data/datasources/sqlite_chat_participant_cache_data_source.h"
#include "features/world/presentation/chat_detail_sheet.h"
#include "features/world/presentation/join_request_sheet.h"
#include "features/world/presentation/world_characters.h"
#include "features/world/presentation/world_chat_about.h"
#include "features/world/presentation/world_chat_actions.h"
#include "features/world/world_services.h"
#include "libs/async/detach.h"
#include "libs/dotenv/dotenv.h"
#include "libs/prefs/preferences.h"
#include "testing/fake_service/characters_state.h"
#include "testing/fake_service/chats_state.h"
#include "testing/fake_service/discover_state.h"
#include "testing/fake_service/env_file.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/service_bases.h"
#include "testing/support/test_support.h"
#include "tests/integration/transport_test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using fake::Step;

// The size is given in pixels, not points, so the widths of 300, 120, 900 and 90 below mean the
// same at any screen resolution. The family stays the application's default, so the checks avoid
// naming the word at which a wrapped line breaks.
QFont textFont() {
    QFont f;
    f.setPixelSize(14);
    return f;
}

// The result of cutTo has three forms, and the cases below touch each of them: none when the text
// fits, a shortened text when the sixth line closes a paragraph, and the unchanged text when it
// has to be cut but the sixth line falls inside a paragraph.
TEST(WorldChatAboutTest, CutsAtTheSixthLineOnlyWhereAParagraphEnds) {
    const QFont font = textFont();
    // Five short lines fit whole.
    EXPECT_FALSE(WorldChatAbout::cutTo(u"one\ntwo\nthree\nfour\nfive"_s, font, 300));
    // A sixth line that ends a paragraph: the six lines, trimmed, a no-break space and "…".
    EXPECT_EQ(WorldChatAbout::cutTo(u"one\ntwo\nthree\nfour\nfive\nsix  \nseven\neight"_s, font, 300),
              u"one\ntwo\nthree\nfour\nfive\nsix\u00A0\u2026"_s);
    // Blanks after the sixth line's end before the break still end the paragraph.
    const QString words = u"alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu"_s;
    // A sixth line inside a paragraph: the whole text, for the view to cut with its own ellipsis.
    const QString long1 = words + u" "_s + words + u" "_s + words + u" "_s + words;
    const std::optional<QString> inside = WorldChatAbout::cutTo(long1, font, 120);
    // A fatal check, because the lines below dereference the optional. Its mere presence already
    // says that the text is too long, even though its content equals the input.
    ASSERT_TRUE(inside);
    EXPECT_EQ(*inside, long1);
    // linesAt takes the number of lines as its last argument and puts the ellipsis on the last of
    // them, which is why cutTo could leave this text without one.
    EXPECT_EQ(WorldChatAbout::linesAt(*inside, font, 120, 6).size(), 6);
    EXPECT_TRUE(WorldChatAbout::linesAt(*inside, font, 120, 6).last().endsWith(u'\u2026'));
    // A narrower width cuts a text that fits a wide one.
    const QString para = words + u"\n"_s + words;
    // The same two paragraphs at two widths: at 900 each takes one line, so nothing is cut. At 90
    // only the need for a cut is checked, not its form, since that depends on where the words
    // wrap.
    EXPECT_FALSE(WorldChatAbout::cutTo(para, font, 900));
    EXPECT_TRUE(WorldChatAbout::cutTo(para, font, 90));
}

TEST(WorldCharacterStripTest, SlotsThatFit) {
    // When not everybody fits, one place goes to the button that counts the rest. So at 400 five
    // characters are all shown, but six show four and leave two for the button. At 50 a single
    // character fits, while two show none, because the button takes the only place.
    const struct {
        int count;
        double width;
        int shown;
    } cases[] = {{5, 400, 5}, {6, 400, 4}, {2, 50, 0}, {1, 50, 1}, {0, 400, 0}, {3, 152, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(WorldCharacterStrip::shownFor(c.count, c.width), c.shown) << c.count << " at " << c.width;
    }
}

DiscoverChat listing(const QString& id = u"c1"_s) {
    DiscoverChat chat;
    chat.chatId = id;
    chat.title = u"Lantern Inn"_s;
    chat.maxParticipants = 10;
    chat.activeParticipantCount = 3;
    chat.ownerUserId = u"user_owner"_s;
    chat.ownerUsername = u"mira"_s;
    return chat;
}

TEST(ChatDetailSheetTest, TheJoinActionInItsOrder) {
    // The rows set several flags at once to pin the order: a running request wins over membership,
    // membership over a pending request, a pending request over a full chat. The last matters to
    // the visitor, who can still withdraw from a chat that has filled up meanwhile.
    const struct {
        const char* what;
        bool member, joining, requested, full;
        ChatDetailSheet::JoinAction action;
    } cases[] = {
        {"member", true, false, true, true, ChatDetailSheet::JoinAction::open},
        {"member while busy", true, true, false, false, ChatDetailSheet::JoinAction::busy},
        {"busy", false, true, true, true, ChatDetailSheet::JoinAction::busy},
        {"full with a request", false, false, true, true, ChatDetailSheet::JoinAction::cancelRequest},
        {"full", false, false, false, true, ChatDetailSheet::JoinAction::full},
        {"anyone", false, false, false, false, ChatDetailSheet::JoinAction::requestToJoin},
    };
    for (const auto& c : cases) {
        ChatDetailRequest request;
        request.chat = listing();
        request.chat.isFull = c.full;
        request.joining = c.joining;
        request.requested = c.requested;
        if (c.member) {
            // Membership has no flag of its own in the request: a callback for opening the chat is
            // what marks a member. An empty body is enough, since joinActionOf only looks at
            // whether one is set.
            request.onOpen = [] {};
        }
        EXPECT_EQ(ChatDetailSheet::joinActionOf(request), c.action) << c.what;
    }
}

class WorldDetailTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stub_.start()) << stub_.errorString().toStdString();
        http_ = std::make_unique<HttpService>(tokens_);
        world_ = std::make_unique<WorldService>(*http_, stub_.url(fake::base::chat).toString());
        joins_ = std::make_unique<JoinRequestsCubit>(*world_);
        // Starts from an empty pending set; tests then mark or sync what they need.
        joins_->syncPending({});
        auto& chats = stub_.state<fake::ChatsState>();
        // The description has blanks on both sides so that a test can see them trimmed. The
        // background is the text that the detail sheet returns as its story.
        chats.chats[u"c1"_s] =
            QJsonObject{{"chat_id"_L1, u"c1"_s},
                        {"title"_L1, u"Lantern Inn"_s},
                        {"created_by"_L1, u"user_owner"_s},
                        {"created_at"_L1, 1000},
                        {"updated_at"_L1, 1000},
                        {"max_participants"_L1, 10},
                        {"description"_L1, u"  A warm inn.  "_s},
                        {"background"_L1, u"The storm has closed the pass."_s},
                        {"participants"_L1,
                         QJsonArray{QJsonObject{{"user_id"_L1, u"user_owner"_s}, {"username"_L1, u"mira"_s}},
                                    QJsonObject{{"user_id"_L1, u"user_tob"_s}, {"username"_L1, u"tobin"_s}}}},
                        {"settings"_L1, QJsonObject{{"discoverable"_L1, true}, {"is_public"_L1, true}}}};
        // The four entries share one added_at, so time cannot order them and the sheet has to keep
        // the order of this list. The id "gone" has no character stored below, so the sheet ends
        // up with three: k1, k2, k3.
        chats.characters[u"c1"_s] = QJsonArray{QJsonObject{{"character_id"_L1, u"k1"_s},
                                                           {"owner_id"_L1, u"user_owner"_s},
                                                           {"added_at"_L1, 100},
                                                           {"is_ai"_L1, false}},
                                               QJsonObject{{"character_id"_L1, u"k2"_s},
                                                           {"owner_id"_L1, u"user_tob"_s},
                                                           {"added_at"_L1, 100},
                                                           {"is_ai"_L1, true}},
                                               QJsonObject{{"character_id"_L1, u"gone"_s},
                                                           {"owner_id"_L1, u"user_tob"_s},
                                                           {"added_at"_L1, 100},
                                                           {"is_ai"_L1, false}},
                                               QJsonObject{{"character_id"_L1, u"k3"_s},
                                                           {"owner_id"_L1, u"user_tob"_s},
                                                           {"added_at"_L1, 100},
                                                           {"is_ai"_L1, false}}};
        auto& characters = stub_.state<fake::CharactersState>();
        for (const auto& [id, name] :
             {std::pair{u"k1"_s, u"Aria"_s}, {u"k2"_s, u"Bram"_s}, {u"k3"_s, u"Cora"_s}}) {
            characters.byId[id] =
                QJsonObject{{"character_id"_L1, id}, {"name"_L1, name}, {"created_by"_L1, u"x"_s}};
        }
        dotenv::env().loadFromString(QString::fromUtf8(fake::envFileText(stub_.httpPort(), stub_.wsPort())));
        // A static call, made before the service is built, so what an earlier test left behind
        // about the batch route does not carry over into this one.
        CharacterService::resetBatchRouteForTests();
        chatService_ = std::make_unique<ChatService>(*http_, participants_, prefs_);
        characterService_ = std::make_unique<CharacterService>([] {}, *http_);
    }
    void TearDown() override { dotenv::env().clear(); }

    // Only the World service and the pending requests are set; the other pointers stay null and
    // the functions empty. A test must fill in those its flow calls. The struct is returned by
    // value, so changing it affects that test alone, but both pointers lead to the fixture's
    // shared objects.
    WorldActionServices actions() {
        WorldActionServices services;
        services.world = world_.get();
        services.joinRequests = joins_.get();
        return services;
    }
    ChatDetailServices detailServices() {
        ChatDetailServices services;
        services.chats = chatService_.get();
        services.characters = characterService_.get();
        return services;
    }
    // The list of notices grows through a whole test, so an old notice can still be the last one.
    // A check that nothing was said has to compare the size of the list instead.
    QString lastSaid() const { return window_.said().isEmpty() ? QString() : window_.said().last(); }

    fake::FakeService stub_;
    testing::FakeIdTokenSource tokens_;
    std::unique_ptr<HttpService> http_;
    std::unique_ptr<WorldService> world_;
    std::unique_ptr<JoinRequestsCubit> joins_;
    QTemporaryDir dir_;
    // The initializer reads dir_, so the directory has to stay declared above it.
    prefs::Preferences prefs_{dir_.filePath(u"p.json"_s)};
    SqliteChatParticipantCacheDataSource participants_{cache_testing::memoryDatabase()};
    std::unique_ptr<ChatService> chatService_;
    std::unique_ptr<CharacterService> characterService_;
    testing::ControlsWindow window_;
};

TEST_F(WorldDetailTest, JoinOutcomesByKind) {
    const QString path = fake::base::chat + "/chats/c1/join-requests"_L1;
    // For each reply: what the send step returns (true closes the sheet), whether the chat is
    // pending afterwards, whether onGone ran, and the notice. The three 409 rows differ only in
    // their error text, so that text decides: full calls onGone, "Request pending" marks the chat
    // as requested, and a member gets neither. Neighbouring rows have different notices, so one
    // left over from the row before cannot pass.
    const struct {
        const char* what;
        Step step;
        bool answer;
        bool pending;
        bool gone;
        QString said;
    } cases[] = {
        {"sent", Step::pass(), true, true, false, u"Request sent \u2014 the owner will review it"_s},
        {"offline", Step::pass(), false, false, false,
         u"No internet connection. Please check your network and try again."_s},
        {"full", Step::status(409, {{"error"_L1, u"This chat is full"_s}}), true, false, true,
         u"This chat is full."_s},
        {"too fast", Step::status(429), false, false, false,
         u"You're going too fast \u2014 please slow down."_s},
        {"gone", Step::status(404), true, false, true, u"That chat is no longer available."_s},
        {"already asked", Step::status(409, {{"error"_L1, u"Request pending"_s}}), true, true, false,
         u"Requested"_s},
        {"member", Step::status(409, {{"error"_L1, u"Already a member"_s}}), true, false, false,
         u"You're already a member of this chat"_s},
        {"refused", Step::status(403), false, false, false,
         u"Couldn't send your request. Please try again."_s},
    };
    for (const auto& c : cases) {
        // The rows "sent" and "already asked" leave c1 in the pending set, which would spoil the
        // pending check of the next row.
        joins_->syncPending({});
        stub_.script(u"POST"_s, path, {c.step});
        bool gone = false;
        // The conversion to std::string makes this a comparison of the text; comparing two const
        // char pointers would compare addresses.
        const bool offline = std::string(c.what) == "offline";
        // Port 1 of the own machine, where normally nothing listens: the connection fails without
        // leaving the computer, which stands for being offline.
        WorldService nowhere(*http_, u"http://127.0.0.1:1"_s);
        WorldActionServices services = actions();
        if (offline) {
            services.world = &nowhere;
        }
        // The callback holds a reference to a local of this loop. That works because await runs
        // the task to its end before the local goes out of scope.
        EXPECT_EQ(testing::await(WorldChatActions::sendJoinRequest(
                      QPointer<QWidget>(window_.home()), listing(), u"hi"_s, services, [&] { gone = true; })),
                  c.answer)
            << c.what;
        EXPECT_EQ(joins_->state().requestedChatIds.contains(u"c1"_s), c.pending) << c.what;
        EXPECT_EQ(gone, c.gone) << c.what;
        EXPECT_EQ(lastSaid(), c.said) << c.what;
        stub_.clearScripts();
        stub_.state<fake::ChatsState>().joinRequests = QJsonArray();
    }
}

// An empty QPointer is what the action sees when the widget was destroyed during the request. The
// same offline failure returns false in the table above, to keep the sheet open; with no caller
// left it returns true, as there is nothing to offer again.
TEST_F(WorldDetailTest, NothingShownOnceTheCallerIsGone) {
    WorldService nowhere(*http_, u"http://127.0.0.1:1"_s);
    WorldActionServices services = actions();
    services.world = &nowhere;
    // Counted, not read by its text: with nothing shown, only the size of the list can prove it.
    const int before = int(window_.said().size());
    EXPECT_TRUE(testing::await(
        WorldChatActions::sendJoinRequest(QPointer<QWidget>(), listing(), QString(), services, {})));
    EXPECT_EQ(window_.said().size(), before);
}

TEST_F(WorldDetailTest, RequestToJoinOpensNoSheetForOwnOrPendingChats) {
    int sheets = 0;
    WorldActionServices services = actions();
    // Stands for a sheet that is closed without sending. Its false is passed on as the result of
    // requestToJoin, which the last call below relies on.
    services.showJoinSheet = [&](QWidget*, DiscoverChat, JoinRequestSheet::OnSend) -> QCoro::Task<bool> {
        ++sheets;
        co_return false;
    };
    // The user's own chat and an already requested one both finish with true before any sheet
    // opens. The counter is read only after both calls, so zero covers the two of them.
    DiscoverChat own = listing();
    own.isOwn = true;
    EXPECT_TRUE(testing::await(WorldChatActions::requestToJoin(window_.home(), own, services)));
    joins_->markRequested(u"c1"_s);
    EXPECT_TRUE(testing::await(WorldChatActions::requestToJoin(window_.home(), listing(), services)));
    EXPECT_EQ(sheets, 0);
    // With the mark removed the very same listing opens the sheet, so it was the pending set that
    // held it back. The services hold a pointer to that set, and no new copy of them is needed.
    joins_->markCancelled(u"c1"_s);
    EXPECT_FALSE(testing::await(WorldChatActions::requestToJoin(window_.home(), listing(), services)));
    EXPECT_EQ(sheets, 1);
}

TEST_F(WorldDetailTest, WithdrawingAndRsvpOutcomes) {
    const QString join = fake::base::chat + "/chats/c1/join-requests"_L1;
    joins_->markRequested(u"c1"_s);
    // A 404 means there is no request left to withdraw, so the goal is reached: the mark goes and
    // no notice appears. With the 500 further down it is unknown whether the request still stands,
    // so the mark stays and a notice tells of the failure.
    stub_.script(u"DELETE"_s, join, {Step::status(404)});
    const int before = int(window_.said().size());
    testing::await(WorldChatActions::cancelRequest(window_.home(), listing(), actions()));
    EXPECT_FALSE(joins_->state().requestedChatIds.contains(u"c1"_s));
    EXPECT_EQ(window_.said().size(), before) << "a request the service no longer knows goes quietly";
    joins_->markRequested(u"c1"_s);
    stub_.script(u"DELETE"_s, join, {Step::status(500)});
    testing::await(WorldChatActions::cancelRequest(window_.home(), listing(), actions()));
    EXPECT_TRUE(joins_->state().requestedChatIds.contains(u"c1"_s));
    EXPECT_EQ(lastSaid(), u"Couldn't send your request. Please try again."_s);

    const QString rsvp = fake::base::chat + "/chats/c1/session/rsvp"_L1;
    // Each refusal returns no listing, so a caller keeps the attendance it had. Only the 404 runs
    // onGone; a session that has already started leaves the chat in the list.
    const struct {
        const char* what;
        Step step;
        QString said;
        bool gone;
    } cases[] = {
        {"started", Step::status(409), u"This session has already started."_s, false},
        {"gone", Step::status(404), u"This session isn't scheduled any more."_s, true},
        {"too fast", Step::status(429), u"You're going too fast \u2014 please slow down."_s, false},
        {"other", Step::status(500), u"Something went wrong. Please try again."_s, false},
    };
    for (const auto& c : cases) {
        stub_.script(u"PUT"_s, rsvp, {c.step});
        bool gone = false;
        DiscoverChat chat = listing();
        // An hour ahead, so by the listing's own time the session is still to come, and "already
        // started" can only be learned from the service's 409.
        chat.sessionAt = QDateTime::currentDateTime().addSecs(3600);
        const auto changed = testing::await(
            WorldChatActions::toggleRsvp(window_.home(), chat, actions(), [&] { gone = true; }));
        EXPECT_FALSE(changed) << c.what;
        EXPECT_EQ(lastSaid(), c.said) << c.what;
        EXPECT_EQ(gone, c.gone) << c.what;
        stub_.clearScripts();
    }
    // The listing starts as not going and without a count, so both the true and the 5 checked
    // below come with this reply. A success also refreshes the reminders, exactly once.
    stub_.script(u"PUT"_s, rsvp, {Step::status(200, {{"session_rsvps"_L1, 5}, {"going"_L1, true}})});
    int refreshed = 0;
    WorldActionServices services = actions();
    services.refreshReminders = [&] { ++refreshed; };
    const auto going = testing::await(WorldChatActions::toggleRsvp(window_.home(), listing(), services, {}));
    ASSERT_TRUE(going);
    EXPECT_TRUE(going->going);
    EXPECT_EQ(going->sessionRsvps, 5);
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(lastSaid(), u"You're in. We'll remind you 15 minutes before it starts."_s);
}

// Follows a link in four situations: the user is a member, the chat is already on screen, the user
// is a visitor, and the card is refused. The two counters show which way each went, and they add
// up over the whole test.
TEST_F(WorldDetailTest, LinksOpenMembersDirectlyAndExplainRefusals) {
    auto& discover = stub_.state<fake::DiscoverState>();
    (void)discover;
    int opened = 0;
    int sheets = 0;
    WorldActionServices services = actions();
    services.isViewingChat = [](const QString& id) { return id == u"on-screen"_s; };
    services.chatAsMember = [](QString chatId, QString) -> QCoro::Task<std::optional<Chat>> {
        Chat chat;
        chat.id = chatId;
        co_return chat;
    };
    services.openChatFrom = [&](Navigator*, const Chat&, std::function<void()> onOpened) {
        ++opened;
        if (onOpened) {
            onOpened();
        }
    };
    services.showDetail = [&](QWidget*, ChatDetailRequest request) -> QCoro::Task<void> {
        ++sheets;
        EXPECT_TRUE(request.canBlock);
        EXPECT_FALSE(request.onOpen);
        co_return;
    };
    const QString card = fake::base::chat + "/chats/discover/c1"_L1;
    // A member's chat opens without the sheet.
    stub_.script(
        u"GET"_s, card,
        {Step::status(200, {{"chat_id"_L1, u"c1"_s}, {"title"_L1, u"Inn"_s}, {"is_member"_L1, true}})});
    int selected = 0;
    testing::await(openWorldChat(
        window_.navigator(), u"c1"_s, [&] { ++selected; }, u"me"_s, services));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(sheets, 0);
    // The chat on screen: nothing at all.
    const int requests = int(stub_.log().requests().size());
    testing::await(openWorldChat(window_.navigator(), u"on-screen"_s, {}, u"me"_s, services));
    EXPECT_EQ(int(stub_.log().requests().size()), requests);
    // A visitor sees the sheet.
    stub_.script(u"GET"_s, card, {Step::status(200, {{"chat_id"_L1, u"c1"_s}, {"title"_L1, u"Inn"_s}})});
    testing::await(openWorldChat(window_.navigator(), u"c1"_s, {}, u"me"_s, services));
    EXPECT_EQ(sheets, 1);
    // A mature chat whose card is refused.
    stub_.script(u"GET"_s, card, {Step::status(403, {{"error"_L1, u"mature"_s}, {"code"_L1, u"mature"_s}})});
    testing::await(openWorldChat(window_.navigator(), u"c1"_s, {}, u"me"_s, services));
    EXPECT_EQ(lastSaid(),
              u"This chat is for adults. Turn on NSFW\u00A0(18+) chats in World's filters to see it."_s);
    stub_.script(u"GET"_s, card, {Step::status(404)});
    testing::await(openWorldChat(window_.navigator(), u"c1"_s, {}, u"me"_s, services));
    EXPECT_EQ(lastSaid(), u"That chat is no longer available."_s);
    // Still the one sheet from the visitor's case: neither refusal opened another, a notice was
    // the whole answer.
    EXPECT_EQ(sheets, 1);
}

TEST_F(WorldDetailTest, JoinSheetSendsOnceAndKeepsTheLimit) {
    int sends = 0;
    QString sent;
    bool answer = false;
    // Started without waiting for its end, because the task completes only when the sheet closes
    // and the test has to work on the open sheet. The callback takes its locals by reference and
    // reads answer after its pause, so they must outlive each send.
    auto shown = testing::start(JoinRequestSheet::show(
        window_.home(), listing(),
        [&](QString message) -> QCoro::Task<bool> {
            ++sends;
            sent = message;
            // The pause keeps the first send running while the second call and the checks of the
            // locked sheet take place. Without it the send could be over before they run.
            co_await QCoro::sleepFor(std::chrono::milliseconds(50));
            co_return answer;
        },
        nullptr));
    JoinRequestSheet* sheet = nullptr;
    // The sheet need not be on top at once, so the event loop runs until it is. The assignment
    // inside the condition keeps the pointer that ended the wait.
    ASSERT_TRUE(
        testing::spinUntil([&] { return (sheet = qobject_cast<JoinRequestSheet*>(window_.topContent())); }));
    EXPECT_TRUE(sheet->greeting()->text().contains(u"mira"_s));
    sheet->field()->setPlainText(QString(301, u'x'));
    EXPECT_EQ(sheet->field()->toPlainText().size(), 300);
    sheet->field()->setPlainText(u"Hello there"_s);
    sheet->send();
    sheet->send();
    EXPECT_TRUE(sheet->sending());
    EXPECT_TRUE(sheet->field()->isReadOnly());
    EXPECT_FALSE(sheet->sendButton()->isEnabled());
    ASSERT_TRUE(testing::spinUntil([&] { return !sheet->sending(); }));
    EXPECT_EQ(sends, 1);
    EXPECT_EQ(sent, u"Hello there"_s);
    EXPECT_FALSE(shown->done) << "a failed send keeps the sheet open";
    // The callback reads this variable anew, so the second attempt succeeds. It closes the sheet,
    // and show returns true. The count of two at the end is this send plus one for the doubled
    // call above.
    answer = true;
    sheet->send();
    ASSERT_TRUE(testing::spinUntil([&] { return shown->done; }));
    EXPECT_TRUE(shown->value.value_or(false));
    EXPECT_EQ(sends, 2);
}

TEST_F(WorldDetailTest, TheJoinMessageLimitCountsCharactersAndKeepsTheTextAroundAnInsert) {
    // Built directly, without a route, and with an empty send callback, since nothing is sent
    // here.
    JoinRequestSheet sheet(listing(), {}, nullptr, window_.home());
    QPlainTextEdit* field = sheet.field();
    auto* counter = sheet.findChild<QLabel*>(u"join-request-count"_s);
    ASSERT_NE(counter, nullptr);
    // Inserts at the cursor as typing or pasting does, where setPlainText would replace the text.
    // Positions count UTF-16 units, and textCursor returns a copy, so the moved cursor has to be
    // set back.
    auto insertAt = [&](int position, const QString& text) {
        QTextCursor cursor = field->textCursor();
        cursor.setPosition(position);
        field->setTextCursor(cursor);
        field->insertPlainText(text);
    };
    // A thumb with a skin tone is four UTF-16 units and one character; a family is seven code points.
    const QString thumb = u"\U0001F44D\U0001F3FD"_s;
    const QString family = u"\U0001F468\u200D\U0001F469\u200D\U0001F467"_s;
    // Four units, eight units and two units: fourteen in total, yet the counter shows 3.
    field->setPlainText(thumb + family + u"e\u0301"_s);
    EXPECT_EQ(counter->text(), u"3/300"_s) << "a letter with its accent is one character too";

    QString full;
    // 150 pairs of two characters make exactly 300, while each pair takes 12 units, so the text is
    // 1800 units long. A limit counted in units would cut it to a sixth.
    for (int i = 0; i < 150; ++i) {
        full += thumb + family;
    }
    field->setPlainText(full);
    EXPECT_EQ(field->toPlainText(), full) << "300 characters fit, however many units they take";
    EXPECT_EQ(counter->text(), u"300/300"_s);

    // A full field refuses an insert in the middle and keeps its end; the cursor stays put.
    const int middle = int(thumb.size() + family.size()) * 75;
    insertAt(middle, u"abc"_s);
    EXPECT_EQ(field->toPlainText(), full);
    EXPECT_EQ(field->textCursor().position(), middle);
    insertAt(middle, family);
    EXPECT_EQ(field->toPlainText(), full);

    // Two characters of room: a pasted run takes what fits, the text after it stays.
    QString room = full;
    // Removing the first pair leaves 298 characters. The text inserted below has four, x, the
    // family, y and z, of which x and the family fit. The family goes in whole, and the cursor
    // ends at 4 + 1 + 8 = 13, right behind what was taken.
    room.remove(0, thumb.size() + family.size());
    field->setPlainText(room);
    EXPECT_EQ(counter->text(), u"298/300"_s);
    insertAt(thumb.size(), u"x"_s + family + u"yz"_s);
    EXPECT_EQ(field->toPlainText(), room.left(thumb.size()) + u"x"_s + family + room.mid(thumb.size()));
    EXPECT_EQ(field->textCursor().position(), thumb.size() + 1 + family.size());
    EXPECT_EQ(counter->text(), u"300/300"_s);
}

TEST_F(WorldDetailTest, TheMoreButtonsCountIsScaledDownToFitItsButton) {
    struct Case {
        int count;
        int width;
        QString text;
        // Six characters at 400 show four, so the button reads +2. At 50 none of the 1201 is shown
        // and the button has to hold the full number.
        bool scaled;
    } cases[] = {{6, 400, u"+2"_s, false}, {1201, 50, u"+1201"_s, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QList<WorldCharacter> characters;
        for (int i = 0; i < c.count; ++i) {
            characters.append(WorldCharacter(
                QJsonObject{{"character_id"_L1, u"ch%1"_s.arg(i)}, {"name"_L1, u"Hero %1"_s.arg(i)}}, false,
                std::nullopt));
        }
        WorldCharacterStrip strip(characters, nullptr, window_.home());
        strip.resize(c.width, WorldCharacterStrip::kHeight);
        strip.show();
        // Lets the pending layout and resize events run, so the strip has settled before its
        // button is looked up.
        QApplication::processEvents();
        auto* count = strip.findChild<WorldCharacterMoreCount*>(u"world-characters-more-count"_s);
        ASSERT_NE(count, nullptr);
        EXPECT_EQ(count->text(), c.text);
        // The button keeps its size in both cases; only the drawn text shrinks.
        EXPECT_EQ(count->size(), QSize(40, 40));
        QFont f = count->font();
        f.setPixelSize(14);
        f.setBold(true);
        // Measures the text in 14 pixel bold and applies the button's scale, which gives the width
        // on screen. It has to stay within the 40 pixels less the padding on both sides; the 0.01
        // allows for rounding.
        const double drawn = QFontMetricsF(f).horizontalAdvance(c.text) * count->scale();
        EXPECT_LE(drawn, 40 - 2 * WorldCharacterMoreCount::kPadding + 0.01);
        // Also checks the other direction: a scale that shrank every text would pass the width
        // check, but +2 has to stay at full size.
        EXPECT_EQ(count->scale() < 1.0, c.scaled);
    }
}

TEST_F(WorldDetailTest, TheJoinMessageIsAnOutlinedFieldWithItsLabelOnTheBorder) {
    JoinRequestSheet sheet(listing(), {}, nullptr, window_.home());
    FloatingLabelField* box = sheet.messageBox();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->textEdit(), sheet.field());
    EXPECT_EQ(box->label(), u"Message (optional)"_s);
    // At rest the label stands where the hint would; once it floats the hint shows under it.
    sheet.field()->clearFocus();
    sheet.field()->clear();
    EXPECT_FALSE(box->labelFloats());
    EXPECT_EQ(sheet.field()->placeholderText(), QString());
    sheet.field()->setPlainText(u"Hi"_s);
    EXPECT_TRUE(box->labelFloats());
    EXPECT_EQ(sheet.field()->placeholderText(),
              u"What draws you to this story? Which character would you bring?"_s);
    // Three lines high at least, six at most, then the text scrolls.
    const auto heightWith = [&](int lines) {
        QStringList text;
        for (int i = 0; i < lines; ++i) {
            text.append(u"line"_s);
        }
        sheet.field()->setPlainText(text.join(u'\n'));
        QCoreApplication::processEvents();
        return box->sizeHint().height();
    };
    const int one = heightWith(1);
    // Equal heights for one and three lines show the lower bound, and equal heights for six and
    // ten the upper one. The two strict comparisons between them show that the field does grow in
    // the range from three to six.
    EXPECT_EQ(heightWith(3), one);
    const int four = heightWith(4);
    EXPECT_GT(four, one);
    const int six = heightWith(6);
    EXPECT_GT(six, four);
    EXPECT_EQ(heightWith(10), six);
}

TEST_F(WorldDetailTest, TheSheetShowsTheOwnerOrUnknown) {
    DiscoverChat nameless = listing();
    // A name of nothing but blanks counts as missing; a check for an empty string alone would
    // greet nobody.
    nameless.ownerUsername = u"  "_s;
    JoinRequestSheet sheet(nameless, {}, nullptr, window_.home());
    EXPECT_EQ(sheet.greeting()->text(), u"Say hi to Unknown User. A few words help them see who's asking."_s);
}

TEST_F(WorldDetailTest, DetailSheetLoadsStoryAndCharactersInTheChatsOrder) {
    ChatDetailRequest request;
    request.chat = listing();
    // With no description in the listing, the one shown below can only come from the fetched chat,
    // and it arrives trimmed.
    request.chat.description = QString();
    ChatDetailSheet sheet(request, detailServices(), window_.home());
    ASSERT_TRUE(testing::spinUntil([&] { return !sheet.loading(); }));
    EXPECT_FALSE(sheet.failed());
    EXPECT_EQ(sheet.story(), u"The storm has closed the pass."_s);
    EXPECT_EQ(sheet.shownDescription(), u"A warm inn."_s);
    // Fatal, because the next lines index the list. Three of four entries remain: the one the
    // lookup lacks leaves no gap, so Cora moves up to index 2.
    ASSERT_EQ(sheet.characters().size(), 3);
    EXPECT_EQ(sheet.characters()[0].name(), u"Aria"_s);
    EXPECT_EQ(sheet.characters()[1].name(), u"Bram"_s);
    EXPECT_TRUE(sheet.characters()[1].isAi());
    EXPECT_EQ(sheet.characters()[2].name(), u"Cora"_s);
    ASSERT_TRUE(sheet.characters()[2].participant());
    // The character carries only its owner's id, user_tob; the name tobin is found among the
    // participants of the chat.
    EXPECT_EQ(sheet.characters()[2].participant()->username, u"tobin"_s);
    // The request leaves canBlock at its default, so no block button is built, while reporting is
    // still offered.
    EXPECT_FALSE(sheet.blockButton());
    EXPECT_TRUE(sheet.reportButton());
}

// A mouse event at `local` of `widget`, with the left button held while it moves.
void mouse(QWidget* widget, QEvent::Type type, QPointF local) {
    // Follows Qt's rules for mouse events: a move names no button as its cause but lists the one
    // held down, and a release no longer lists the button let go.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    // The screen position is worked out from where the widget is at this moment. A sheet that has
    // moved turns the same local point into a different place on the screen.
    QMouseEvent event(type, local, widget->mapToGlobal(local), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

TEST_F(WorldDetailTest, TheDetailSheetOpensAtSevenTenthsAndIsDraggedByItsHandleWithinItsBounds) {
    window_.window()->resize(900, 1000);
    testing::settleFor(20);
    ChatDetailRequest request;
    request.chat = listing();
    bool closed = false;
    async::detach(
        [](QCoro::Task<void> task, bool* done) -> QCoro::Task<> {
            co_await std::move(task);
            *done = true;
        }(ChatDetailSheet::show(window_.home(), request, detailServices()), &closed),
        u"test"_s);
    ASSERT_TRUE(testing::spinUntil([&] { return window_.navigator()->depth() == 2; }));
    auto* host = static_cast<RouteHost*>(window_.navigator()->top()->host());
    // Waits for the entrance to finish, since the height and the drags below need the sheet at
    // rest.
    ASSERT_TRUE(testing::spinUntil([host] { return host->entered(); }));
    auto* panel = qobject_cast<SheetPanel*>(host->foreground());
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->hasDragHandle());
    // The bounds are fractions of the navigator's height, so it is read here and not taken from
    // the window's 1000.
    const double tall = window_.navigator()->height();
    EXPECT_NEAR(panel->height(), 0.7 * tall, 1);

    // Its handle's band is 10 + 4 + 10: a press at 12 drags; far up stops at 0.92.
    const QPointF handle(panel->width() / 2.0, 12);
    mouse(panel, QEvent::MouseButtonPress, handle);
    // From 0.7 up to 0.92 there is 0.22 of the height to go, far less than 600 pixels in this
    // window, so the drag runs into the upper bound.
    mouse(panel, QEvent::MouseMove, handle + QPointF(0, -600));
    mouse(panel, QEvent::MouseButtonRelease, handle + QPointF(0, -600));
    EXPECT_DOUBLE_EQ(host->sheetFactor().value(), 0.92);
    // Let go a little under 0.45: back to 0.45, still open.
    mouse(panel, QEvent::MouseButtonPress, handle);
    // Starts at 0.92 and moves down by 0.52 of the height, which ends at 0.40: just under the
    // lower bound, where letting go brings the sheet back.
    mouse(panel, QEvent::MouseMove, handle + QPointF(0, (0.92 - 0.40) * tall));
    mouse(panel, QEvent::MouseButtonRelease, handle + QPointF(0, (0.92 - 0.40) * tall));
    EXPECT_DOUBLE_EQ(host->sheetFactor().value(), 0.45);
    EXPECT_NEAR(panel->height(), 0.45 * tall, 1);
    // A press under the band scrolls the content and drags nothing.
    const QPointF below(panel->width() / 2.0, 30);
    mouse(panel, QEvent::MouseButtonPress, below);
    mouse(panel, QEvent::MouseMove, below + QPointF(0, -200));
    mouse(panel, QEvent::MouseButtonRelease, below + QPointF(0, -200));
    EXPECT_DOUBLE_EQ(host->sheetFactor().value(), 0.45);
    // Dragged well below: the sheet closes.
    mouse(panel, QEvent::MouseButtonPress, handle);
    // From 0.45 down by 0.3 gives 0.15. The earlier drag to 0.40 sprang back, so the distance
    // below the bound decides between returning and closing.
    mouse(panel, QEvent::MouseMove, handle + QPointF(0, 0.3 * tall));
    mouse(panel, QEvent::MouseButtonRelease, handle + QPointF(0, 0.3 * tall));
    ASSERT_TRUE(testing::spinUntil([&] { return closed; }));
}

TEST_F(WorldDetailTest, DetailSheetFailures) {
    // A characters failure only leaves the strip out.
    stub_.script(u"GET"_s, fake::base::chat + "/chats/c1/characters"_L1, {Step::status(500)});
    ChatDetailRequest request;
    request.chat = listing();
    // Different from the stored "A warm inn.", so the checks can tell which source a shown
    // description came from.
    request.chat.description = u"From the listing"_s;
    request.canBlock = true;
    {
        ChatDetailSheet sheet(request, detailServices(), window_.home());
        ASSERT_TRUE(testing::spinUntil([&] { return !sheet.loading(); }));
        // The characters are an optional part: their 500 leaves the list empty, but the sheet does
        // not count as failed, and the story from the chat is still there.
        EXPECT_FALSE(sheet.failed());
        EXPECT_TRUE(sheet.characters().isEmpty());
        EXPECT_EQ(sheet.story(), u"The storm has closed the pass."_s);
        EXPECT_TRUE(sheet.blockButton());
    }
    // A chat that cannot be fetched: the retry row, the listing's description.
    stub_.script(u"GET"_s, fake::base::chat + "/chats/c1"_L1, {Step::status(500)});
    // A second sheet, so the load starts afresh and nothing fetched by the first one can hide the
    // failure.
    ChatDetailSheet sheet(request, detailServices(), window_.home());
    ASSERT_TRUE(testing::spinUntil([&] { return !sheet.loading(); }));
    EXPECT_TRUE(sheet.failed());
    EXPECT_EQ(sheet.shownDescription(), u"From the listing"_s);
    // The script held a single 500, which the first load used up, so this attempt gets the stored
    // chat and its description replaces the listing's. The wait below only works if retry has set
    // loading by the time it returns; otherwise it would end at once, with the old failure still
    // in place.
    sheet.retry();
    ASSERT_TRUE(testing::spinUntil([&] { return !sheet.loading(); }));
    EXPECT_FALSE(sheet.failed());
    EXPECT_EQ(sheet.shownDescription(), u"A warm inn."_s);
}

}  // namespace
}  // namespace zt

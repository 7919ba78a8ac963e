// The chat list's requests against the stand-in: answering an invitation by its chat id (accepted
// with and without "owner_id", a refused accept keeping the invitation), the own join requests and
// their withdrawal (one DELETE for a double press, the texts of 404, 429 and 500), and duplicating a
// chat whose first attempt finds no free slot (the gate runs again and the same request id is sent).

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "core/theme/chat_themes.h"
#include "core/theme/theme_test_support.h"
#include "core/widgets/controls_test_support.h"
#include "core/widgets/duplicate_dialog.h"
#include "features/chat/data/repositories/chat_repository.h"
#include "features/chat/presentation/pane/chat_pane_controller.h"
#include "features/chat_list/presentation/chat_hold_actions.h"
#include "features/chat_list/presentation/chat_list_requests.h"
#include "features/world/world_services.h"
#include "libs/prefs/preferences.h"
#include "testing/fake_service/realtime_state.h"
#include "tests/integration/chat_test_support.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {
namespace {

class ChatListRequestsTest : public testing::ChatServiceFixture {
protected:
    void SetUp() override {
        testing::ChatServiceFixture::SetUp();
        me_ = fake::userOfToken(tokens_.token);
        world_ = std::make_unique<WorldService>(*http_);
        repository_ = std::make_unique<ChatRepository>(*chats_);
        // The context gets plain pointers to objects this fixture owns, so a flow started with it
        // has to end before those members are destroyed.
        env_.chatService = chats_.get();
        env_.world = world_.get();
        env_.repository = repository_.get();
        env_.clock = &clock_;
        env_.userId = [this] { return me_; };
        // Takes the place of the chats state holder: the chat of a ChatAdded event is recorded,
        // and other events are dropped.
        env_.sendToChats = [this](ChatsEvent event) {
            if (const auto* added = std::get_if<ChatAdded>(&event)) {
                added_.append(added->chat);
            }
        };
        // An opened chat ends here instead of in a real chat page, and the bare widget gives the
        // pane something to show. Chats are kept in opening order, which the tests use when they
        // read first() or last().
        ChatPaneController::chatBuilder = [this](const Chat& chat) -> QWidget* {
            opened_.append(chat);
            return new QWidget;
        };
    }
    void TearDown() override {
        // The lambda captured this fixture, which is destroyed after the test. Left in place, it
        // would write to a dead opened_ as soon as a later test in the same process opened a chat.
        ChatPaneController::chatBuilder = {};
        testing::ChatServiceFixture::TearDown();
    }

    ChatInvitation invite(const QString& chatId) {
        world().chats[chatId] = QJsonObject{{"chat_id"_L1, chatId},
                                            {"title"_L1, u"Harbor"_s},
                                            {"created_by"_L1, u"mira"_s},
                                            {"participants"_L1, QJsonArray{}}};
        world().invitations.append(QJsonObject{{"invitation_id"_L1, QString(u"inv_"_s + chatId)},
                                               {"chat_id"_L1, chatId},
                                               {"invited_user_id"_L1, me_},
                                               {"inviter_username"_L1, u"mira"_s},
                                               {"chat_title"_L1, u"Harbor"_s},
                                               {"status"_L1, u"pending"_s},
                                               {"created_at"_L1, qint64(1'700'000'000)}});
        ChatInvitation invitation;
        invitation.chatId = chatId;
        invitation.inviterUsername = u"mira"_s;
        invitation.chatTitle = u"Harbor"_s;
        invitation.status = u"pending"_s;
        return invitation;
    }
    // Answers the modal with `button` and runs the flow to its end.
    void answer(const ChatInvitation& invitation, const QString& button) {
        // The callback counts in resolved_ how often the flow reports the invitation as settled; a
        // refused answer must leave it at 0.
        auto flow = testing::start(
            InvitationListItem::respond(window_.home(), invitation, env_, [this] { ++resolved_; }));
        // The modal appears some turns of the event loop after the start, and topContent() is null
        // until then. A failed ASSERT leaves this helper but not the calling test, which then goes
        // on to its own checks.
        ASSERT_TRUE(testing::spinUntil([&] { return window_.topContent() != nullptr; }));
        auto* pressed = window_.topContent()->findChild<QPushButton*>(button);
        ASSERT_NE(pressed, nullptr);
        // findChild also returns hidden widgets, so finding the button does not yet mean that it
        // can be pressed.
        ASSERT_TRUE(testing::spinUntil([&] { return pressed->isVisible(); }));
        // Rounded ends need the button at least twice its 18 px corner radius tall.
        EXPECT_GE(pressed->height(), 36);
        QTest::mouseClick(pressed, Qt::LeftButton);
        ASSERT_TRUE(testing::spinUntil([&] { return flow->done; }));
    }
    QString invitationStatus(const QString& chatId) {
        for (const QJsonValue& row : world().invitations) {
            if (row.toObject().value("chat_id"_L1).toString() == chatId) {
                return row.toObject().value("status"_L1).toString();
            }
        }
        return {};
    }

    testing::ControlsWindow window_;
    QString me_;
    std::unique_ptr<WorldService> world_;
    std::unique_ptr<ChatRepository> repository_;
    ChatListContext env_;
    QList<Chat> opened_;
    QList<Chat> added_;
    int resolved_ = 0;
};

TEST_F(ChatListRequestsTest, AcceptingByChatIdOpensTheChatAtOnce) {
    answer(invite(u"c1"_s), u"invitation-accept"_s);
    EXPECT_EQ(invitationStatus(u"c1"_s), u"accepted"_s);
    EXPECT_EQ(resolved_, 1);
    EXPECT_TRUE(window_.said().contains(u"Invitation accepted!"_s));
    ASSERT_EQ(opened_.size(), 1);
    EXPECT_EQ(opened_.first().id, u"c1"_s);
    // The creator has to come from the accept answer, not from the inviter's name: the next test
    // uses the same inviter, leaves the owner out of the answer and gets an empty createdBy.
    EXPECT_EQ(opened_.first().createdBy, u"mira"_s);
    EXPECT_EQ(opened_.first().ownerName, u"mira"_s);
    // Neither the seeded chat row nor the invitation mentions a participant limit.
    EXPECT_EQ(opened_.first().maxParticipants, 5);
}

TEST_F(ChatListRequestsTest, AnAcceptWithoutOwnerIdStillOpensTheChat) {
    // The scripted answer replaces the route's own and carries nothing but "ok", so this test
    // looks at the client's side and leaves the stored status alone.
    stub_.script(u"PUT"_s, chatPath(u"/invitations/<any>/accept"_s),
                 {fake::Step::respond(fake::Reply::json(QJsonObject{{"ok"_L1, true}}))});
    answer(invite(u"c2"_s), u"invitation-accept"_s);
    ASSERT_EQ(opened_.size(), 1);
    EXPECT_EQ(opened_.first().createdBy, QString());
}

TEST_F(ChatListRequestsTest, ARefusedAcceptKeepsTheInvitationAndSaysWhy) {
    stub_.script(u"PUT"_s, chatPath(u"/invitations/<any>/accept"_s), {fake::Step::status(500)});
    answer(invite(u"c3"_s), u"invitation-accept"_s);
    // The callback must not run on a failure, since it is what reports the invitation as settled;
    // the row also stays pending, so the user can answer again.
    EXPECT_EQ(resolved_, 0);
    EXPECT_TRUE(opened_.isEmpty());
    EXPECT_TRUE(window_.said().contains(u"Failed to accept invitation: 500"_s));
    EXPECT_EQ(invitationStatus(u"c3"_s), u"pending"_s);
}

TEST_F(ChatListRequestsTest, RejectingSettlesTheInvitation) {
    answer(invite(u"c4"_s), u"invitation-reject"_s);
    EXPECT_EQ(invitationStatus(u"c4"_s), u"rejected"_s);
    // A rejection settles the invitation just as an accept does, so the callback runs once, but no
    // chat may be handed to the pane.
    EXPECT_EQ(resolved_, 1);
    EXPECT_TRUE(opened_.isEmpty());
}

TEST_F(ChatListRequestsTest, OwnJoinRequestsAndTheirWithdrawal) {
    for (const QString& chat : {u"j1"_s, u"j2"_s}) {
        world().joinRequests.append(QJsonObject{{"chat_id"_L1, chat},
                                                {"invited_user_id"_L1, me_},
                                                {"chat_title"_L1, chat},
                                                {"status"_L1, u"pending"_s},
                                                {"created_at"_L1, qint64(1'700'000'000)}});
    }
    world().joinRequests.append(QJsonObject{{"chat_id"_L1, u"other"_s},
                                            {"invited_user_id"_L1, u"someone"_s},
                                            {"status"_L1, u"pending"_s},
                                            {"created_at"_L1, qint64(1'700'000'000)}});
    const QList<QJsonObject> mine = testing::await(world_->getMyJoinRequests());
    ASSERT_EQ(mine.size(), 2);

    // One object serves all the withdrawals below, because it remembers which chats have a request
    // running; a fresh one per press could not recognise a double press.
    JoinRequestWithdrawals withdrawals;
    int changed = 0;
    auto first = testing::start(withdrawals.cancel(window_.home(), u"j1"_s, env_, [&] { ++changed; }));
    // The second press comes before the event loop has turned, while the first is still running.
    // Both flows finish, yet together they send one DELETE and call back once.
    auto second = testing::start(withdrawals.cancel(window_.home(), u"j1"_s, env_, [&] { ++changed; }));
    EXPECT_TRUE(withdrawals.cancelling(u"j1"_s));
    ASSERT_TRUE(testing::spinUntil([&] { return first->done && second->done; }));
    EXPECT_EQ(stub_.log().requests(u"DELETE"_s, chatPath(u"/chats/j1/join-requests"_s)).size(), 1u);
    EXPECT_EQ(changed, 1);
    EXPECT_TRUE(window_.said().contains(u"Request withdrawn"_s));

    struct Case {
        int status;
        QString text;
    };
    const QList<Case> failures{{404, u"Request not found."_s},
                               {429, u"You are acting too fast — please slow down."_s},
                               {500, u"Failed to cancel request (500)"_s}};
    // After each failure the chat must no longer count as cancelling, or the next press in this
    // loop would be taken for a double press and send nothing. The callback stays silent, so
    // changed is still 1 after all three rounds.
    for (const Case& c : failures) {
        stub_.script(u"DELETE"_s, chatPath(u"/chats/j2/join-requests"_s), {fake::Step::status(c.status)});
        auto run = testing::start(withdrawals.cancel(window_.home(), u"j2"_s, env_, [&] { ++changed; }));
        ASSERT_TRUE(testing::spinUntil([&] { return run->done; }));
        EXPECT_FALSE(withdrawals.cancelling(u"j2"_s)) << "the button comes back after " << c.status;
        EXPECT_EQ(window_.said().last(), c.text);
    }
    EXPECT_EQ(changed, 1);
    // An answer without a body counts as success too, so the flow must not depend on reading JSON
    // from it. The request of j2 was still open because the three attempts before it had failed.
    stub_.script(u"DELETE"_s, chatPath(u"/chats/j2/join-requests"_s),
                 {fake::Step::respond(fake::Reply::empty(204))});
    auto ok = testing::start(withdrawals.cancel(window_.home(), u"j2"_s, env_, [&] { ++changed; }));
    ASSERT_TRUE(testing::spinUntil([&] { return ok->done; }));
    EXPECT_EQ(changed, 2) << "204 withdraws too";
}

TEST_F(ChatListRequestsTest, ANoSlotAnswerRunsTheGateAgainWithTheSameRequestId) {
    const QString id = newChat(u"Skyship"_s);
    // The refusal is tried with the service's text and with an empty object, so the retry may not
    // depend on the wording of the 409.
    for (const bool withMessage : {true, false}) {
        added_.clear();
        const QJsonObject body =
            withMessage ? QJsonObject{{"error"_L1, u"All your chat slots are used"_s}} : QJsonObject{};
        stub_.script(u"POST"_s, chatPath(u"/chats/<any>/duplicate"_s), {fake::Step::status(409, body)});
        // The log keeps growing across both rounds, so the counts are taken as differences. If the
        // first round starts at 0 it ends at 2, and the second then compares posts[2] with
        // posts[3].
        const size_t before =
            stub_.log().requests(u"POST"_s, chatPath(u"/chats/"_s + id + u"/duplicate"_s)).size();
        const size_t slotsBefore = stub_.log().requests(u"GET"_s, chatPath(u"/chats/slots"_s)).size();
        Chat source;
        source.id = id;
        source.title = u"Skyship"_s;
        source.createdBy = me_;
        auto flow = testing::start(duplicateChat(window_.home(), source, u"hold_menu"_s, env_));
        // The dialog asks first (unless it is already making the copy); a confirmed copy meets no slot.
        testing::spinUntil(
            [&] { return qobject_cast<DuplicateDialog*>(window_.topContent()) || flow->done; });
        // A dialog that is already running is making the copy and needs no click; a finished flow
        // leaves no dialog to confirm.
        if (auto* dialog = qobject_cast<DuplicateDialog*>(window_.topContent());
            dialog && !dialog->isRunning()) {
            QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        }
        ASSERT_TRUE(testing::spinUntil([&] { return flow->done; }, 10000));
        const auto posts = stub_.log().requests(u"POST"_s, chatPath(u"/chats/"_s + id + u"/duplicate"_s));
        ASSERT_EQ(posts.size(), before + 2);
        const QString first = posts[before].jsonObject()->value("request_id"_L1).toString();
        EXPECT_FALSE(first.isEmpty());
        // The repeated id ties the second attempt to the first, so both stand for one wish to copy
        // and not for two.
        EXPECT_EQ(posts[before + 1].jsonObject()->value("request_id"_L1).toString(), first);
        EXPECT_EQ(posts[before].jsonObject()->value("title"_L1).toString(), u"Skyship (copy)"_s);
        EXPECT_EQ(stub_.log().requests(u"GET"_s, chatPath(u"/chats/slots"_s)).size(), slotsBefore + 2)
            << "the gate ran before each attempt";
        // The refused attempt must not announce a chat. added_ is cleared in each round while
        // opened_ is not, hence last() in the next check.
        ASSERT_EQ(added_.size(), 1);
        EXPECT_EQ(opened_.last().id, added_.first().id);
    }
}

TEST_F(ChatListRequestsTest, ACopyWearsTheThemeOfItsSource) {
    QTemporaryDir dir;
    prefs::Preferences prefs(dir.filePath(u"prefs.json"_s));
    prefs.setString(u"cached_user_id"_s, me_);
    ChatThemes themes(
        ThemeCatalog::fromSpecs({ThemeSpec::fromJson(testing::themeJson(u"zantux"_s)),
                                 ThemeSpec::fromJson(testing::themeJson(u"zantux_dark"_s, u"dark"_s)),
                                 ThemeSpec::fromJson(testing::themeJson(u"ember"_s, u"dark"_s))}),
        [](const QString&) { return true; }, prefs);
    // The theme store lives on this test's stack and the context merely points to it, so the copy
    // has to be finished before the test returns.
    env_.themes = &themes;
    const QString id = newChat(u"Lantern"_s);
    // The choice is awaited before the copy starts, so the source already has a stored theme to
    // pass on.
    testing::await(themes.select(id, u"ember"_s));
    Chat source;
    source.id = id;
    source.title = u"Lantern"_s;
    source.createdBy = me_;
    auto flow = testing::start(duplicateChat(window_.home(), source, u"hold_menu"_s, env_));
    testing::spinUntil([&] { return qobject_cast<DuplicateDialog*>(window_.topContent()) || flow->done; });
    if (auto* dialog = qobject_cast<DuplicateDialog*>(window_.topContent()); dialog && !dialog->isRunning()) {
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    }
    ASSERT_TRUE(testing::spinUntil([&] { return flow->done; }, 10000));
    ASSERT_EQ(added_.size(), 1);
    // Without a new id, the theme check below would just read the source's own entry and prove
    // nothing about the copy.
    EXPECT_NE(added_.first().id, id);
    EXPECT_EQ(themes.storedId(added_.first().id), u"ember"_s);
    EXPECT_EQ(opened_.last().id, added_.first().id) << "the copy opens after its theme is stored";
}

}  // namespace
}  // namespace zt

// Inviting friends and answering incoming join requests against the stand-in: the invite dialog
// (an inactive participant offered, a pending invitation marked and not selectable, "created" 1 and
// "skipped_full" 2 reported and the dialog closed, a 409 without text saying what to do and keeping
// the selection, each friend on their nameplate in their border on the dialog's own clock) and the chat
// list's incoming requests (3 cards and no show-all, 4 with it, the times of 3 hours, 2 days and 7 days, two
// quick Approves sending one approval).

#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "core/cosmetics/appearance_service.h"
#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/models/websocket_response.h"
#include "core/services/chat_service.h"
#include "core/services/chat_service_join_requests_api.h"
#include "core/widgets/controls_test_support.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/painted_list_model.h"
#include "features/chat/data/services/incoming_join_requests_service.h"
#include "features/chat/presentation/settings/approve_join_request.h"
#include "features/chat/presentation/settings/invite_friends_modal.h"
#include "features/chat_list/presentation/incoming_join_requests_section.h"
#include "features/friends/data/friends_service.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "testing/fake_service/chats_routes_support.h"
#include "testing/fake_service/friends_state.h"
#include "testing/fake_service/profiles_state.h"
#include "testing/support/test_support.h"
#include "tests/integration/chat_test_support.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {
namespace {

using testing::await;
using testing::spinUntil;

// Age is counted in whole 24-hour spans rather than calendar dates, and that count picks the
// format: 0 gives the clock time, 1 to 6 the weekday, 7 or more the month and day. The cases sit
// on both sides of each border.
TEST(IncomingRequestTimes, SameDayClockWeekdayUpToSixDaysElseMonthAndDay) {
    // Passed in as a fixed moment, so the expected words don't depend on the day the test runs.
    const QDateTime now(QDate(2026, 12, 27), QTime(18, 0));  // a Sunday
    EXPECT_EQ(incomingRequestWhen(now.addSecs(-3 * 3600), now, u"en"_s), u"15:00"_s);
    EXPECT_EQ(incomingRequestWhen(now.addDays(-2), now, u"en"_s), u"Friday"_s);
    EXPECT_EQ(incomingRequestWhen(now.addDays(-6), now, u"en"_s), u"Monday"_s);
    // Seven days back is again a Sunday, so a weekday name would read like today's; from here on
    // the date is shown.
    EXPECT_EQ(incomingRequestWhen(now.addDays(-7), now, u"en"_s), u"Dec 20"_s);
    // 18:00 less 23 hours is 19:00 on December 26: yesterday's date, yet zero whole days old, so
    // the clock time is still expected.
    EXPECT_EQ(incomingRequestWhen(now.addSecs(-23 * 3600), now, u"en"_s), u"19:00"_s)
        << "less than a whole day: still day 0";
}

class InvitesTest : public testing::ChatServiceFixture {
protected:
    // The base set-up has to run first: the services built here take the inherited http_, stub_
    // and prefs_.
    void SetUp() override {
        ChatServiceFixture::SetUp();
        world().slots.insert("limit"_L1, 100);
        friends_ = std::make_unique<FriendsService>(
            [](QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }, *http_,
            stub_.url(fake::base::friends).toString(), stub_.url(fake::base::profile).toString());
        // Looks come from events only: the batch timer never fires on the fake clock.
        appearance_ = std::make_unique<AppearanceService>([] {}, u"http://127.0.0.1:9"_s, *http_,
                                                          prefs_.preferences, &clock_);
        // Looks name an item by its id, so an id given to wear() has to be one of these two for a
        // row to get its art.
        catalog_ = std::make_shared<CosmeticsCatalog>(
            QList<CosmeticItem>{{u"border.thornrose"_s, CosmeticKind::border, u"Thorn rose"_s, 100},
                                {u"nameplate.aurora"_s, CosmeticKind::nameplate, u"Aurora"_s, 100}});
    }
    // Applies a look as if its event had just arrived, so it works both before a dialog is built
    // and while one is open. hasNameplate is set even when the nameplate is nullopt.
    void wear(const QString& user, std::optional<QString> border, std::optional<QString> nameplate) {
        AppearanceUpdatedResponse event;
        event.userId = user;
        event.border = std::move(border);
        event.nameplate = std::move(nameplate);
        event.hasNameplate = true;
        appearance_->apply(event);
    }
    // Hands out plain pointers while the fixture keeps ownership, so no dialog may outlive the
    // fixture's services; TearDown() closes whatever is still open for that reason.
    InviteFriendsServices services() {
        return InviteFriendsServices{chats_.get(), friends_.get(),
                                     DressedLooks(appearance_.get(), catalog_.get())};
    }
    // Order matters: the routes are popped first, then one round of events lets the coroutines
    // waiting on them finish, and the base is torn down last. The other way round, a closing
    // dialog could still reach for things the base had already put away.
    void TearDown() override {
        window_.navigator()->popUntil({});
        QApplication::processEvents();
        ChatServiceFixture::TearDown();
    }
    // Needs two records: the friendship holds ids only, and the name comes from the profile stored
    // under the same id.
    void befriend(const QString& id, const QString& name) {
        stub_.state<fake::FriendsState>().friendships.append(
            QJsonObject{{"a"_L1, u"owner"_s}, {"b"_L1, id}, {"since"_L1, 1000}});
        stub_.state<fake::ProfilesState>().byUserId[id] =
            QJsonObject{{"user_id"_L1, id}, {"username"_L1, name}};
    }
    // Opens the dialog and returns once its friends have loaded. The coroutine stays suspended
    // until the dialog closes, so it is detached rather than awaited. `answer` remains empty until
    // then, which tells "not closed yet" from "closed with false"; what it points to must live
    // until the dialog is gone.
    InviteFriendsModal* openModal(const QString& chatId, std::optional<bool>* answer = nullptr) {
        // The lambda captures nothing and takes everything as parameters: those are kept in the
        // coroutine's frame, whereas captures would die with the temporary lambda at the first
        // suspension.
        async::detach(
            [](QWidget* home, QString id, InviteFriendsServices services,
               std::optional<bool>* answer) -> QCoro::Task<> {
                const bool sent = co_await showInviteFriendsModal(home, id, services);
                if (answer) {
                    *answer = sent;
                }
            }(window_.home(), chatId, services(), answer),
            u"Invite"_s);
        // EXPECT and not ASSERT, since ASSERT may only be used in functions returning void. A
        // failure here therefore goes on with a null modal, which the next wait checks for.
        EXPECT_TRUE(
            spinUntil([&] { return qobject_cast<InviteFriendsModal*>(window_.topContent()) != nullptr; }));
        auto* modal = qobject_cast<InviteFriendsModal*>(window_.topContent());
        EXPECT_TRUE(spinUntil([&] { return modal && !modal->loading(); }));
        return modal;
    }
    // The user is both inviter and invited, as somebody asking for themselves. createdAt is in
    // seconds since the epoch. A service sees the new request only after its next refresh().
    void joinRequest(const QString& chatId, const QString& userId, const QString& name, qint64 createdAt) {
        world().joinRequests.append(QJsonObject{{"chat_id"_L1, chatId},
                                                {"invited_user_id"_L1, userId},
                                                {"invited_username"_L1, name},
                                                {"chat_title"_L1, u"Tavern"_s},
                                                {"inviter_user_id"_L1, userId},
                                                {"status"_L1, u"pending"_s},
                                                {"created_at"_L1, createdAt}});
    }

    // Members are destroyed in reverse order, so window_, declared last, takes its widgets down
    // before the catalog and services that they point to.
    std::unique_ptr<FriendsService> friends_;
    std::unique_ptr<AppearanceService> appearance_;
    std::shared_ptr<CosmeticsCatalog> catalog_;
    testing::ControlsWindow window_;
};

// Five friends cover the cases: f1 is in the chat and left out, f2 has left it and is offered, f3
// is offered but marked as pending, f4 and f5 have no tie to the chat.
TEST_F(InvitesTest, OffersFriendsOutsideTheChatMarksPendingOnesAndReportsWhatFitted) {
    const QString id = newChat();
    befriend(u"f1"_s, u"Ana"_s);
    befriend(u"f2"_s, u"Ben"_s);
    befriend(u"f3"_s, u"Cy"_s);
    befriend(u"f4"_s, u"Dee"_s);
    befriend(u"f5"_s, u"Eli"_s);
    fake::chats::addMember(world().chats[id], u"f1"_s, 0);  // in the chat
    // Added and then removed, instead of never added, so that a participant record for f2 remains;
    // the dialog has to look at whether it is active and not merely at whether it exists.
    fake::chats::addMember(world().chats[id], u"f2"_s, 0);  // left it: offered again
    fake::chats::removeMember(world().chats[id], u"f2"_s);
    world().invitations.append(QJsonObject{{"invitation_id"_L1, u"old"_s},
                                           {"chat_id"_L1, id},
                                           {"invited_user_id"_L1, u"f3"_s},
                                           {"status"_L1, u"pending"_s}});
    world().chats[id].insert("max_participants"_L1, 3);  // room for one more
    std::optional<bool> answer;
    InviteFriendsModal* modal = openModal(id, &answer);
    QStringList offered;
    for (const Friend& f : modal->friends()) {
        offered.append(f.userId);
    }
    EXPECT_EQ(offered, (QStringList{u"f2"_s, u"f3"_s, u"f4"_s, u"f5"_s}));
    EXPECT_EQ(modal->pendingIds(), QSet<QString>{u"f3"_s});
    // The dialog fits its rows: no empty room under the last one.
    ASSERT_TRUE(spinUntil([&] { return modal->findChild<QWidget*>(u"invite-plate-f5"_s) != nullptr; }));
    // Lets pending layout work run, so that the positions measured below are final.
    QApplication::processEvents();
    const QWidget* last = modal->findChild<QWidget*>(u"invite-plate-f5"_s);
    const QWidget* cancel = modal->findChild<QWidget*>(u"invite-cancel"_s);
    ASSERT_TRUE(spinUntil([&] { return last->isVisible() && cancel->isVisible(); }));
    // Both points are mapped into the dialog because the two widgets need not share a parent. The
    // result is the button's top less the last plate's bottom: a plate ending at 300 and a button
    // starting at 335 give 35, within the limit.
    const int below = cancel->mapTo(modal, QPoint()).y() - last->mapTo(modal, QPoint(0, last->height())).y();
    EXPECT_LE(below, 40) << "the list's margin, the divider and the buttons' room";
    // Toggling a pending friend does nothing. With nobody else ticked the selection stays empty,
    // and that keeps the send button disabled.
    modal->toggle(u"f3"_s);
    EXPECT_TRUE(modal->selectedIds().isEmpty()) << "already invited: not selectable";
    EXPECT_FALSE(modal->sendButton()->isEnabled());
    // Ticked in another order than the list shows, so the request body checked below can tell the
    // order of ticking from the order of the rows.
    modal->toggle(u"f5"_s);
    modal->toggle(u"f2"_s);
    modal->toggle(u"f4"_s);
    // Three and not four: the refused toggle of f3 adds nothing to the count.
    EXPECT_EQ(modal->sendButton()->text(), u"Send Invitations (3)"_s);
    modal->sendButton()->click();
    // The answer is set only after showInviteFriendsModal() has returned, so this wait also proves
    // that the dialog closed by itself.
    ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
    // A partial success counts as sent: of three invitations one took the last seat and two were
    // skipped, and the answer is still true.
    EXPECT_TRUE(*answer);
    EXPECT_EQ(
        lastBody(u"POST"_s, chatPath(u"/chats/"_s + id + u"/invitations"_s)).value("user_ids"_L1).toArray(),
        (QJsonArray{u"f5"_s, u"f2"_s, u"f4"_s}))
        << "in the order they were ticked";
    EXPECT_TRUE(window_.said().contains(u"1 invitation(s) sent successfully"_s));
    EXPECT_TRUE(window_.said().contains(u"2 invite(s) didn't fit — the chat ran out of seats."_s));
}

// The reply has status 409 and an empty body, so the words shown have to come from the dialog's
// side. Unlike a partial success, this failure leaves the dialog open for another try.
TEST_F(InvitesTest, AFullChatWithoutWordsSaysWhatToDoAndKeepsTheSelection) {
    const QString id = newChat();
    befriend(u"f1"_s, u"Ana"_s);
    // The scripted reply stands in for the route's normal handling, so the refusal doesn't depend
    // on how many seats the chat has.
    stub_.script(u"POST"_s, QString(fake::base::chat) + u"/chats/<id>/invitations"_s,
                 {fake::Step::respond(fake::Reply::text("", 409))});
    InviteFriendsModal* modal = openModal(id);
    modal->toggle(u"f1"_s);
    modal->sendButton()->click();
    // The wait ends as soon as the message is there and the state is checked right after it, so
    // sending() has to be false again by the time the user reads the words.
    ASSERT_TRUE(spinUntil([&] {
        return window_.said().contains(u"This chat is full — add seats or revoke an invitation first."_s);
    }));
    EXPECT_EQ(window_.topContent(), modal) << "still open";
    EXPECT_FALSE(modal->sending());
    EXPECT_EQ(modal->selectedIds(), QStringList{u"f1"_s});
    // Enabled again with f1 still ticked: the user can make room and press once more without
    // choosing anew.
    EXPECT_TRUE(modal->sendButton()->isEnabled());
}

TEST_F(InvitesTest, EachFriendLiesOnTheirNameplateInTheirBorderOnTheDialogsOwnClock) {
    const QString id = newChat();
    befriend(u"f1"_s, u"Ana"_s);
    befriend(u"f2"_s, u"Ben"_s);
    // Applied before the dialog opens, so Ana's row has to find the look while it is being built;
    // the end of the test covers a look that arrives later.
    wear(u"f1"_s, u"border.thornrose"_s, u"nameplate.aurora"_s);
    InviteFriendsModal* modal = openModal(id);
    auto* dressedPlate = modal->findChild<UserNameplate*>(u"invite-plate-f1"_s);
    auto* plainPlate = modal->findChild<UserNameplate*>(u"invite-plate-f2"_s);
    ASSERT_NE(dressedPlate, nullptr);
    ASSERT_NE(plainPlate, nullptr);
    EXPECT_NE(dressedPlate->art(), nullptr) << "Ana wears a nameplate";
    EXPECT_EQ(plainPlate->art(), nullptr) << "Ben wears none: the plain row";
    // Searched from the plate and not from the dialog, which proves that the row is a descendant
    // of its plate.
    EXPECT_NE(dressedPlate->findChild<QWidget*>(u"invite-friend-f1"_s), nullptr) << "the row lies on it";
    auto* dressedAvatar = modal->findChild<DressedUserAvatar*>(u"invite-avatar-f1"_s);
    auto* plainAvatar = modal->findChild<DressedUserAvatar*>(u"invite-avatar-f2"_s);
    ASSERT_NE(dressedAvatar, nullptr);
    ASSERT_NE(plainAvatar, nullptr);
    EXPECT_NE(dressedAvatar->border(), nullptr);
    EXPECT_FALSE(plainAvatar->hasArt());
    // The scope is looked up from a widget inside the dialog. A root equal to the modal shows that
    // the lookup stopped there and didn't reach a scope further out.
    CosmeticClockScope* scope = CosmeticClockScope::of(dressedPlate);
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(scope->root(), modal) << "the dialog's own clock, shared by every row";
    EXPECT_EQ(scope->framesPerSecond(), 30);
    // Plate and avatar resolve to the same scope object, so border and nameplate run on one clock.
    EXPECT_EQ(CosmeticClockScope::of(dressedAvatar), scope);

    // A look changed while the dialog is open dresses the row at once.
    wear(u"f2"_s, std::nullopt, u"nameplate.aurora"_s);
    // The pointer was taken before the change and is used again here, so the existing plate must
    // take on the art in place; rebuilding the row would leave this pointer dangling.
    EXPECT_TRUE(spinUntil([&] { return plainPlate->art() != nullptr; }));
}

// The section's rows on a painted list, kept in step with the section; clicks go to the section as
// the chat list routes them.
struct IncomingRows {
    // The section is created with the list as its parent. The connections capture `this`, so the
    // struct must stay where it was built and not be copied or moved. The service is held by
    // reference and has to outlive it.
    IncomingRows(IncomingJoinRequestsService& service, std::function<void()> onApproved,
                 IncomingRequestsServices services, QWidget* parent)
        : list(new PaintedList(async::systemClock(), parent)),
          section(
              new IncomingJoinRequestsSection(service, std::move(onApproved), std::move(services), list)) {
        list->setModel(&model);
        list->setMinimumHeight(400);
        section->install(*list);
        // Each change replaces the model's rows with the section's current ones, so tests never
        // have to refresh the list by hand.
        QObject::connect(section, &IncomingJoinRequestsSection::changed, list,
                         [this] { model.update(section->rows()); });
        // The list reports a position, but the section knows its rows by key, so the index is
        // translated before the click is passed on.
        QObject::connect(list, &PaintedList::rowClicked, list, [this](qsizetype index, int part, QPointF) {
            section->click(list->keyAt(index), part);
        });
        // `changed` only tells of later changes. The tests refresh the service before building
        // this struct, so the rows already there have to be fetched once here.
        model.update(section->rows());
    }
    // A destructor's body runs before the members are destroyed, so the list goes while the model
    // it shows still exists. Its connections end with it.
    ~IncomingRows() { delete list; }  // the section with it
    QStringList keys() const {
        QStringList out;
        for (qsizetype i = 0; i < model.size(); ++i) {
            out.append(model.at(i).key);
        }
        return out;
    }
    // The key must be present: a missing one gives a negative index, which at() can't take. Ask
    // keys() first when the row may be gone.
    const IncomingJoinRequestRowData& data(const QString& key) const {
        return dataAs<IncomingJoinRequestRowData>(model.at(list->indexOf(key)));
    }
    // A point of the row where the kind answers `part` (viewport coordinates); none when no point does.
    std::optional<QPoint> pointOf(const QString& key, int part) {
        const qsizetype index = list->indexOf(key);
        if (index < 0) {
            return std::nullopt;
        }
        // Scrolls the row into view and lays it out now, before its layout and rectangle are read;
        // scrolling changes where the row lies in the viewport.
        list->jumpTo(index);
        list->layoutNow();
        const PaintedRowLayout* layout = list->layoutOf(index);
        if (!layout) {
            return std::nullopt;
        }
        const PaintedRowDelegate* kind = list->delegateFor(IncomingJoinRequestCard::kKind);
        const QRectF box = list->rowRect(index);
        // Tries a grid of points 3 pixels apart, so a part smaller than that could be missed.
        // hitTest() takes points relative to the row: a hit at (40, 22) in a row whose corner is
        // at (0, 120) is returned as (40, 142).
        for (double y = 1; y < box.height(); y += 3) {
            for (double x = 1; x < box.width(); x += 3) {
                if (kind->hitTest(model.at(index), *layout, QPointF(x, y)) == part) {
                    return (box.topLeft() + QPointF(x, y)).toPoint();
                }
            }
        }
        return std::nullopt;
    }
    // Sends a real mouse click to the viewport, so the list's own hit testing and rowClicked take
    // part. False means that the row currently offers no such part.
    bool clickOn(const QString& key, int part) {
        const std::optional<QPoint> at = pointOf(key, part);
        if (!at) {
            return false;
        }
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, *at);
        return true;
    }

    // Members are initialised in this order: the section's initialiser uses `list`, so `list` has
    // to be declared before it.
    PaintedListModel model;
    PaintedList* list;
    IncomingJoinRequestsSection* section;
};

TEST_F(InvitesTest, IncomingRequestsShowThreeCardsThenShowAllAndOneAnswerPerRequest) {
    // Threads are off here and in threadsOffered below, so the way from the click to the approval
    // holds no choice of a thread that the test would have to answer.
    world().features.insert("threads"_L1, false);
    const QString id = newChat();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    joinRequest(id, u"u1"_s, u"Ann"_s, now - 3 * 3600);
    joinRequest(id, u"u2"_s, u"Bo"_s, now - 2 * 86400);
    joinRequest(id, u"u3"_s, u""_s, now - 7 * 86400);
    // Declared before `rows`, like approvedCalls, because `rows` refers to both and must be
    // destroyed first.
    IncomingJoinRequestsService service(std::make_unique<ChatServiceJoinRequestsApi>(*chats_));
    await(service.refresh());
    ASSERT_EQ(service.requests().size(), 3);
    int approvedCalls = 0;
    IncomingRequestsServices services;
    services.approval.threadsOffered = []() -> QCoro::Task<bool> { co_return false; };
    IncomingRows rows(
        service, [&] { ++approvedCalls; }, services, window_.home());
    // Puts the list into the window so that it can be laid out and clicked; deleting it remains
    // the task of IncomingRows.
    window_.add(rows.list);
    const QString card = u"incoming-join-request-"_s + id + u"#"_s;
    EXPECT_EQ(rows.keys(),
              (QStringList{u"incoming-join-requests"_s, card + u"u1"_s, card + u"u2"_s, card + u"u3"_s}))
        << "the header, then the newest first; 3 requests: no show-all";
    EXPECT_EQ(rows.data(u"incoming-join-requests"_s).count, 3);
    EXPECT_EQ(rows.data(card + u"u3"_s).name, u"Unknown User"_s);
    EXPECT_EQ(rows.data(card + u"u3"_s).what, u"Wants to join Tavern"_s);

    // The fourth request goes over the three cards shown at first. Being only 60 seconds old it
    // also becomes the newest, so it moves to the front.
    joinRequest(id, u"u4"_s, u"Dee"_s, now - 60);
    await(service.refresh());
    ASSERT_EQ(rows.section->shownRequests().size(), 3);
    ASSERT_TRUE(rows.keys().contains(u"incoming-join-requests-show-all"_s));
    EXPECT_EQ(rows.data(u"incoming-join-requests-show-all"_s).label, u"Show all 4"_s);
    ASSERT_TRUE(rows.clickOn(u"incoming-join-requests-show-all"_s, IncomingJoinRequestCard::kShowAllPart));
    ASSERT_TRUE(spinUntil([&] { return rows.section->shownRequests().size() == 4; }));
    EXPECT_FALSE(rows.keys().contains(u"incoming-join-requests-show-all"_s));

    // Approve pressed, then asked again while the first runs: one approval; meanwhile the card offers
    // no buttons (it is busy, or gone while the service holds the answer back).
    const JoinRequest first = rows.section->shownRequests().first();
    // The request is taken from the section and copied, so it stays valid when the card leaves the
    // list.
    const QString firstCard = card + first.invitedUserId;
    ASSERT_TRUE(rows.clickOn(firstCard, IncomingJoinRequestCard::kApprovePart));
    // Checked without a wait: the key has to be noted during the click itself, or a second answer
    // could slip in before the first had marked the request.
    EXPECT_TRUE(rows.section->answering().contains(IncomingJoinRequestsService::keyOf(first)));
    // The order of the two conditions matters, since data() may only be asked for a row that is
    // present.
    EXPECT_TRUE(!rows.keys().contains(firstCard) || rows.data(firstCard).busy);
    EXPECT_FALSE(rows.pointOf(firstCard, IncomingJoinRequestCard::kApprovePart));
    // Calls the section directly because the card has no button left to press; this tests the
    // section's own guard and not just the hidden button.
    async::detach(rows.section->answer(first, true), u"A2"_s);
    ASSERT_TRUE(spinUntil([&] { return approvedCalls == 1; }));
    QTest::qWait(50);
    EXPECT_EQ(stub_.log()
                  .requests(u"PUT"_s, chatPath(u"/chats/"_s + id + u"/join-requests/"_s +
                                               first.invitedUserId + u"/approve"_s))
                  .size(),
              1u);
    EXPECT_TRUE(rows.section->answering().isEmpty());
    // Four less the approved one leaves three, which would fit without the show-all row, yet the
    // section stays expanded once the user has opened it.
    EXPECT_TRUE(
        spinUntil([&] { return rows.section->shownRequests().size() == 3 && rows.section->showsAll(); }));
}

TEST_F(InvitesTest, IncomingRequestsDeclineFromTheCardAndNoRowsWithoutRequests) {
    const QString id = newChat();
    joinRequest(id, u"u1"_s, u"Ann"_s, QDateTime::currentSecsSinceEpoch() - 60);
    IncomingJoinRequestsService service(std::make_unique<ChatServiceJoinRequestsApi>(*chats_));
    await(service.refresh());
    // The approval callback and services are left empty, as this test only declines.
    IncomingRows rows(service, {}, {}, window_.home());
    window_.add(rows.list);
    const QString card = u"incoming-join-request-"_s + id + u"#u1"_s;
    ASSERT_TRUE(rows.clickOn(card, IncomingJoinRequestCard::kDeclinePart));
    ASSERT_TRUE(spinUntil([&] { return window_.said().contains(u"Request declined"_s); }));
    // Waited for separately from the message, so the test doesn't depend on which comes first. The
    // header must go along with the last card.
    ASSERT_TRUE(spinUntil([&] { return rows.keys().isEmpty(); })) << "no header without requests";
    EXPECT_EQ(
        stub_.log().requests(u"PUT"_s, chatPath(u"/chats/"_s + id + u"/join-requests/u1/reject"_s)).size(),
        1u);
}

// Pictures for looking at by eye, written to ZT_LOOK_DIR when set: the invite dialog, the incoming
// requests in the chat list's rows and the approve-into sheet with a full thread, at 400 and 900 px,
// light and dark.
TEST_F(InvitesTest, LookAtTheInviteDialogTheIncomingRequestsAndTheApproveIntoSheet) {
    const QString folder = qEnvironmentVariable("ZT_LOOK_DIR");
    // GTEST_SKIP returns from the test, so an ordinary run neither builds the data nor writes
    // files.
    if (folder.isEmpty()) {
        GTEST_SKIP() << "ZT_LOOK_DIR not set";
    }
    const QString id = newChat();
    befriend(u"f1"_s, u"Ana"_s);
    befriend(u"f2"_s, u"Benedict the Very Long Named"_s);
    befriend(u"f3"_s, u"Cy"_s);
    world().invitations.append(QJsonObject{{"invitation_id"_L1, u"old"_s},
                                           {"chat_id"_L1, id},
                                           {"invited_user_id"_L1, u"f3"_s},
                                           {"status"_L1, u"pending"_s}});
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    joinRequest(id, u"u1"_s, u"Ann"_s, now - 3 * 3600);
    joinRequest(id, u"u2"_s, u"Bo"_s, now - 2 * 86400);
    joinRequest(id, u"u3"_s, u""_s, now - 7 * 86400);
    joinRequest(id, u"u4"_s, u"Dee"_s, now - 60);
    wear(u"f2"_s, u"border.thornrose"_s, u"nameplate.aurora"_s);
    IncomingJoinRequestsService service(std::make_unique<ChatServiceJoinRequestsApi>(*chats_));
    await(service.refresh());
    // The passes 0 to 3 are light at 400, light at 900, dark at 400 and dark at 900 pixels. Pass
    // 2, for example, writes invite-dark-400.png.
    for (int pass = 0; pass < 4; ++pass) {
        const bool dark = pass >= 2;
        const int width = pass % 2 == 0 ? 400 : 900;
        testing::installStockTheme(window_.window(), dark);
        const QString look = (dark ? u"-dark-"_s : u"-light-"_s) + QString::number(width) + u".png"_s;
        window_.window()->resize(width, 900);
        // Opened anew in each pass, after the theme and size are set, and popped before the next
        // picture so that it doesn't cover the list.
        InviteFriendsModal* modal = openModal(id);
        modal->toggle(u"f1"_s);
        QTest::qWait(300);
        window_.window()->grab().save(folder + u"/invite"_s + look);
        window_.navigator()->popUntil({});
        {
            // The inner block ends the life of `rows`, which takes the list out of the window
            // before the sheet is pictured.
            IncomingRows rows(service, {}, {}, window_.home());
            window_.add(rows.list);
            QTest::qWait(200);
            window_.window()->grab().save(folder + u"/incoming"_s + look);
        }
        // Two members with a limit of two make this thread full. `open` is copied from it
        // afterwards, so it keeps the members and parent chat, and its limit of six leaves four
        // seats.
        Chat full;
        full.id = u"t1"_s;
        full.title = u"Full one"_s;
        full.maxParticipants = 2;
        StartedFrom from;
        from.chatId = id;
        from.playerId = u"p1"_s;
        from.members = {{u"owner"_s, u"Me"_s, std::nullopt}, {u"p1"_s, u"Pia"_s, std::nullopt}};
        full.startedFrom = from;
        Chat open = full;
        open.id = u"t2"_s;
        open.title = u"Side quest"_s;
        open.maxParticipants = 6;
        open.startedFrom->position = 2;
        // Detached because nobody answers the sheet; popping the routes after the picture ends it.
        async::detach(showApproveIntoSheet(window_.home(), u"owner"_s, u"Ann"_s, {full, open}), u"Into"_s);
        QTest::qWait(400);
        window_.window()->grab().save(folder + u"/approve-into"_s + look);
        window_.navigator()->popUntil({});
        // Lets the sheet finish closing before the next pass changes the theme and size.
        QTest::qWait(300);
    }
}

}  // namespace
}  // namespace zt

// The World service against the stand-in: the feed's query (flags only when on, the query trimmed and
// fully encoded so that "+" survives, no empty cursor), each operation's statuses turned into a kind
// and a message (the service's trimmed `error` or the default, the 409 texts of a join request),
// an answer that is not JSON against a refused connection, join request bodies, 404 of a cancelled
// session, whole seconds on the wire, and the pending join-requests state.

#include <gtest/gtest.h>

#include <QJsonDocument>

#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "features/world/world_services.h"
#include "testing/fake_service/chats_state.h"
#include "testing/fake_service/discover_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/service_bases.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using fake::Reply;
using fake::Step;

constexpr auto kCaller = "token-1";

// The outcome of a call as plain values, so that a test can compare the kind and the message in
// separate expectations.
struct Failure {
    std::optional<WorldErrorKind> kind;  // none: it did not fail with a WorldException
    QString message;
};

// Runs the task to its end and turns what it throws into a Failure. The task's result is dropped,
// so calls of different result types can go through here. A call that succeeds has no kind and
// reads "<succeeded>", which no expected kind can equal.
template <typename T>
Failure failureOf(QCoro::Task<T>&& task) {
    try {
        testing::await(std::move(task));
    } catch (const WorldException& e) {
        return {e.kind(), e.message()};
    } catch (...) {
        // Some other exception is reported by text instead of leaving the helper, so the test can
        // name the case it came from.
        return {std::nullopt, u"<other>"_s};
    }
    return {std::nullopt, u"<succeeded>"_s};
}

QJsonObject chatRow(const QString& id, const QString& owner, bool listed = true) {
    return {{"chat_id"_L1, id},
            {"title"_L1, QString(u"Chat "_s + id)},
            {"created_by"_L1, owner},
            {"created_at"_L1, 1000},
            {"max_participants"_L1, 5},
            {"participants"_L1, QJsonArray{QJsonObject{{"user_id"_L1, owner},
                                                       {"username"_L1, owner},
                                                       {"role"_L1, u"owner"_s},
                                                       {"is_active"_L1, true}}}},
            {"settings"_L1, QJsonObject{{"discoverable"_L1, listed}, {"is_public"_L1, true}}}};
}

class WorldServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stub_.start()) << stub_.errorString().toStdString();
        http_ = std::make_unique<HttpService>(tokens_);
        world_ = std::make_unique<WorldService>(*http_, stub_.url(fake::base::chat).toString());
        // Two chats cover both sides: "mine" serves the calls an owner makes (boost, score,
        // schedule), "theirs" the calls of a guest (card, join, RSVP).
        chats().chats[u"mine"_s] = chatRow(u"mine"_s, QString::fromLatin1(kCaller));
        chats().chats[u"theirs"_s] = chatRow(u"theirs"_s, u"user_x"_s);
    }

    fake::ChatsState& chats() { return stub_.state<fake::ChatsState>(); }
    // Scripts and the request log go by the whole path, so the base that SetUp puts into the
    // service's URL is put in front here as well.
    QString path(const QString& rest) const { return fake::base::chat + rest; }
    const fake::Request& last() { return stub_.log().requests().back(); }

    fake::FakeService stub_;
    testing::FakeIdTokenSource tokens_;
    std::unique_ptr<HttpService> http_;
    std::unique_ptr<WorldService> world_;
};

TEST_F(WorldServiceTest, FeedQuerySendsOnlyWhatIsGiven) {
    DiscoverQuery plain;
    testing::await(world_->discoverChats(plain));
    EXPECT_EQ(last().query.toString(QUrl::FullyEncoded), u"sort=hot&limit=20"_s);

    DiscoverQuery all;
    all.sort = DiscoverSort::upcoming;
    all.includeMature = all.includeOwn = all.onlyMine = true;
    all.language = u"en"_s;
    all.genre = u"scifi"_s;
    // Trimmed to "a+b & c", then encoded to a%2Bb%20%26%20c. A bare "&" would end the parameter
    // after "a+b ", and a bare "+" may be decoded as a space.
    all.query = u"  a+b & c  "_s;
    // A cursor goes back to the service character for character, so "/", "+" and "=" must travel
    // as %2F, %2B and %3D.
    all.cursor = u"b2Zm/+c="_s;
    testing::await(world_->discoverChats(all));
    EXPECT_EQ(last().query.toString(QUrl::FullyEncoded),
              u"sort=upcoming&limit=20&include_mature=true&include_own=true&in=me&lang=en&genre=scifi"
              u"&q=a%2Bb%20%26%20c&cursor=b2Zm%2F%2Bc%3D"_s);

    // The cursor and the language do hold a value here, but an empty one, so testing only whether
    // the optional is set would send "cursor=" and "lang=". The query becomes empty once its
    // spaces are trimmed.
    DiscoverQuery blanks;
    blanks.query = u"   "_s;
    blanks.cursor = QString();
    blanks.language = QString();
    testing::await(world_->discoverChats(blanks));
    EXPECT_EQ(last().query.toString(QUrl::FullyEncoded), u"sort=hot&limit=20"_s);
}

TEST_F(WorldServiceTest, FeedPagesFollowTheirCursors) {
    for (int i = 0; i < 25; ++i) {
        // Padding to two digits gives the ids c00 to c24, so their text order is also their number
        // order.
        const QString id = u"c%1"_s.arg(i, 2, 10, QLatin1Char('0'));
        chats().chats[id] = chatRow(id, u"user_x"_s);
    }
    const DiscoverFeedPage first = testing::await(world_->discoverChats({}));
    // 20 is the limit the service puts into the query. With 25 chats added here and "theirs", 26
    // are visible to the caller, so a second page is needed.
    ASSERT_EQ(first.items.size(), 20);
    ASSERT_TRUE(first.hasMore && first.nextCursor);
    // Nothing but the cursor is carried over. The other fields keep the defaults of the first
    // query, so both pages belong to the same feed.
    DiscoverQuery next;
    next.cursor = first.nextCursor;
    const DiscoverFeedPage second = testing::await(world_->discoverChats(next));
    EXPECT_EQ(second.items.size(), 6);  // 25 and "theirs"; the caller's own chat is left out
    EXPECT_FALSE(second.hasMore);
    EXPECT_FALSE(second.nextCursor);
}

TEST_F(WorldServiceTest, StatusesBecomeKindsAndMessages) {
    struct Case {
        const char* name;
        QString method;
        QString path;
        std::vector<Step> steps;
        std::function<QCoro::Task<void>(WorldService&)> call;
        WorldErrorKind kind;
        QString message;
    };
    // Each lambda awaits its call and drops the result, so that calls of different result types
    // fit the one signature of Case::call. They capture nothing on purpose: captures live in the
    // lambda object, not in the coroutine's frame, and would have to outlive every suspension.
    const auto feed = [](WorldService& w) -> QCoro::Task<void> { co_await w.discoverChats({}); };
    const auto card = [](WorldService& w) -> QCoro::Task<void> { co_await w.getWorldCard(u"theirs"_s); };
    const auto join = [](WorldService& w) -> QCoro::Task<void> { co_await w.requestToJoin(u"theirs"_s); };
    const auto cancel = [](WorldService& w) -> QCoro::Task<void> {
        co_await w.cancelJoinRequest(u"theirs"_s);
    };
    const auto mine = [](WorldService& w) -> QCoro::Task<void> { co_await w.getMyJoinRequests(); };
    const auto boost = [](WorldService& w) -> QCoro::Task<void> { co_await w.boostChat(u"mine"_s); };
    const auto score = [](WorldService& w) -> QCoro::Task<void> { co_await w.getDiscoveryScore(u"mine"_s); };
    const auto schedule = [](WorldService& w) -> QCoro::Task<void> {
        co_await w.scheduleSession(u"mine"_s, QDateTime::currentDateTime().addDays(1));
    };
    const auto rsvp = [](WorldService& w) -> QCoro::Task<void> { co_await w.rsvp(u"theirs"_s, true); };
    const QString discover = path(u"/chats/discover"_s);
    const QString joinPath = path(u"/chats/theirs/join-requests"_s);
    const QString boostPath = path(u"/chats/mine/boost"_s);
    // A text of spaces trims to nothing, so the operation's default message is expected. The
    // padded text below must arrive as "The owner says no."
    const QJsonObject blank{{"error"_L1, u"   "_s}};
    const QJsonObject said{{"error"_L1, u"  The owner says no.  "_s}};
    // The same status means different things to different operations: 402 is generic for a join
    // but insufficientCredits for a boost or a schedule. A join's 409 is sorted by its text
    // without regard to case, yet shown with its own capitals, as "Already a MEMBER here". Rows
    // with an empty QString expect a failure that carries only a kind.
    const std::vector<Case> cases{
        {"feed 429",
         u"GET"_s,
         discover,
         {Step::status(429)},
         feed,
         WorldErrorKind::rateLimited,
         u"You are browsing too fast \u2014 please slow down."_s},
        {"feed 500",
         u"GET"_s,
         discover,
         {Step::status(500)},
         feed,
         WorldErrorKind::generic,
         u"Failed to load discovery feed (500)"_s},
        {"feed not JSON",
         u"GET"_s,
         discover,
         {Step::respond(Reply::text("<html>"))},
         feed,
         WorldErrorKind::generic,
         u"Failed to load discovery feed"_s},
        {"card 403",
         u"GET"_s,
         path(u"/chats/discover/theirs"_s),
         {Step::status(403)},
         card,
         WorldErrorKind::mature,
         QString()},
        {"card 404",
         u"GET"_s,
         path(u"/chats/discover/theirs"_s),
         {Step::status(404)},
         card,
         WorldErrorKind::notFound,
         QString()},
        {"card 418",
         u"GET"_s,
         path(u"/chats/discover/theirs"_s),
         {Step::status(418)},
         card,
         WorldErrorKind::generic,
         u"Failed to load chat (418)"_s},
        {"join 400 default",
         u"POST"_s,
         joinPath,
         {Step::status(400, blank)},
         join,
         WorldErrorKind::generic,
         u"You cannot request to join this chat."_s},
        {"join 403 said",
         u"POST"_s,
         joinPath,
         {Step::status(403, said)},
         join,
         WorldErrorKind::generic,
         u"The owner says no."_s},
        {"join 404",
         u"POST"_s,
         joinPath,
         {Step::status(404, said)},
         join,
         WorldErrorKind::notFound,
         u"Chat not found."_s},
        {"join 409 member",
         u"POST"_s,
         joinPath,
         {Step::status(409, {{"error"_L1, u"Already a MEMBER here"_s}})},
         join,
         WorldErrorKind::alreadyMember,
         u"Already a MEMBER here"_s},
        {"join 409 full",
         u"POST"_s,
         joinPath,
         {Step::status(409, {{"error"_L1, u"Chat is Full"_s}})},
         join,
         WorldErrorKind::chatFull,
         u"Chat is Full"_s},
        {"join 409 empty",
         u"POST"_s,
         joinPath,
         {Step::respond(Reply::text("", 409))},
         join,
         WorldErrorKind::alreadyRequested,
         u"You already requested to join this chat."_s},
        {"join 402",
         u"POST"_s,
         joinPath,
         {Step::status(402)},
         join,
         WorldErrorKind::generic,
         u"Failed to request to join (402)"_s},
        {"join 429",
         u"POST"_s,
         joinPath,
         {Step::status(429)},
         join,
         WorldErrorKind::rateLimited,
         u"You are requesting too fast \u2014 please slow down."_s},
        {"cancel 201",
         u"DELETE"_s,
         joinPath,
         {Step::status(201)},
         cancel,
         WorldErrorKind::generic,
         u"Failed to cancel request (201)"_s},
        {"cancel 404",
         u"DELETE"_s,
         joinPath,
         {Step::status(404)},
         cancel,
         WorldErrorKind::notFound,
         u"Request not found."_s},
        {"own requests 500",
         u"GET"_s,
         path(u"/join-requests"_s),
         {Step::status(500)},
         mine,
         WorldErrorKind::generic,
         u"Failed to load join requests (500)"_s},
        {"boost 401",
         u"POST"_s,
         boostPath,
         {Step::status(401), Step::status(401)},
         boost,
         WorldErrorKind::generic,
         u"Failed to boost chat (401)"_s},
        {"boost 402 blank",
         u"POST"_s,
         boostPath,
         {Step::status(402, blank)},
         boost,
         WorldErrorKind::insufficientCredits,
         u"Not enough credits to boost this chat."_s},
        {"boost 400",
         u"POST"_s,
         boostPath,
         {Step::status(400, {{"detail"_L1, 1}})},
         boost,
         WorldErrorKind::generic,
         u"Publish this chat to World before boosting it."_s},
        {"boost 409 said",
         u"POST"_s,
         boostPath,
         {Step::status(409, said)},
         boost,
         WorldErrorKind::conflict,
         u"The owner says no."_s},
        {"score 404",
         u"GET"_s,
         path(u"/chats/mine/discovery-score"_s),
         {Step::status(404)},
         score,
         WorldErrorKind::notFound,
         u"Boosting is not available yet."_s},
        {"schedule 402",
         u"PUT"_s,
         path(u"/chats/mine/session"_s),
         {Step::status(402, said)},
         schedule,
         WorldErrorKind::insufficientCredits,
         QString()},
        {"schedule 409",
         u"PUT"_s,
         path(u"/chats/mine/session"_s),
         {Step::status(409)},
         schedule,
         WorldErrorKind::conflict,
         QString()},
        {"rsvp 404",
         u"PUT"_s,
         path(u"/chats/theirs/session/rsvp"_s),
         {Step::status(404)},
         rsvp,
         WorldErrorKind::notFound,
         QString()},
    };
    for (const Case& c : cases) {
        stub_.script(c.method, c.path, c.steps);
        const Failure failure = failureOf(c.call(*world_));
        // Fatal, because the next line reads the optional. The first call that succeeds or throws
        // something else therefore ends the whole table, with its case named.
        ASSERT_TRUE(failure.kind) << c.name << ": " << failure.message.toStdString();
        EXPECT_EQ(*failure.kind, c.kind) << c.name;
        EXPECT_EQ(failure.message, c.message) << c.name;
        // Steps that were not played must not answer the next case; several cases in a row share
        // the same method and path.
        stub_.clearScripts();
    }
}

TEST_F(WorldServiceTest, ARefusedConnectionIsOffline) {
    // Nothing is expected to listen on port 1 of the local host, so the connection is refused and
    // no status ever arrives.
    WorldService nowhere(*http_, u"http://127.0.0.1:1"_s);
    const Failure feed = failureOf(nowhere.discoverChats({}));
    EXPECT_EQ(feed.kind, WorldErrorKind::offline);
    // The operation's own text without a number in brackets, as there was no status to put there.
    EXPECT_EQ(feed.message, u"Failed to load discovery feed"_s);
    EXPECT_EQ(failureOf(nowhere.boostChat(u"c"_s)).kind, WorldErrorKind::offline);
}

TEST_F(WorldServiceTest, JoinRequestsBodiesAndAnswers) {
    testing::await(world_->requestToJoin(u"theirs"_s, u"  hello there  "_s));
    EXPECT_EQ(last().jsonObject(), (QJsonObject{{"message"_L1, u"hello there"_s}}));
    // Withdrawn first, because a second request for the same chat would be answered with a 409
    // while this one is pending.
    testing::await(world_->cancelJoinRequest(u"theirs"_s));
    testing::await(world_->requestToJoin(u"theirs"_s, u"   "_s));
    // A message of spaces sends no body at all, not an object with an empty message.
    EXPECT_TRUE(last().body.isEmpty());
    // Already pending: the stand-in's own text.
    const Failure again = failureOf(world_->requestToJoin(u"theirs"_s));
    EXPECT_EQ(again.kind, WorldErrorKind::alreadyRequested);
    const QList<QJsonObject> rows = testing::await(world_->getMyJoinRequests());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value("status"_L1).toString(), u"pending"_s);
    // Ids from outside stay one path segment.
    EXPECT_EQ(failureOf(world_->cancelJoinRequest(u"a/../b"_s)).kind, WorldErrorKind::notFound);
    // Each slash becomes %2F while the dots stay as they are. Left bare,
    // /chats/a/../b/join-requests could be resolved to /chats/b/join-requests, which is another
    // chat.
    EXPECT_TRUE(last().path.endsWith(u"/chats/a%2F..%2Fb/join-requests"_s)) << last().path.toStdString();
}

TEST_F(WorldServiceTest, BoostsSessionsAndScores) {
    const DiscoveryScore score = testing::await(world_->getDiscoveryScore(u"mine"_s));
    EXPECT_EQ(score.boostCostCredits, 10);
    const BoostResult boosted = testing::await(world_->boostChat(u"mine"_s));
    EXPECT_EQ(boosted.creditsSpent, 10);
    EXPECT_GT(boosted.expiresAt, QDateTime::currentDateTime());

    // The shift leaves a part of a second in nearly every run: a clock at 500 ms ends up at 499 ms
    // of a later second. Only such a start shows whether the milliseconds are dropped.
    const QDateTime start = QDateTime::currentDateTime().addSecs(3600).addMSecs(999 - 0);
    const ScheduledSession session = testing::await(world_->scheduleSession(u"mine"_s, start));
    // Integer division cuts the fraction off and does not round, so 1700000000999 ms is expected
    // as 1700000000.
    EXPECT_EQ(last().jsonObject()->value("starts_at"_L1).toInteger(), start.toMSecsSinceEpoch() / 1000);
    EXPECT_EQ(session.sessionAt.toSecsSinceEpoch(), start.toMSecsSinceEpoch() / 1000);
    const QList<MySession> mine = testing::await(world_->mySessions());
    ASSERT_EQ(mine.size(), 1);
    EXPECT_EQ(mine[0].chatId, u"mine"_s);
    testing::await(world_->cancelSession(u"mine"_s));
    testing::await(world_->cancelSession(u"mine"_s));  // 404: gone already, still done

    stub_.script(u"GET"_s, path(u"/chats/sessions/mine"_s), {Step::status(500)});
    // The failure carries no text of its own; the test sees the empty message and not a default
    // sentence.
    EXPECT_EQ(failureOf(world_->mySessions()).message, QString());
    stub_.script(u"GET"_s, path(u"/chats/sessions/mine"_s),
                 {Step::status(200, {{"sessions"_L1, QJsonArray{7, QJsonObject{{"chat_id"_L1, u"x"_s}}}}})});
    // The 7 in the list is not an object and is passed over, while the entry beside it is kept,
    // although it has nothing but a chat id.
    EXPECT_EQ(testing::await(world_->mySessions()).size(), 1);
}

// Sets the flag once ensureLoaded has returned, which lets a test see that moment without awaiting
// the task. The cubit and the flag are reached through pointers and must outlive it.
QCoro::Task<void> loadAndMark(JoinRequestsCubit* cubit, bool* done) {
    co_await cubit->ensureLoaded();
    *done = true;
}

// Adds to the World fixture what the cubit's tests need: a scripted list of join requests and a
// count of how often it was fetched.
class JoinRequestsCubitTest : public WorldServiceTest {
protected:
    // Earlier scripts are dropped first, so that every later load gets these rows and none that
    // were scripted before.
    void answer(const QJsonArray& rows) {
        stub_.clearScripts();
        stub_.scriptAlways(u"GET"_s, path(u"/join-requests"_s),
                           Step::status(200, {{"invitations"_L1, rows}}));
    }
    // Only the two fields the cubit reads.
    static QJsonObject row(const QString& chat, const QString& status) {
        return {{"chat_id"_L1, chat}, {"status"_L1, status}};
    }
    size_t loads() { return stub_.log().requests(u"GET"_s, path(u"/join-requests"_s)).size(); }
};

TEST_F(JoinRequestsCubitTest, KeepsThePendingIdsInOrder) {
    JoinRequestsCubit cubit(*world_);
    int published = 0;
    cubit.listen([&](const JoinRequestsState&) { ++published; });
    answer({row(u"b"_s, u"pending"_s), row(u"x"_s, u"approved"_s), row(u"a"_s, u"pending"_s),
            row(u"y"_s, u"declined"_s)});
    testing::await(cubit.refresh());
    // The order is that of the answer, "b" before "a", with the approved and declined rows left
    // out.
    EXPECT_EQ(cubit.state().requestedChatIds, (QStringList{u"b"_s, u"a"_s}));
    EXPECT_TRUE(cubit.loaded());

    // A pending entry without a chat id leaves the set as it was.
    answer({row(u"c"_s, u"pending"_s), QJsonObject{{"status"_L1, u"pending"_s}}});
    testing::await(cubit.refresh());
    EXPECT_EQ(cubit.state().requestedChatIds, (QStringList{u"b"_s, u"a"_s}));

    published = 0;
    cubit.markRequested(u"c"_s);
    cubit.markRequested(u"c"_s);
    cubit.markCancelled(u"zzz"_s);
    // One change out of three calls: the second request for "c" and the withdrawal of an unknown
    // id leave the set alone and publish nothing.
    EXPECT_EQ(published, 1);
    EXPECT_EQ(cubit.state().requestedChatIds, (QStringList{u"b"_s, u"a"_s, u"c"_s}));
    cubit.markCancelled(u"b"_s);
    EXPECT_EQ(cubit.state().requestedChatIds, (QStringList{u"a"_s, u"c"_s}));
}

TEST_F(JoinRequestsCubitTest, EnsureLoadedOnlyOnceUntilReset) {
    JoinRequestsCubit cubit(*world_);
    stub_.scriptAlways(u"GET"_s, path(u"/join-requests"_s), Step::status(500));
    testing::await(cubit.ensureLoaded());
    testing::await(cubit.ensureLoaded());
    EXPECT_EQ(loads(), 1u);  // a failed first load still counts
    EXPECT_TRUE(cubit.state().requestedChatIds.isEmpty());
    // Only this makes ensureLoaded ask again; the second call above sent nothing although the
    // first had failed.
    cubit.reset();
    EXPECT_FALSE(cubit.loaded());
    answer({row(u"a"_s, u"pending"_s)});
    testing::await(cubit.ensureLoaded());
    EXPECT_EQ(loads(), 2u);
    EXPECT_EQ(cubit.state().requestedChatIds, QStringList{u"a"_s});

    cubit.reset();
    // An empty list is still a list: it marks the cubit as loaded, so the ensureLoaded that
    // follows sends no request and the count stays at 2.
    cubit.syncPending({});
    EXPECT_TRUE(cubit.loaded());
    testing::await(cubit.ensureLoaded());
    EXPECT_EQ(loads(), 2u);
}

TEST_F(JoinRequestsCubitTest, ASecondEnsureReturnsBeforeTheFirstLoadEnds) {
    JoinRequestsCubit cubit(*world_);
    stub_.script(u"GET"_s, path(u"/join-requests"_s), {Step::hang()});
    // A QCoro task starts running when it is called, so the first load is already on its way when
    // the second caller arrives.
    QCoro::Task<void> first = cubit.ensureLoaded();
    bool secondDone = false;
    QCoro::Task<void> second = loadAndMark(&cubit, &secondDone);
    ASSERT_TRUE(testing::spinUntil([&] { return stub_.heldCount() == 1; }));
    EXPECT_TRUE(testing::spinUntil([&] { return secondDone; }));
    stub_.release();
    // The first task still works on the cubit and must end before the cubit leaves this scope.
    testing::await(std::move(first));
    EXPECT_EQ(loads(), 1u);
}

TEST_F(JoinRequestsCubitTest, AnAnswerOlderThanALocalChangeIsAskedAgain) {
    JoinRequestsCubit cubit(*world_);
    cubit.markRequested(u"a"_s);
    // The first answer was read while "a" still waited; it arrives after "a" was withdrawn here.
    stub_.script(u"GET"_s, path(u"/join-requests"_s),
                 {Step::status(200, {{"invitations"_L1, QJsonArray{row(u"a"_s, u"pending"_s)}}}).heldBy(u"old"_s)});
    // Answers the load after the held one. By then the withdrawal has taken effect, and the list
    // names "b" instead.
    stub_.scriptAlways(u"GET"_s, path(u"/join-requests"_s),
                       Step::status(200, {{"invitations"_L1, QJsonArray{row(u"b"_s, u"pending"_s)}}}));
    QCoro::Task<void> loading = cubit.refresh();
    // The withdrawal has to fall between the sending of the request and its answer. Made earlier,
    // it would be older than the load and nothing would be asked again.
    ASSERT_TRUE(testing::spinUntil([&] { return stub_.heldCount(u"old"_s) == 1; }));
    cubit.markCancelled(u"a"_s);
    stub_.release(u"old"_s);
    testing::await(std::move(loading));
    // Two loads: the held answer belongs to a revision that markCancelled has passed, so it is
    // discarded, and the second one is taken.
    EXPECT_EQ(loads(), 2u);
    EXPECT_EQ(cubit.state().requestedChatIds, QStringList{u"b"_s});

    // A list loaded elsewhere is taken only when nothing changed here since its load began.
    const quint64 since = cubit.revision();
    cubit.markRequested(u"c"_s);
    EXPECT_FALSE(cubit.syncPending({u"a"_s}, since));
    EXPECT_EQ(cubit.state().requestedChatIds, (QStringList{u"b"_s, u"c"_s}));
    // With the current revision the list is accepted and replaces the whole set, so "b" and "c"
    // are gone.
    EXPECT_TRUE(cubit.syncPending({u"a"_s}, cubit.revision()));
    EXPECT_EQ(cubit.state().requestedChatIds, QStringList{u"a"_s});
}

}  // namespace
}  // namespace zt

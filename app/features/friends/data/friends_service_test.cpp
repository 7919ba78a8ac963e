// The friends client against the stand-in: the outcome of every status each route can answer, the
// filling in of blank and id-shaped names (one lookup per person, a failing lookup keeping the name),
// strict reading of the lists, and the blocked set, which changes only after a 200.

#include "features/friends/data/friends_service.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "features/chat/domain/json_values.h"
#include "features/friends/testing/friends_stand_in.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using fake::Reply;
using fake::Step;

// Has the shape of a user id, so as a username it makes the client ask the resolver.
const QString kUuid = u"3f2b8c1e-9a7d-4e2f-b1c3-5d6e7f8a9b0c"_s;

class FriendsServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stand.start());
        friends = std::make_unique<FriendsService>(
            [this](QString id) -> QCoro::Task<std::optional<QString>> {
                // Recorded before the failure check, so failed lookups count as asked too.
                asked.append(id);
                if (failLookups) {
                    // Thrown inside a coroutine, so the exception is stored in the task and comes
                    // out where resolveNames awaits it, within its try.
                    throw std::runtime_error("profile unavailable");
                }
                co_return names.contains(id) ? std::optional<QString>(names.value(id)) : std::nullopt;
            },
            *stand.http, stand.base(fake::base::friends), stand.base(fake::base::profile));
    }

    QString friendsPath(const QString& rest) const { return fake::base::friends + rest; }

    // The failure text of a call, or "ok".
    template <typename T>
    QString outcome(QCoro::Task<T>&& task) {
        // Exceptions of other types, such as JsonTypeError, pass through and fail the test, so a
        // strict-reading error cannot be mistaken for a refusal text.
        try {
            testing::await(std::move(task));
            return u"ok"_s;
        } catch (const FriendRequestGone&) {
            return u"gone"_s;
        } catch (const UserNotFoundException&) {
            return u"not found"_s;
        } catch (const FriendsException& e) {
            return e.message();
        }
    }

    testing::FriendsStandIn stand;
    std::unique_ptr<FriendsService> friends;
    QStringList asked;
    QHash<QString, QString> names;
    bool failLookups = false;
};

// Each row scripts one answer for a route, makes the call and compares its outcome. The rows pin
// the less obvious choices: a 200 does not count as sent, a 403 ignores the body's message, and a
// 409 on reject is an ordinary failure while a 404 means gone.
TEST_F(FriendsServiceTest, EachStatusOfEachRouteHasItsOutcome) {
    stand.person(u"u1"_s, u"ann"_s);
    struct Case {
        const char* method;
        QString path;
        Step step;
        std::function<QCoro::Task<void>()> call;
        QString expected;
    };
    // The calls are wrapped in lambdas because a task starts as soon as it is made; here the
    // request must wait until its row has been scripted.
    auto send = [this] { return friends->sendFriendRequest(u"u1"_s); };
    auto accept = [this] { return friends->acceptRequest(u"u1"_s); };
    auto reject = [this] { return friends->rejectRequest(u"u1"_s); };
    // Drops the lookup result so that this call fits the same signature as the others.
    auto lookup = [this]() -> QCoro::Task<void> { co_await friends->lookupUser(u"ann"_s); };
    const QString requests = friendsPath(u"/friends/requests"_s);
    const QString lookups = fake::base::profile + u"/profile/lookup"_s;
    const std::vector<Case> cases = {
        {"POST", requests, Step::pass(), send, u"ok"_s},
        {"POST", requests, Step::respond(Reply::json(QJsonObject{}, 200)), send, u"Failed to send request"_s},
        {"POST", requests, Step::status(409, {{"message", "Already asked"}}), send, u"Already asked"_s},
        {"POST", requests, Step::status(409), send, u"Request already exists"_s},
        {"POST", requests, Step::status(403, {{"message", "no"}}), send,
         u"Cannot send request to this user"_s},
        {"POST", requests, Step::status(500, {{"message", "Down"}}), send, u"Down"_s},
        {"PUT", requests + u"/<id>/accept"_s, Step::status(404), accept, u"gone"_s},
        {"PUT", requests + u"/<id>/accept"_s, Step::status(500), accept, u"Failed to accept request"_s},
        {"PUT", requests + u"/<id>/reject"_s, Step::status(404), reject, u"gone"_s},
        {"PUT", requests + u"/<id>/reject"_s, Step::status(409), reject, u"Failed to reject request"_s},
        {"POST", lookups, Step::status(404), lookup, u"not found"_s},
        {"POST", lookups, Step::status(400), lookup, u"Invalid request"_s},
        {"POST", lookups, Step::status(400, {{"message", "Too short"}}), lookup, u"Too short"_s},
        {"POST", lookups, Step::status(500), lookup, u"Failed to look up user"_s},
        {"POST", lookups, Step::pass(), lookup, u"ok"_s},
    };
    for (const Case& c : cases) {
        // Empties the stored requests so that one row's request cannot influence the next.
        stand.service.state<fake::FriendsState>().requests = QJsonArray();
        stand.service.script(QString::fromLatin1(c.method), c.path, {c.step});
        EXPECT_EQ(outcome(c.call()), c.expected) << c.method << " " << c.path.toStdString();
    }
}

// Covers the three kinds of name: blank, id-shaped and usable. Only the first two may reach the
// resolver.
TEST_F(FriendsServiceTest, BlankAndIdShapedNamesAreAskedForOncePerPerson) {
    stand.person(u"u1"_s, u"  "_s);
    stand.person(kUuid, kUuid);
    stand.person(u"u3"_s, u"cleo"_s);
    stand.befriend(u"me"_s, u"u1"_s);
    // Time 0 is a valid instant, and the check on `since` below shows it is read as such and not
    // refused.
    stand.befriend(u"me"_s, kUuid, 0);
    stand.befriend(u"me"_s, u"u3"_s);
    // The spaces around "Ann" are expected to be gone from the result, since answers are sanitized
    // before use.
    names = {{u"u1"_s, u" Ann "_s}, {kUuid, u"Bo"_s}};

    const QList<Friend> list = testing::await(friends->getFriends());
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].username, u"Ann"_s);
    EXPECT_EQ(list[1].username, u"Bo"_s);
    EXPECT_EQ(list[1].since, 0);
    EXPECT_EQ(list[2].username, u"cleo"_s);
    // The client asks in the order of a hash set, which is not fixed, so the ids are sorted before
    // comparing; the UUID comes first because "3" sorts before "u".
    asked.sort();
    EXPECT_EQ(asked, (QStringList{kUuid, u"u1"_s}));

    // One person both sent and received: asked for once, named in both lists.
    asked.clear();
    stand.request(kUuid, u"me"_s);
    stand.request(u"me"_s, kUuid);
    const FriendRequestsResult requests = testing::await(friends->getRequests());
    EXPECT_EQ(asked, QStringList{kUuid});
    EXPECT_EQ(requests.received.value(0).username, u"Bo"_s);
    EXPECT_EQ(requests.sent.value(0).username, u"Bo"_s);
    EXPECT_EQ(requests.received.value(0).direction, u"incoming"_s);

    // A failing or empty lookup keeps the name as it came.
    asked.clear();
    // Index 1 is the friend whose name is their own id; the list must still load, with that id as
    // the name.
    failLookups = true;
    EXPECT_EQ(testing::await(friends->getFriends()).value(1).username, kUuid);
    failLookups = false;
    names.clear();
    // Two spaces, not an empty text: the original name comes back untrimmed when nothing better is
    // found.
    EXPECT_EQ(testing::await(friends->getFriends()).value(0).username, u"  "_s);
}

TEST_F(FriendsServiceTest, ListsAreReadStrictly) {
    // The row is complete except for "blocked_at", which is enough to refuse the list.
    stand.service.script(
        u"GET"_s, friendsPath(u"/friends/blocked"_s),
        {Step::respond(Reply::json(
            QJsonObject{{"blocked", QJsonArray{QJsonObject{{"user_id", "u1"}, {"username", "ann"}}}}}))});
    EXPECT_THROW(testing::await(friends->getBlocked()), JsonTypeError);
    // Here the key is present but "user_id" is a number; it must not be converted to text.
    stand.service.script(
        u"GET"_s, friendsPath(u"/friends"_s),
        {Step::respond(Reply::json(QJsonObject{
            {"friends", QJsonArray{QJsonObject{{"user_id", 7}, {"username", "x"}, {"since", 1}}}}}))});
    EXPECT_THROW(testing::await(friends->getFriends()), JsonTypeError);
    // A refused status is reported as a FriendsException, unlike the unreadable 200 answers above.
    stand.service.script(u"GET"_s, friendsPath(u"/friends"_s), {Step::status(500)});
    EXPECT_EQ(outcome(friends->getFriends()), u"Failed to load friends"_s);
}

TEST_F(FriendsServiceTest, TheBlockedSetChangesOnlyAfterA200) {
    stand.person(u"u1"_s, u"ann"_s);
    QSignalSpy changes(friends.get(), &FriendsService::blockChanged);
    stand.service.script(u"POST"_s, friendsPath(u"/friends/<id>/block"_s), {Step::status(500)});
    EXPECT_EQ(outcome(friends->blockUser(u"u1"_s)), u"Failed to block user"_s);
    EXPECT_TRUE(friends->blockedIds().isEmpty());
    EXPECT_EQ(changes.count(), 0);

    testing::await(friends->blockUser(u"u1"_s));
    EXPECT_EQ(friends->blockedIds(), QSet<QString>{u"u1"_s});
    EXPECT_EQ(changes.count(), 1);
    // A successful block does not count as having loaded the list.
    EXPECT_FALSE(friends->blockedLoaded());

    // Unblocking has no special case for 404: it is a failure like others and the id stays in the
    // set.
    stand.service.script(u"DELETE"_s, friendsPath(u"/friends/blocked/<id>"_s), {Step::status(404)});
    EXPECT_EQ(outcome(friends->unblockUser(u"u1"_s)), u"Failed to unblock user"_s);
    EXPECT_EQ(friends->blockedIds(), QSet<QString>{u"u1"_s});
    testing::await(friends->unblockUser(u"u1"_s));
    EXPECT_TRUE(friends->blockedIds().isEmpty());
    EXPECT_EQ(changes.count(), 2);
}

// Separates "loaded and empty" from "not loaded": both give an empty set, but only the second
// leads to another request.
TEST_F(FriendsServiceTest, ABlockedSetThatFailedToLoadIsAskedForAgain) {
    stand.person(u"u1"_s, u"ann"_s);
    stand.service.state<fake::FriendsState>().blocks.append(
        QJsonObject{{"by", "me"}, {"user", "u1"}, {"at", 1'700'000'000}});
    stand.service.script(u"GET"_s, friendsPath(u"/friends/blocked"_s), {Step::status(500)});
    // The 500 is swallowed and gives an empty set instead of an exception.
    EXPECT_TRUE(testing::await(friends->getBlockedUserIds()).isEmpty());
    EXPECT_FALSE(friends->blockedLoaded());
    EXPECT_EQ(testing::await(friends->getBlockedUserIds()), QSet<QString>{u"u1"_s});

    QSignalSpy changes(friends.get(), &FriendsService::blockChanged);
    friends->reset();
    EXPECT_EQ(changes.count(), 1);
    EXPECT_FALSE(friends->blockedLoaded());
    // Counting from here shows that reset makes the next read go to the service, with exactly one
    // request.
    const qsizetype before = stand.service.log().requests().size();
    EXPECT_EQ(testing::await(friends->getBlockedUserIds()), QSet<QString>{u"u1"_s});
    EXPECT_EQ(stand.service.log().requests().size(), before + 1);
}

// An unencoded slash would split the id in two and address a different route.
TEST_F(FriendsServiceTest, IdsInPathsStayOneSegment) {
    stand.request(u"a/b"_s, u"me"_s);
    testing::await(friends->acceptRequest(u"a/b"_s));
    EXPECT_EQ(stand.service.log().requests().back().path,
              fake::base::friends + u"/friends/requests/a%2Fb/accept"_s);
}

}  // namespace
}  // namespace zt

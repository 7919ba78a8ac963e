// The friends state holder against the stand-in: accepting a request that is gone, declining without
// a reload, loads that fail offline or outright, the error text that the next copy clears, and the
// reloads from friend events (socket types, notifications, block changes).

#include "features/friends/presentation/friends_bloc.h"

#include <gtest/gtest.h>

#include "core/notifications/notification_services.h"
#include "features/friends/data/friends_service.h"
#include "features/friends/testing/friends_stand_in.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using fake::Step;

class FriendsBlocTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stand.start());
        for (const QString& id : {u"ann"_s, u"bo"_s, u"cy"_s}) {
            stand.person(id, id);
        }
        stand.befriend(u"me"_s, u"ann"_s);
        stand.request(u"bo"_s, u"me"_s);
        stand.request(u"cy"_s, u"me"_s);
        friends = std::make_unique<FriendsService>(FriendsService::UsernameLookup{}, *stand.http,
                                                   stand.base(fake::base::friends),
                                                   stand.base(fake::base::profile));
        push = std::make_unique<PushNotificationService>(*stand.http);
        bloc = std::make_unique<FriendsBloc>(*friends, push.get(), nullptr);
        // Keeps the emitted states too, since an error text that the next copy clears would not
        // show in the final state.
        bloc->listen([this](const FriendsState& s) { states.push_back(s); });
    }

    // The condition never holds, so this runs for the whole 150 ms and gives an unwanted reload
    // time to show up in `loads`.
    void settle() {
        testing::spinUntil([] { return false; }, 150);
    }
    // One full reload asks for the friends list once, so a difference of 1 between two readings
    // means one reload.
    int loads() { return stand.service.log().count(u"GET"_s, fake::base::friends + u"/friends"_s); }
    QStringList received() const {
        QStringList ids;
        for (const FriendRequest& r : bloc->state().pendingReceived) {
            ids.append(r.userId);
        }
        return ids;
    }

    testing::FriendsStandIn stand;
    std::unique_ptr<FriendsService> friends;
    std::unique_ptr<PushNotificationService> push;
    std::unique_ptr<FriendsBloc> bloc;
    std::vector<FriendsState> states;
};

TEST_F(FriendsBlocTest, LoadAllFillsEveryListAndAFailureKeepsThem) {
    bloc->add(LoadAll{});
    // `add` runs the handler up to its first wait, so `loading` is visible without spinning the
    // event loop.
    EXPECT_EQ(bloc->state().status, FriendsStatus::loading);
    ASSERT_TRUE(testing::spinUntil([&] { return bloc->state().status == FriendsStatus::loaded; }));
    EXPECT_EQ(bloc->state().friends.size(), 1);
    EXPECT_EQ(received(), (QStringList{u"bo"_s, u"cy"_s}));
    EXPECT_EQ(bloc->state().pendingCount(), 2);

    // Only the blocked list fails here, yet the whole load ends in `error`, and the friend from
    // the first load stays in the list.
    stand.service.script(u"GET"_s, fake::base::friends + u"/friends/blocked"_s, {Step::status(500)});
    bloc->add(LoadAll{});
    ASSERT_TRUE(testing::spinUntil([&] { return bloc->state().status == FriendsStatus::error; }));
    EXPECT_EQ(bloc->state().errorMessage, u"Failed to load friends"_s);
    EXPECT_FALSE(bloc->state().isOffline);
    EXPECT_EQ(bloc->state().friends.size(), 1);
    EXPECT_EQ(toString(bloc->state().status), u"FriendsStatus.error"_s);

    // The next copy that does not name the error text clears it.
    bloc->add(LoadAll{});
    EXPECT_EQ(bloc->state().errorMessage, std::nullopt);
}

TEST_F(FriendsBlocTest, AcceptingAGoneRequestDropsItAndReloadsWithoutAnError) {
    bloc->add(LoadAll{});
    ASSERT_TRUE(testing::spinUntil([&] { return bloc->state().status == FriendsStatus::loaded; }));
    // Bo's request vanishes on the service only; the holder still lists it. This empties all
    // requests, so cy's is put back for the reload to find.
    stand.service.state<fake::FriendsState>().requests = QJsonArray();
    stand.request(u"cy"_s, u"me"_s);
    const int before = loads();
    bloc->add(AcceptFriendRequest{u"bo"_s});
    // The status is `loaded` before the accept too, so it proves nothing alone; the extra list
    // request shows that the reload has begun.
    ASSERT_TRUE(testing::spinUntil(
        [&] { return loads() == before + 1 && bloc->state().status == FriendsStatus::loaded; }));
    settle();
    EXPECT_EQ(received(), QStringList{u"cy"_s});
    for (const FriendsState& s : states) {
        EXPECT_EQ(s.errorMessage, std::nullopt);
    }
}

TEST_F(FriendsBlocTest, DecliningRemovesLocallyAndAcceptingReloadsEverything) {
    bloc->add(LoadAll{});
    ASSERT_TRUE(testing::spinUntil([&] { return bloc->state().status == FriendsStatus::loaded; }));
    const int before = loads();
    bloc->add(RejectFriendRequest{u"bo"_s});
    ASSERT_TRUE(testing::spinUntil([&] { return received() == QStringList{u"cy"_s}; }));
    // The row is already gone; the wait checks that no reload follows, so it was filtered out
    // locally.
    settle();
    EXPECT_EQ(loads(), before);

    bloc->add(AcceptFriendRequest{u"cy"_s});
    // Ann plus the accepted cy make 2 friends, and with bo declined earlier no request is left.
    ASSERT_TRUE(
        testing::spinUntil([&] { return bloc->state().friends.size() == 2 && received().isEmpty(); }));
    EXPECT_EQ(loads(), before + 1);

    stand.service.script(u"DELETE"_s, fake::base::friends + u"/friends/<id>"_s, {Step::status(500)});
    bloc->add(RemoveFriend{u"ann"_s});
    ASSERT_TRUE(testing::spinUntil([&] { return bloc->state().errorMessage.has_value(); }));
    EXPECT_EQ(bloc->state().errorMessage, u"Failed to remove friend"_s);
    EXPECT_EQ(bloc->state().friends.size(), 2);
}

TEST_F(FriendsBlocTest, AnOfflineLoadKeepsTheListAndTheStatus) {
    bloc->add(LoadAll{});
    ASSERT_TRUE(testing::spinUntil([&] { return bloc->state().status == FriendsStatus::loaded; }));
    // The transport sends a GET once more on a dropped connection: both are dropped.
    stand.service.script(u"GET"_s, fake::base::friends + u"/friends"_s, {Step::drop(), Step::drop()});
    // A load of the friends list alone that fails offline leaves the status as it was; the full
    // load further down ends in `error` as well.
    bloc->add(LoadFriends{});
    ASSERT_TRUE(testing::spinUntil([&] { return bloc->state().isOffline; }));
    EXPECT_EQ(bloc->state().status, FriendsStatus::loaded);
    EXPECT_EQ(bloc->state().friends.size(), 1);
    // Both scripted drops are used up, so this load gets an ordinary answer and clears the flag.
    bloc->add(LoadFriends{});
    ASSERT_TRUE(testing::spinUntil([&] { return !bloc->state().isOffline; }));

    // A full load that cannot reach the service at all is offline too.
    FriendsService unreachable(FriendsService::UsernameLookup{}, *stand.http, u"http://127.0.0.1:9"_s,
                               u"http://127.0.0.1:9"_s);
    // Declared after the service it refers to, so it is destroyed first.
    FriendsBloc offline(unreachable, nullptr, nullptr);
    offline.add(LoadAll{});
    ASSERT_TRUE(testing::spinUntil([&] { return offline.state().status == FriendsStatus::error; }));
    EXPECT_TRUE(offline.state().isOffline);
}

TEST_F(FriendsBlocTest, FriendEventsReloadByTypeNotificationAndBlockChange) {
    struct Case {
        const char* type;
        bool reloads;
    };
    // `friend_poked` starts like the known types but must not reload: a shared prefix is not
    // enough.
    const Case cases[] = {{"friend_request_received", true},
                          {"friend_request_accepted", true},
                          {"friend_request_rejected", true},
                          {"friend_request_cancelled", true},
                          {"friend_removed", true},
                          {"unknown", false},
                          {"friend_poked", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(FriendsBloc::reloadsOn(QString::fromLatin1(c.type)), c.reloads) << c.type;
        const int before = loads();
        bloc->add(FriendWebSocketEvent{{{u"event_type"_s, QString::fromLatin1(c.type)}}});
        settle();
        EXPECT_EQ(loads(), before + (c.reloads ? 1 : 0)) << c.type;
    }
    int before = loads();
    push->notifyFriendEvent();
    settle();
    EXPECT_EQ(loads(), before + 1);
    before = loads();
    // `reset` is the block change of this test: the holder hears of it from the service and
    // reloads once.
    friends->reset();
    settle();
    EXPECT_EQ(loads(), before + 1);

    // After close nothing reloads.
    bloc->close();
    before = loads();
    push->notifyFriendEvent();
    settle();
    EXPECT_EQ(loads(), before);
}

}  // namespace
}  // namespace zt

// The World feed state over a scripted World service whose answers the test settles in any order: two
// loads answered in reverse, a refresh while a page is being appended, failed refreshes and first
// loads, a page saying there is more without a cursor, load-more without new listings, a load-more
// failure and the error fields clearing, and the local edits.

#include "features/world/presentation/world_feed_bloc.h"

#include <gtest/gtest.h>

#include <deque>

#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "libs/async/shared_result.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

class ScriptedWorld : public WorldService {
public:
    explicit ScriptedWorld(HttpService& http) : WorldService(http, QString()) {}

    QCoro::Task<DiscoverFeedPage> discoverChats(DiscoverQuery query) override {
        queries.push_back(query);
        auto answer = std::make_shared<async::Completer<DiscoverFeedPage>>();
        pending.push_back(answer);
        const async::SharedResult<DiscoverFeedPage> result = answer->result();
        // Held by the test alone: one it drops unanswered ends this wait rather than keeping the frame
        // and itself alive through each other.
        answer.reset();
        const DiscoverFeedPage page = co_await result;
        co_return page;
    }

    std::vector<DiscoverQuery> queries;
    std::vector<std::shared_ptr<async::Completer<DiscoverFeedPage>>> pending;
};

DiscoverChat listing(const QString& id, const QString& owner = u"o"_s) {
    DiscoverChat chat;
    chat.chatId = id;
    chat.title = id;
    chat.ownerUserId = owner;
    return chat;
}

DiscoverFeedPage page(const QStringList& ids, bool more = false,
                      std::optional<QString> cursor = std::nullopt) {
    DiscoverFeedPage p;
    for (const QString& id : ids) {
        p.items.append(listing(id));
    }
    p.hasMore = more;
    p.nextCursor = std::move(cursor);
    return p;
}

QStringList idsOf(const WorldFeedState& state) {
    QStringList ids;
    for (const DiscoverChat& chat : state.items) {
        ids.append(chat.chatId);
    }
    return ids;
}

class WorldFeedBlocTest : public ::testing::Test {
protected:
    void settle(size_t index, DiscoverFeedPage answer) {
        world_.pending.at(index)->complete(std::move(answer));
        QCoreApplication::processEvents();
    }
    void refuse(size_t index, std::exception_ptr failure) {
        world_.pending.at(index)->fail(std::move(failure));
        QCoreApplication::processEvents();
    }
    // Loaded with "a", "b" and a further page at "p2".
    void loadFirstPage() {
        bloc_.add(LoadFeed{});
        settle(world_.pending.size() - 1, page({u"a"_s, u"b"_s}, true, u"p2"_s));
        ASSERT_EQ(bloc_.state().status, WorldFeedStatus::loaded);
    }

    testing::FakeIdTokenSource tokens_;
    HttpService http_{tokens_};
    ScriptedWorld world_{http_};
    WorldFeedBloc bloc_{DiscoverSort::upcoming, world_};
};

TEST_F(WorldFeedBlocTest, OnlyTheNewestLoadWrites) {
    DiscoveryFilter first;
    first.genre = u"horror"_s;
    DiscoveryFilter second;
    second.query = u"inn"_s;
    second.onlyMine = true;
    bloc_.add(LoadFeed{first});
    bloc_.add(LoadFeed{second});
    ASSERT_EQ(world_.queries.size(), 2u);
    EXPECT_EQ(world_.queries[1].sort, DiscoverSort::upcoming);
    EXPECT_EQ(world_.queries[1].query, u"inn"_s);
    EXPECT_TRUE(world_.queries[1].onlyMine);
    EXPECT_FALSE(world_.queries[1].cursor);
    settle(1, page({u"new"_s}));
    settle(0, page({u"old"_s}));
    EXPECT_EQ(idsOf(bloc_.state()), QStringList{u"new"_s});
    EXPECT_EQ(bloc_.state().filter, second);
    // The older one failing late changes nothing either.
    bloc_.add(LoadFeed{first});
    bloc_.add(RefreshFeed{first});
    refuse(2, std::make_exception_ptr(WorldException(WorldErrorKind::generic, u"late"_s)));
    EXPECT_EQ(bloc_.state().status, WorldFeedStatus::loading);
    EXPECT_FALSE(bloc_.state().errorMessage);
}

TEST_F(WorldFeedBlocTest, ARefreshDropsTheRunningLoadMore) {
    loadFirstPage();
    bloc_.add(LoadMoreFeed{});
    EXPECT_EQ(bloc_.state().status, WorldFeedStatus::loadingMore);
    bloc_.add(LoadMoreFeed{});  // still appending: nothing asked
    ASSERT_EQ(world_.queries.size(), 2u);
    EXPECT_EQ(world_.queries[1].cursor, u"p2"_s);
    bloc_.add(RefreshFeed{});
    EXPECT_EQ(idsOf(bloc_.state()), (QStringList{u"a"_s, u"b"_s}));  // kept on screen meanwhile
    settle(1, page({u"c"_s}));
    EXPECT_EQ(bloc_.state().status, WorldFeedStatus::loading);
    settle(2, page({u"z"_s}));
    EXPECT_EQ(idsOf(bloc_.state()), QStringList{u"z"_s});
}

TEST_F(WorldFeedBlocTest, FailuresKeepOrLeaveTheItems) {
    bloc_.add(LoadFeed{});
    refuse(0, std::make_exception_ptr(WorldException(WorldErrorKind::rateLimited, u"slow down"_s)));
    EXPECT_EQ(bloc_.state().status, WorldFeedStatus::error);
    EXPECT_TRUE(bloc_.state().items.isEmpty());
    EXPECT_EQ(bloc_.state().errorKind, WorldErrorKind::rateLimited);
    EXPECT_EQ(bloc_.state().errorMessage, u"slow down"_s);

    loadFirstPage();
    bloc_.add(RefreshFeed{});
    refuse(2, std::make_exception_ptr(std::runtime_error("Connection refused")));
    EXPECT_EQ(bloc_.state().status, WorldFeedStatus::error);
    EXPECT_EQ(idsOf(bloc_.state()), (QStringList{u"a"_s, u"b"_s}));
    EXPECT_EQ(bloc_.state().errorKind, WorldErrorKind::generic);
    EXPECT_TRUE(bloc_.state().hasMore);
}

TEST_F(WorldFeedBlocTest, LoadMoreAppendsNewListingsOnly) {
    loadFirstPage();
    bloc_.add(LoadMoreFeed{});
    settle(1, page({u"b"_s, u"c"_s, u"c"_s}, true));  // more, but no cursor
    EXPECT_EQ(idsOf(bloc_.state()), (QStringList{u"a"_s, u"b"_s, u"c"_s, u"c"_s}));
    EXPECT_TRUE(bloc_.state().hasMore);
    EXPECT_FALSE(bloc_.state().nextCursor);
    bloc_.add(LoadMoreFeed{});
    EXPECT_EQ(world_.queries.size(), 2u);  // no cursor: nothing asked

    loadFirstPage();
    bloc_.add(LoadMoreFeed{});
    settle(3, page({u"a"_s}, false));
    EXPECT_EQ(idsOf(bloc_.state()), (QStringList{u"a"_s, u"b"_s}));
    EXPECT_EQ(bloc_.state().status, WorldFeedStatus::loaded);
    EXPECT_FALSE(bloc_.state().hasMore);
}

TEST_F(WorldFeedBlocTest, ALoadMoreFailureOnlyReports) {
    loadFirstPage();
    bloc_.add(LoadMoreFeed{});
    refuse(1, std::make_exception_ptr(WorldException(WorldErrorKind::offline, u"Failed"_s)));
    EXPECT_EQ(bloc_.state().status, WorldFeedStatus::loaded);
    EXPECT_EQ(bloc_.state().errorKind, WorldErrorKind::offline);
    EXPECT_EQ(idsOf(bloc_.state()), (QStringList{u"a"_s, u"b"_s}));
    // The next state without an error clears the fields, even an edit that matches nothing.
    bloc_.add(ReplaceInFeed{listing(u"gone"_s)});
    EXPECT_FALSE(bloc_.state().errorKind);
    EXPECT_FALSE(bloc_.state().errorMessage);
    EXPECT_EQ(idsOf(bloc_.state()), (QStringList{u"a"_s, u"b"_s}));
}

TEST_F(WorldFeedBlocTest, LocalEdits) {
    bloc_.add(LoadFeed{});
    DiscoverFeedPage three = page({u"a"_s, u"b"_s, u"c"_s});
    three.items[1].ownerUserId = u"blocked"_s;
    settle(0, three);
    DiscoverChat fresher = listing(u"a"_s);
    fresher.title = u"Fresher"_s;
    bloc_.add(ReplaceInFeed{fresher});
    EXPECT_EQ(bloc_.state().items[0].title, u"Fresher"_s);
    bloc_.add(RemoveOwnerFromFeed{u"blocked"_s});
    EXPECT_EQ(idsOf(bloc_.state()), (QStringList{u"a"_s, u"c"_s}));
    bloc_.add(RemoveFromFeed{u"a"_s});
    EXPECT_EQ(idsOf(bloc_.state()), QStringList{u"c"_s});
}

}  // namespace
}  // namespace zt

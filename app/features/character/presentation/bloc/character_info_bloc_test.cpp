// The by-id character cache against the stand-in: the preload and its first forced read, three calls
// that make one read, a refresh that waits for the load in flight, edited events (ignored for unknown
// ids, not queued twice), app returns, offline copies, own edits, missing characters, and nothing
// after close.

#include "features/character/presentation/bloc/character_info_bloc.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include "core/connection/app_returns.h"
#include "core/models/websocket_response.h"
#include "core/services/connectivity_service.h"
#include "core/services/testing/fake_reachability_source.h"
#include "core/services/websocket_service.h"
#include "features/character/data/models/character_model.h"
#include "features/character/testing/character_stand_in.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using fake::Step;

class CharacterInfoBlocTest : public ::testing::Test {
protected:
    void make() {
        // The lambda reads online_ at each call, so a test can change the flag before or after
        // make().
        info_ = std::make_unique<CharacterInfoBloc>(*world_.repository, &socket_, [this] { return online_; });
        info_->listen([this](const CharacterInfoState& s) { states_.append(s); });
    }
    // Emits the parsed response straight from the socket object, so no connection is needed. The
    // change type has to be "edited", as the bloc ignores other ones.
    void edited(const QStringList& ids) {
        Q_EMIT socket_.responses(
            WebSocketResponse::fromJson(QJsonObject{{"action"_L1, u"chatCharacterChanged"_s},
                                                    {"chat_id"_L1, u"chat1"_s},
                                                    {"change_type"_L1, u"edited"_s},
                                                    {"character_ids"_L1, QJsonArray::fromStringList(ids)},
                                                    {"changed_by"_L1, u"u2"_s},
                                                    {"changed_at"_L1, 1'700'000'000}}));
    }
    // Puts the same character in the service and in the persistent cache. A later seed() of the id
    // changes only the service, which makes the cached copy stale.
    void cache(const QString& id, const QString& name) {
        world_.seed(id, name);
        testing::await(world_.cache->cacheCharacter(id, world_.characters().byId[id]));
    }
    // The reads of an id so far, single and batched.
    int reads(const QString& id) {
        int n = world_.reads(id);
        for (const auto& r : world_.stub.log().requests(u"POST"_s, world_.path(u"/batch"_s))) {
            // A batch adds at most one read per id, however many ids it carries.
            n += r.jsonObject()->value("ids"_L1).toArray().contains(id) ? 1 : 0;
        }
        return n;
    }
    // The condition is never true, so the event loop spins for the whole limit. Used before checks
    // that something did not happen, to give a stray request or state time to show up.
    void idle() {
        testing::spinUntil([] { return false; }, 50);
    }

    // The order matters: socket_ is built from the members above it, and info_ comes after them so
    // that it is destroyed first.
    testing::CharacterStandIn world_;
    testing::FakeIdTokenSource socketTokens_;
    ConnectivityService connectivity_{std::make_unique<testing::FakeReachabilitySource>()};
    WebSocketService socket_{socketTokens_, connectivity_, nullptr, nullptr,
                             WebSocketService::Options{&world_.clock, nullptr, {}}};
    bool online_ = true;
    std::unique_ptr<CharacterInfoBloc> info_;
    QList<CharacterInfoState> states_;
};

TEST_F(CharacterInfoBlocTest, PreloadedCharactersAreShownAtOnceAndConfirmedOnce) {
    cache(u"a"_s, u"Anna"_s);
    // Only the service gets the new name, so the preload still yields "Anna" and the forced read
    // yields "Anna II".
    world_.seed(u"a"_s, u"Anna II"_s, 1800000000);
    make();
    EXPECT_EQ(info_->knownCount(), 1);
    EXPECT_EQ(info_->getCachedOrLoad(u"a"_s)->name, u"Anna"_s);
    // fetch() marks the id and emits without a wait in between, so once isFetched() is true the
    // state is already the new one.
    ASSERT_TRUE(testing::spinUntil([&] { return info_->isFetched(u"a"_s); }));
    EXPECT_EQ(info_->state().character->name, u"Anna II"_s);
    EXPECT_EQ(info_->getCachedOrLoad(u"a"_s)->name, u"Anna II"_s);
    idle();
    EXPECT_EQ(reads(u"a"_s), 1);
    EXPECT_FALSE(info_->getCachedOrLoad(QString()));
}

TEST_F(CharacterInfoBlocTest, ThreeCallsForAnUnknownIdMakeOneRead) {
    world_.seed(u"a"_s, u"Anna"_s);
    make();
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(info_->getCachedOrLoad(u"a"_s));
    }
    ASSERT_TRUE(testing::spinUntil([&] { return info_->state().status == CharacterInfoStatus::success; }));
    EXPECT_EQ(states_.first().status, CharacterInfoStatus::loading);
    // One loading and one success state: the repeated calls are absorbed through pending_ and emit
    // nothing of their own.
    EXPECT_EQ(states_.size(), 2);
    EXPECT_EQ(reads(u"a"_s), 1);
    EXPECT_EQ(info_->getCachedOrLoad(u"a"_s)->name, u"Anna"_s);
}

TEST_F(CharacterInfoBlocTest, ARefreshWaitsForTheLoadInFlight) {
    world_.seed(u"a"_s, u"Anna"_s);
    world_.stub.script(u"GET"_s, world_.path(u"/a"_s), {Step::hang()});
    make();
    info_->getCachedOrLoad(u"a"_s);
    ASSERT_TRUE(testing::spinUntil([&] { return world_.stub.heldCount() == 1; }));
    // The id is not in fetched_ yet, but it is pending, which is enough for the refresh to be
    // accepted.
    edited({u"a"_s});
    edited({u"a"_s});  // queued already: adds nothing
    idle();
    EXPECT_EQ(reads(u"a"_s), 1);
    world_.stub.release();
    // Both conditions are needed, because the second request is counted before its answer has
    // arrived and the id is released. The two reads are the load and the one refresh.
    ASSERT_TRUE(testing::spinUntil([&] { return reads(u"a"_s) == 2 && !info_->isPending(u"a"_s); }));
    idle();
    EXPECT_EQ(reads(u"a"_s), 2);
}

TEST_F(CharacterInfoBlocTest, EditsAndReturnsRefreshOnlyWhatThisInstanceRead) {
    world_.seed(u"a"_s, u"Anna"_s);
    world_.seed(u"b"_s, u"Bo"_s);
    make();
    info_->getCachedOrLoad(u"a"_s);
    info_->getCachedOrLoad(u"b"_s);
    ASSERT_TRUE(testing::spinUntil([&] { return info_->isFetched(u"a"_s) && info_->isFetched(u"b"_s); }));
    // This id is neither read nor pending, so the event is dropped before a refresh is queued.
    edited({u"stranger"_s});
    idle();
    EXPECT_EQ(reads(u"stranger"_s), 0);

    // Changes the service side only; the bloc learns of it through the edited event.
    world_.characters().byId[u"a"_s].insert("name"_L1, u"Anna II"_s);
    edited({u"a"_s});
    ASSERT_TRUE(testing::spinUntil([&] { return info_->getCachedOrLoad(u"a"_s)->name == u"Anna II"_s; }));
    EXPECT_EQ(reads(u"a"_s), 2);

    AppReturns::returns().increment();
    ASSERT_TRUE(testing::spinUntil([&] { return world_.batches() == 1; }));  // both ids in one batch
    ASSERT_TRUE(testing::spinUntil([&] { return !info_->isPending(u"a"_s) && !info_->isPending(u"b"_s); }));

    // A character gone since keeps its copy and emits nothing.
    world_.characters().byId.erase(u"b"_s);
    const int before = int(states_.size());
    edited({u"b"_s, u"a"_s});
    ASSERT_TRUE(testing::spinUntil([&] { return world_.batches() == 2 && !info_->isPending(u"b"_s); }));
    idle();
    EXPECT_EQ(info_->getCachedOrLoad(u"b"_s)->name, u"Bo"_s);
    // The gone character adds no state. The other one is unchanged and adds a state only if the
    // last state was about a different character, which depends on the unordered set used for the
    // app return; hence at most one more.
    EXPECT_LE(states_.size(), before + 1);
}

TEST_F(CharacterInfoBlocTest, OfflineCachedCopiesAreNotRequestedButUncachedOnesAre) {
    cache(u"a"_s, u"Anna"_s);
    world_.seed(u"b"_s, u"Bo"_s);
    online_ = false;
    make();
    info_->getCachedOrLoad(u"a"_s);
    info_->getCachedOrLoad(u"b"_s);
    ASSERT_TRUE(testing::spinUntil([&] { return info_->isFetched(u"a"_s) && info_->isFetched(u"b"_s); }));
    EXPECT_EQ(reads(u"a"_s), 0);
    EXPECT_EQ(reads(u"b"_s), 1);
}

TEST_F(CharacterInfoBlocTest, OwnEditsReplaceKnownCharactersOnly) {
    world_.seed(u"a"_s, u"Anna"_s);
    // Seeded so that the later update has a character to work on, but never looked up, so the bloc
    // does not hold it.
    world_.seed(u"z"_s, u"Zed"_s);
    make();
    info_->getCachedOrLoad(u"a"_s);
    ASSERT_TRUE(testing::spinUntil([&] { return info_->isFetched(u"a"_s); }));
    CharacterFields rename;
    rename.name = u"Annie"_s;
    testing::await(world_.repository->updateCharacter(u"a"_s, rename));
    EXPECT_EQ(info_->state().character->name, u"Annie"_s);
    testing::await(world_.repository->updateCharacter(u"z"_s, rename));
    // Still only the first character: the edit of the other one was not taken into memory_.
    EXPECT_EQ(info_->knownCount(), 1);
}

TEST_F(CharacterInfoBlocTest, NothingIsTriggeredAfterClose) {
    world_.seed(u"a"_s, u"Anna"_s);
    make();
    info_->getCachedOrLoad(u"a"_s);
    ASSERT_TRUE(testing::spinUntil([&] { return info_->isFetched(u"a"_s); }));
    // The id is in fetched_, so either of the two signals below would queue a refresh if the bloc
    // were open.
    info_->close();
    edited({u"a"_s});
    AppReturns::returns().increment();
    idle();
    EXPECT_EQ(reads(u"a"_s), 1);
}

TEST_F(CharacterInfoBlocTest, AnUnreadableIdIsAskedForAgainAndAFailureIsReportedOnce) {
    make();
    // The failed read puts the id neither in memory_ nor in fetched_, which is why the second
    // lookup returns nothing and reads again.
    world_.stub.script(u"GET"_s, world_.path(u"/x"_s), {Step::status(500)});
    info_->getCachedOrLoad(u"x"_s);
    ASSERT_TRUE(testing::spinUntil([&] { return !info_->isPending(u"x"_s); }));
    EXPECT_FALSE(info_->getCachedOrLoad(u"x"_s));  // nothing held: asked for again
    ASSERT_TRUE(testing::spinUntil([&] { return reads(u"x"_s) == 2 && !info_->isPending(u"x"_s); }));
    info_->getCachedOrLoad(u"gone"_s);
    // For an uncached id this turns true only when the read did not fail, so it shows that a
    // missing character is an ordinary result. The load has emitted loading by then, which
    // replaces any failure state left by the id before.
    ASSERT_TRUE(testing::spinUntil([&] { return info_->isFetched(u"gone"_s); }));
    EXPECT_NE(info_->state().status, CharacterInfoStatus::failure);
}

}  // namespace
}  // namespace zt

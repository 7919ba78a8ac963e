// The emoji service on the stand-in: one request per id in flight and one announcement when it
// ends; a 404 remembered across starts while a lost connection or a 5xx is forgotten at the next
// start (and retried on demand); the user's own emoji winning over a fetched one; the recent ids
// capped at 30; sign-out keeping fetched and failed ids; ids from messages sent as one path
// segment; renames sending the slug; a copy refused for want of a slot in the service's words or
// the default text.
#include "core/services/emoji_service.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "core/services/http_service.h"
#include "core/services/slot_limit_reached_exception.h"
#include "core/services/testing/fake_id_token_source.h"
#include "libs/async/detach.h"
#include "libs/prefs/preferences.h"
#include "testing/fake_service/emojis_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/service_bases.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// Builds an emoji as the service sends it. The default owner "someone" makes it another user's
// emoji, which the rename test relies on to be refused.
QJsonObject wire(const QString& id, const QString& name, const QString& owner = u"someone"_s) {
    return QJsonObject{{"id"_L1, id},
                       {"url"_L1, QString(u"https://cdn.example/"_s + id + u".png"_s)},
                       {"name"_L1, name},
                       {"owner_id"_L1, owner},
                       {"created_at"_L1, qint64(1700000000000)}};
}

// An emoji of the user under test: "token-1" is the owner id the rename and slot tests use for
// emoji that count as the user's own.
CustomEmoji own(const QString& id, const QString& name) {
    return CustomEmoji::fromJson(wire(id, name, u"token-1"_s));
}

class EmojiServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stub_.start()) << stub_.errorString().toStdString();
        http_ = std::make_unique<HttpService>(tokens_);
        prefs_ = std::make_unique<prefs::Preferences>(dir_.filePath(u"prefs.json"_s));
        service_ = fresh();
        stub_.state<fake::EmojisState>().emojis[u"found"_s] = wire(u"found"_s, u"wave"_s);
    }
    // A second service over the same preferences plays a restart: it shares nothing with service_
    // in memory, so whatever it knows must have been written to the store.
    std::unique_ptr<EmojiService> fresh() {
        return std::make_unique<EmojiService>(*http_, *prefs_, stub_.url(fake::base::sticker).toString());
    }
    int asks(const QString& path) { return stub_.log().count(u"GET"_s, fake::base::sticker + path); }

    QTemporaryDir dir_;
    fake::FakeService stub_;
    testing::FakeIdTokenSource tokens_;
    std::unique_ptr<HttpService> http_;
    std::unique_ptr<prefs::Preferences> prefs_;
    std::unique_ptr<EmojiService> service_;
};

TEST_F(EmojiServiceTest, ASecondFetchInFlightSendsNothingAndTheIdIsAnnouncedOnce) {
    // The held request keeps the fetch in flight until release(), after which the answer comes
    // from the state filled in SetUp.
    stub_.script(u"GET"_s, fake::base::sticker + "/emojis/<id>"_L1, {fake::Step::hang()});
    QSignalSpy announced(service_.get(), &EmojiService::emojiLoadUpdates);
    bool first = false;
    // The lambda captures nothing and takes its data as parameters, because a coroutine keeps its
    // parameters but not the closure, and this closure is a temporary. Both arguments are
    // references, so the test has to see the fetch end before `first` leaves scope.
    async::detach(
        [](EmojiService& s, bool& out) -> QCoro::Task<void> { out = co_await s.fetchEmojiById(u"FOUND"_s); }(
                                           *service_, first),
        u"test"_s);
    ASSERT_TRUE(testing::spinUntil([&] { return stub_.heldCount() == 1; }));
    EXPECT_TRUE(service_->isLoading(u"found"_s));
    // The first fetch asked for "FOUND", so this also shows that ids are compared without regard
    // to case. False means that this call loaded nothing, not that the emoji failed.
    EXPECT_FALSE(testing::await(service_->fetchEmojiById(u"found"_s)));
    stub_.release();
    ASSERT_TRUE(testing::spinUntil([&] { return announced.count() == 1; }));
    EXPECT_TRUE(first);
    EXPECT_EQ(announced.at(0).at(0).toString(), u"found"_s);
    EXPECT_EQ(asks(u"/emojis/found"_s), 1);
    EXPECT_EQ(service_->getEmojiById(u"Found"_s)->name, u"wave"_s);
    EXPECT_FALSE(testing::await(service_->fetchEmojiById(u"found"_s))) << "known: nothing to fetch";
    EXPECT_EQ(asks(u"/emojis/found"_s), 1);
}

TEST_F(EmojiServiceTest, OnlyAGoneEmojiStaysFailedAcrossStarts) {
    // The network layer sends a GET once more after a dropped connection.
    stub_.script(u"GET"_s, fake::base::sticker + "/emojis/lost"_L1, {fake::Step::drop(), fake::Step::drop()});
    // Only the first GET for "busy" gets the 500. The next one is answered from the state with the
    // name "later", which is what the retry below finds.
    stub_.script(u"GET"_s, fake::base::sticker + "/emojis/busy"_L1, {fake::Step::status(500)});
    stub_.state<fake::EmojisState>().emojis[u"busy"_s] = wire(u"busy"_s, u"later"_s);
    for (const QString& id : {u"gone"_s, u"lost"_s, u"busy"_s}) {
        EXPECT_FALSE(testing::await(service_->fetchEmojiById(id)));
        EXPECT_TRUE(service_->hasFailed(id)) << id.toStdString();
        EXPECT_FALSE(service_->isLoading(id));
        EXPECT_FALSE(testing::await(service_->fetchEmojiById(id))) << "failed: not asked again";
    }
    // Two fetches each for two ids, yet one request each. "lost" is left out of the sum because
    // its dropped GET is repeated by the network layer.
    EXPECT_EQ(asks(u"/emojis/gone"_s) + asks(u"/emojis/busy"_s), 2);

    const std::unique_ptr<EmojiService> restarted = fresh();
    EXPECT_TRUE(restarted->hasFailed(u"GONE"_s));
    EXPECT_FALSE(restarted->hasFailed(u"lost"_s));
    EXPECT_FALSE(restarted->hasFailed(u"busy"_s));

    // A retry asks again; the 500 has passed, and the gone one fails once more.
    testing::await(service_->retryFailedId(u"busy"_s));
    EXPECT_FALSE(service_->hasFailed(u"busy"_s));
    EXPECT_EQ(service_->getEmojiById(u"busy"_s)->name, u"later"_s);
    testing::await(service_->retryFailedId(u"gone"_s));
    // One request from the loop above and one from the retry; the failed mark blocks a plain fetch
    // but not a retry.
    EXPECT_EQ(asks(u"/emojis/gone"_s), 2);
    EXPECT_TRUE(service_->hasFailed(u"gone"_s));
    // Clearing has to reach the store as well as memory, since the next line looks through a new
    // service.
    service_->clearFailedStatus(u"gone"_s);
    EXPECT_FALSE(fresh()->hasFailed(u"gone"_s));
}

TEST_F(EmojiServiceTest, AnUnreadableAnswerFailsForGood) {
    // The answer is valid JSON, but its id is a number and it has no other fields, so no emoji can
    // be read from it. Such an answer is remembered across starts like a 404.
    stub_.script(u"GET"_s, fake::base::sticker + "/emojis/odd"_L1,
                 {fake::Step::respond(fake::Reply::json(QJsonObject{{"id"_L1, 7}}))});
    EXPECT_FALSE(testing::await(service_->fetchEmojiById(u"odd"_s)));
    EXPECT_TRUE(fresh()->hasFailed(u"odd"_s));
}

TEST_F(EmojiServiceTest, IdsFromMessagesStayOnePathSegment) {
    EXPECT_FALSE(testing::await(service_->fetchEmojiById(u"a/../b?x=1"_s)));
    const auto sent = stub_.log().requests();
    ASSERT_FALSE(sent.empty());
    // "/" becomes %2F, "?" becomes %3F and "=" becomes %3D, so the id can neither climb to another
    // path nor add a query. The dots stay, harmless between encoded slashes.
    EXPECT_EQ(sent.back().path, fake::base::sticker + "/emojis/a%2F..%2Fb%3Fx%3D1"_L1);
    // Percent-encoding leaves dots alone, so this id would stand as a whole parent-folder segment;
    // it has to be refused before a request is made.
    EXPECT_FALSE(testing::await(service_->fetchEmojiById(u".."_s)));
    EXPECT_EQ(stub_.log().requests().size(), sent.size()) << "\"..\" is never sent";
}

TEST_F(EmojiServiceTest, TheUsersOwnEmojiWinsAndTheListIsStored) {
    ASSERT_TRUE(testing::await(service_->fetchEmojiById(u"found"_s)));
    service_->addEmojiToCache(own(u"found"_s, u"mine"_s));
    service_->addEmojiToCache(own(u"second"_s, u"two"_s));
    // Adding an id that is already in the list replaces the entry and moves it to the end: [mine,
    // two] becomes [two, mine again], the order checked after the restart.
    service_->addEmojiToCache(own(u"found"_s, u"mine again"_s));
    EXPECT_EQ(service_->getEmojiById(u"found"_s)->name, u"mine again"_s);
    const std::unique_ptr<EmojiService> restarted = fresh();
    testing::await(restarted->initializeCaches());
    ASSERT_TRUE(restarted->userEmojis());
    QStringList order;
    for (const CustomEmoji& e : *restarted->userEmojis())
        order.append(e.name);
    EXPECT_EQ(order, (QStringList{u"two"_s, u"mine again"_s}));

    // Text that is not JSON must leave the list unset rather than make the start fail.
    prefs_->setString(QString::fromLatin1(EmojiService::kUserEmojisKey), u"{broken"_s);
    const std::unique_ptr<EmojiService> broken = fresh();
    testing::await(broken->initializeCaches());
    EXPECT_FALSE(broken->userEmojis()) << "an unreadable copy is ignored";
}

TEST_F(EmojiServiceTest, RecentIdsKeepThirtyAndSignOutKeepsWhatOthersOwn) {
    // One more than the cap: id31 ends up in front and id1, the oldest, drops out.
    for (int i = 1; i <= 31; ++i)
        service_->addToRecent(u"id%1"_s.arg(i));
    EXPECT_EQ(service_->recentIds().size(), 30);
    EXPECT_EQ(service_->recentIds().front(), u"id31"_s);
    EXPECT_FALSE(service_->recentIds().contains(u"id1"_s));
    // An id already in the list moves to the front, so the size stays at 30 and nothing else is
    // pushed out.
    service_->addToRecent(u"id10"_s);
    EXPECT_EQ(service_->recentIds().size(), 30);
    EXPECT_EQ(service_->recentIds().front(), u"id10"_s);
    EXPECT_EQ(fresh()->recentIds(), service_->recentIds());

    ASSERT_TRUE(testing::await(service_->fetchEmojiById(u"found"_s)));
    testing::await(service_->fetchEmojiById(u"gone"_s));
    service_->updateUserEmojisCache({own(u"mine"_s, u"m"_s)});
    // The own list and the recent ids go, in memory and in the store. What was learned about
    // "found" and "gone" stays, as it does not depend on who is signed in.
    service_->clearUserData();
    EXPECT_FALSE(service_->userEmojis());
    EXPECT_TRUE(service_->recentIds().isEmpty());
    EXPECT_TRUE(service_->getEmojiById(u"found"_s));
    EXPECT_TRUE(service_->hasFailed(u"gone"_s));
    EXPECT_FALSE(prefs_->contains(QString::fromLatin1(EmojiService::kUserEmojisKey)));
    EXPECT_FALSE(prefs_->contains(QString::fromLatin1(EmojiService::kRecentKey)));
}

TEST_F(EmojiServiceTest, RenamesSendTheSlugAndCopiesMeetTheSlotLimit) {
    stub_.state<fake::EmojisState>().emojis[u"mine"_s] = wire(u"mine"_s, u"old"_s, u"token-1"_s);
    service_->updateUserEmojisCache({own(u"mine"_s, u"old"_s), own(u"other"_s, u"o"_s)});
    const CustomEmoji renamed = testing::await(service_->updateEmoji(u"mine"_s, u"Happy Cat!"_s));
    EXPECT_EQ(renamed.name, u"Happy Cat!"_s);
    // The slug is derived from the name: lower case, the space as an underscore and the "!"
    // dropped. The name itself keeps what the user typed.
    EXPECT_EQ(stub_.log().requests().back().jsonObject()->value("slug"_L1).toString(), u"happy_cat"_s);
    EXPECT_EQ(service_->userEmojis()->at(0).name, u"Happy Cat!"_s) << "replaced in place";
    EXPECT_EQ(service_->userEmojis()->at(1).name, u"o"_s);
    try {
        testing::await(service_->updateEmoji(u"found"_s, u"x"_s));
        // Without this line the test would pass when nothing is thrown.
        ADD_FAILURE() << "another user's emoji was renamed";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().startsWith(u"Failed to update emoji: 403"_s)) << e.message().toStdString();
    }

    const CustomEmoji copy = testing::await(service_->copyEmoji(u"found"_s));
    EXPECT_EQ(copy.name, u"wave"_s);
    // A copy without a chosen name sends an empty object, not an empty body.
    EXPECT_EQ(stub_.log().requests().back().body, QByteArray("{}"));
    EXPECT_EQ(service_->userEmojis()->back().id, copy.id);

    // Returns the text of a slot refusal. An exception of another type escapes and fails the test,
    // and a copy that succeeds shows up as "no refusal" in the comparison.
    const auto refusal = [&] {
        try {
            testing::await(service_->copyEmoji(u"found"_s, u"wave_2"_s));
        } catch (const SlotLimitReachedException& e) {
            return e.message();
        }
        return u"no refusal"_s;
    };
    // The two steps answer the two refusal() calls in turn. The first text is shown trimmed; the
    // second is blank once trimmed, so the default text takes its place.
    stub_.script(u"POST"_s, fake::base::sticker + "/emojis/found/copy"_L1,
                 {fake::Step::respond(fake::Reply::json(QJsonObject{{"error"_L1, u"  Slots full  "_s}}, 409)),
                  fake::Step::respond(fake::Reply::json(QJsonObject{{"error"_L1, u"   "_s}}, 409))});
    EXPECT_EQ(refusal(), u"Slots full"_s);
    EXPECT_EQ(refusal(), u"You have no free emoji slot."_s);
}

TEST_F(EmojiServiceTest, SlotsCountTheUsersEmojis) {
    stub_.state<fake::EmojisState>().emojis[u"mine"_s] = wire(u"mine"_s, u"m"_s, u"token-1"_s);
    const SlotInfo slots = testing::await(service_->getEmojiSlots());
    EXPECT_EQ(slots.used, 1);
    EXPECT_GT(slots.limit, 1);
    // Buys one pack at the price just quoted, so the limit must grow by exactly the pack size
    // announced before the purchase.
    const SlotPurchaseResult bought = testing::await(service_->purchaseEmojiSlots(*slots.costOf(1), 1));
    EXPECT_EQ(bought.limit, slots.limit + slots.nextPackSize());
}

}  // namespace
}  // namespace zt

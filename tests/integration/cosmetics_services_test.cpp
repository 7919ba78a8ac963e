// The appearance and cosmetics shop services over the real HTTP client against the stand-in, with a
// fake clock for their waits. Appearance: batching (ten users in one request, 250 in runs of 100,
// 100 and 50 one after another), freshness at 599 and 600 s, omitted ids clearing, failed batches
// keeping looks, a batch answer older than an event dropped, events with and without "bubble",
// stored looks capped at 400, own changes and their failures, banner attach waits, reset. Shop:
// refresh (no base URL, empty offer lists, missing "owned", balances), single and pack unlocks with
// every refusal, ids kept inside their path segment.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <optional>

#include "core/cosmetics/appearance_service.h"
#include "core/cosmetics/cosmetics_catalog.h"
#include "core/cosmetics/cosmetics_shop_service.h"
#include "core/models/websocket_response.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/utils/picked_file.h"
#include "features/shop/commerce_services.h"
#include "libs/prefs/preferences.h"
#include "testing/fake_service/appearance_state.h"
#include "testing/fake_service/cosmetics_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/service_bases.h"
#include "tests/integration/transport_test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using fake::Step;

// Built on the same base that makeService() hands to the service, so counting in the log and
// scripting answers refer to the route the service really calls.
const QString kBatchPath = fake::base::profile + "/profile/users/appearance"_L1;

class AppearanceServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stub_.start()) << stub_.errorString().toStdString();
        tokens_.token = u"me"_s;
        // The client and the service get the same fake clock, so one advance() moves the waits of
        // both.
        http_ = std::make_unique<HttpService>(tokens_, HttpService::UpgradeRequired{}, &clock_);
        service_ = makeService();
    }
    std::unique_ptr<AppearanceService> makeService(QString base = {}) {
        return std::make_unique<AppearanceService>(
            [this] { ++balanceRefreshes_; }, base.isNull() ? stub_.url(fake::base::profile).toString() : base,
            *http_, preferences_, &clock_);
    }
    void wear(const QString& user, QJsonObject look) {
        stub_.state<fake::AppearanceState>().byUserId[user] = look;
    }
    // The method is const, which makes stub_ const inside it; the cast lifts that to reach log(),
    // which is only read here.
    int batches() const { return const_cast<fake::FakeService&>(stub_).log().count(u"POST"_s, kBatchPath); }
    // The index counts from 0 over the whole test, not since the last flush. The batch must
    // already be in the log, since neither the position nor the parsed body is checked.
    QJsonArray idsOfBatch(int index) {
        return stub_.log()
            .requests(u"POST"_s, kBatchPath)
            .at(index)
            .jsonObject()
            ->value("user_ids"_L1)
            .toArray();
    }
    // Lets the batch timer fire and the answers arrive.
    void flush(int expectedBatches) {
        // The batch timer runs on the fake clock, so nothing is sent until the clock is moved by
        // the full delay.
        clock_.advance(AppearanceService::kBatchDelayMs);
        // The number is the total since the test began: flush(4) after one earlier batch waits for
        // three more. Reaching it is enough, so a caller that needs the exact count has to check
        // batches() itself. A failed ASSERT leaves only this helper, and the test carries on.
        ASSERT_TRUE(testing::spinUntil([&] { return batches() >= expectedBatches; }));
        testing::settleFor(50);
    }
    template <typename T>
    T run(QCoro::Task<T>&& task) {
        // Runs the event loop until the task has finished and passes its exception on, which the
        // catch blocks of the failure helpers depend on.
        return testing::await(std::move(task));
    }
    // Turns the expected exception into a value that can be compared. The detail goes to
    // lastDetail_ as a side effect and is overwritten by the next failure, so it has to be read
    // right after the call it belongs to.
    AppearanceFailure failureOf(AppearanceUpdate update) {
        try {
            run(service_->updateMine(update));
        } catch (const AppearanceException& e) {
            lastDetail_ = e.detail();
            return e.failure();
        }
        // Without this, an update that wrongly succeeds would pass for the generic failure
        // returned below.
        ADD_FAILURE() << "no AppearanceException";
        return AppearanceFailure::generic;
    }

    fake::FakeService stub_;
    async::FakeClock clock_;
    testing::FakeIdTokenSource tokens_;
    QTemporaryDir dir_;
    prefs::Preferences preferences_{dir_.filePath(u"prefs.json"_s)};
    std::unique_ptr<HttpService> http_;
    // Declared after the client, the preferences and the clock it is built with, so it is
    // destroyed before them.
    std::unique_ptr<AppearanceService> service_;
    int balanceRefreshes_ = 0;
    std::optional<QString> lastDetail_;
};

TEST_F(AppearanceServiceTest, BatchesStaleUsersAndRunsOfAHundredInSequence) {
    for (int i = 0; i < 10; ++i) {
        service_->lookOf(u"u%1"_s.arg(i));
        service_->lookOf(u"u%1"_s.arg(i));  // asked twice: once in the batch
    }
    // One millisecond short of the delay: a timer that fires early would show up as a batch here.
    clock_.advance(AppearanceService::kBatchDelayMs - 1);
    testing::settleFor(20);
    EXPECT_EQ(batches(), 0);
    flush(1);
    EXPECT_EQ(batches(), 1);
    EXPECT_EQ(idsOfBatch(0).size(), 10);

    for (int i = 0; i < 250; ++i) {
        service_->lookOf(u"v%1"_s.arg(i));
    }
    // One batch from above plus three for the 250 ids, cut into 100, 100 and 50.
    flush(4);
    ASSERT_EQ(batches(), 4);
    EXPECT_EQ(idsOfBatch(1).size(), 100);
    EXPECT_EQ(idsOfBatch(2).size(), 100);
    EXPECT_EQ(idsOfBatch(3).size(), 50);
    // The first two runs took v0 to v199, so the last one starts at v200: ids leave in the order
    // in which they were asked for.
    EXPECT_EQ(idsOfBatch(3).first().toString(), u"v200"_s);
}

TEST_F(AppearanceServiceTest, LooksStayFreshForSixHundredSeconds) {
    wear(u"kim"_s, {{"border"_L1, u"border.gold"_s}});
    // The reference stays valid and its value changes in place when an answer arrives, so the look
    // is read again later without another lookOf(), which could itself schedule a request.
    const LookNotifier& look = service_->lookOf(u"kim"_s);
    flush(1);
    EXPECT_EQ(look.value().border, u"border.gold"_s);

    clock_.advance(599'000);  // 599 s after the batch left
    // Asked at 599 s, when the look still counts as fresh. The advance that follows would fire a
    // batch timer if this call had wrongly set one.
    service_->lookOf(u"kim"_s);
    clock_.advance(AppearanceService::kBatchDelayMs);
    testing::settleFor(30);
    EXPECT_EQ(batches(), 1);
    // Takes off the delay already spent, so the next lookOf() comes at exactly the limit: 599,000
    // + delay + (1,000 − delay) = 600,000 ms after the batch left.
    clock_.advance(1000 - AppearanceService::kBatchDelayMs);
    service_->lookOf(u"kim"_s);
    flush(2);
    EXPECT_EQ(batches(), 2);

    EXPECT_TRUE(makeService(u""_s)->lookOf(u"nobody"_s).value().isEmpty());  // no base: nothing is asked
    clock_.advance(AppearanceService::kBatchDelayMs);
    testing::settleFor(20);
    EXPECT_EQ(batches(), 2);
}

TEST_F(AppearanceServiceTest, AnOmittedIdClearsAndAFailedBatchKeepsLooks) {
    wear(u"kim"_s, {{"bubble"_L1, u"bubble.aqua"_s}});
    const LookNotifier& kim = service_->lookOf(u"kim"_s);
    flush(1);
    EXPECT_EQ(kim.value().bubble, u"bubble.aqua"_s);

    stub_.state<fake::AppearanceState>().byUserId.erase(u"kim"_s);
    // Makes the look stale again; otherwise lookOf() would ask for nothing and flush(2) would wait
    // in vain.
    clock_.advance(600'000);
    service_->lookOf(u"kim"_s);
    flush(2);
    EXPECT_TRUE(kim.value().isEmpty());

    wear(u"kim"_s, {{"bubble"_L1, u"bubble.lace"_s}});
    clock_.advance(600'000);
    stub_.script(u"POST"_s, kBatchPath, {Step::status(500)});
    service_->lookOf(u"kim"_s);
    flush(3);
    EXPECT_TRUE(kim.value().isEmpty());  // as it was
    clock_.advance(599'000);
    service_->lookOf(u"kim"_s);  // stamped when the failed batch left: not asked again yet
    clock_.advance(AppearanceService::kBatchDelayMs);
    testing::settleFor(30);
    EXPECT_EQ(batches(), 3);
}

TEST_F(AppearanceServiceTest, ABatchAnswerOlderThanAnEventIsDropped) {
    wear(u"kim"_s, {{"border"_L1, u"border.old"_s}});
    // The answer is held back until release(), which leaves room to put the event between the
    // request and its answer.
    stub_.script(u"POST"_s, kBatchPath, {Step::hang()});
    const LookNotifier& kim = service_->lookOf(u"kim"_s);
    clock_.advance(AppearanceService::kBatchDelayMs);
    // The event must not be applied before the batch has left: the case under test is a request
    // that was already on its way when the event came.
    ASSERT_TRUE(testing::spinUntil([&] { return stub_.heldCount() == 1; }));

    AppearanceUpdatedResponse event;
    event.userId = u"kim"_s;
    event.border = u"border.new"_s;
    service_->apply(event);
    stub_.release();
    // The expected outcome is that nothing changes, so there is no condition to wait for, only
    // time in which a late answer could do harm.
    testing::settleFor(100);
    EXPECT_EQ(kim.value().border, u"border.new"_s);
}

TEST_F(AppearanceServiceTest, EventsChangeOnlyWhatTheyCarry) {
    // The hasBubble and hasNameplate flags tell a field that was not sent from one sent as null.
    // The border has no such flag, so an event without a border removes it.
    AppearanceUpdatedResponse first;
    first.userId = u"kim"_s;
    first.border = u"border.gold"_s;
    first.bubble = u"bubble.aqua"_s;
    first.hasBubble = true;
    first.nameplate = u"nameplate.tide"_s;
    first.hasNameplate = true;
    first.bubbleOnCharacters = true;
    service_->apply(first);  // an unseen user: a look without a request
    const LookNotifier& kim = service_->lookOf(u"kim"_s);
    // Moves past the batch delay, so that a request wrongly scheduled by the lookOf() above would
    // have left and been counted.
    clock_.advance(AppearanceService::kBatchDelayMs);
    testing::settleFor(20);
    EXPECT_EQ(batches(), 0);
    EXPECT_EQ(kim.value(),
              (AvatarLook{u"border.gold"_s, std::nullopt, u"bubble.aqua"_s, true, u"nameplate.tide"_s}));

    AppearanceUpdatedResponse withoutBubble;  // no border either: the border goes
    withoutBubble.userId = u"kim"_s;
    service_->apply(withoutBubble);
    EXPECT_EQ(kim.value(),
              (AvatarLook{std::nullopt, std::nullopt, u"bubble.aqua"_s, true, u"nameplate.tide"_s}));
    // The flag is set but there is no value: an explicit null, which clears the bubble. The
    // nameplate's flag is not set, so the nameplate stays.
    AppearanceUpdatedResponse nullBubble;
    nullBubble.userId = u"kim"_s;
    nullBubble.hasBubble = true;
    service_->apply(nullBubble);
    EXPECT_EQ(kim.value().bubble, std::nullopt);
    EXPECT_EQ(kim.value().nameplate, u"nameplate.tide"_s);
}

TEST_F(AppearanceServiceTest, KeepsTheLastFourHundredLooksAndDropsUnreadableOnes) {
    // One user more than the 400 that are kept, so exactly one has to go.
    for (int i = 0; i < 401; ++i) {
        AppearanceUpdatedResponse event;
        // Padded to three digits, the ids run from u000 to u400.
        event.userId = u"u%1"_s.arg(i, 3, 10, QLatin1Char('0'));
        event.border = u"border.gold"_s;
        service_->apply(event);
    }
    // New looks schedule no save; a change does.
    AppearanceUpdatedResponse change;
    // The first user added is also the last one changed, and is still the one missing from the
    // stored looks below: a change does not win a user a new place.
    change.userId = u"u000"_s;
    change.border = u"border.frost"_s;
    service_->apply(change);
    // The save waits on the fake clock. It runs within this call, so the preferences can be read
    // on the next line without letting the event loop turn.
    clock_.advance(AppearanceService::kSaveDelayMs);
    const QJsonObject stored =
        QJsonDocument::fromJson(preferences_.getString(AppearanceService::kLooksKey)->toUtf8()).object();
    EXPECT_EQ(stored.size(), 400);
    EXPECT_FALSE(stored.contains(u"u000"_s));
    EXPECT_TRUE(stored.contains(u"u400"_s));

    // A second service over the same preferences stands for a restart: it has the stored look
    // before any batch has been sent.
    auto restored = makeService();
    EXPECT_EQ(restored->lookOf(u"u400"_s).value().border, u"border.gold"_s);  // at once, asked again

    // The number where an object belongs makes the entry for "b" unreadable. The look read before
    // it is kept in memory, but the whole key is removed, so the next start does not meet the
    // damaged text again.
    preferences_.setString(AppearanceService::kLooksKey, uR"({"a": {"border": "border.x"}, "b": 3})"_s);
    auto damaged = makeService();
    EXPECT_EQ(damaged->lookOf(u"a"_s).value().border, u"border.x"_s);  // restored before the bad entry
    EXPECT_FALSE(preferences_.contains(AppearanceService::kLooksKey));
}

TEST_F(AppearanceServiceTest, OwnChangesAndTheirFailures) {
    auto& shop = stub_.state<fake::CosmeticsState>();
    // This is the only item the account owns, which is why the bubble is accepted and the gold
    // border is refused further down.
    shop.owned[u"me"_s] = {u"bubble.aqua"_s};
    // Loading comes first because it tells the service which user id is its own; the look of "me"
    // is later expected to follow the update.
    ASSERT_TRUE(run(service_->loadMine(u"me"_s)));

    AppearanceUpdate bubble;
    bubble.bubble = u"bubble.aqua"_s;
    const ProfileAppearance mine = run(service_->updateMine(bubble));
    // The whole body is compared, so a field that was not set must be left out altogether, not
    // sent as null.
    EXPECT_EQ(
        stub_.log().requests(u"PUT"_s, fake::base::profile + "/profile/appearance"_L1).back().jsonObject(),
        (QJsonObject{{"bubble"_L1, u"bubble.aqua"_s}}));
    EXPECT_EQ(mine.bubble, u"bubble.aqua"_s);
    EXPECT_EQ(service_->lookOf(u"me"_s).value().bubble, u"bubble.aqua"_s);

    AppearanceUpdate border;
    border.border = u"border.gold"_s;
    EXPECT_EQ(failureOf(border), AppearanceFailure::notOwned);
    AppearanceUpdate longBio;
    longBio.bio = QString(191, u'x');
    EXPECT_EQ(failureOf(longBio), AppearanceFailure::bioTooLong);
    AppearanceUpdate badBio;
    badBio.bio = u"a forbidden word"_s;
    EXPECT_EQ(failureOf(badBio), AppearanceFailure::bioNotAllowed);
    // An error code the service does not know: it reports the generic failure with the status as
    // its detail, not the text of the answer.
    stub_.script(u"PUT"_s, fake::base::profile + "/profile/appearance"_L1,
                 {Step::status(400, QJsonObject{{"error"_L1, u"nope"_s}})});
    // The same update succeeded above, so only the scripted answer can make it fail now.
    EXPECT_EQ(failureOf(bubble), AppearanceFailure::generic);
    EXPECT_EQ(lastDetail_, u"HTTP 400"_s);
    EXPECT_EQ(service_->mine()->bubble, u"bubble.aqua"_s);  // unchanged by the failures
}

TEST_F(AppearanceServiceTest, BannerAttachWaitsWhileThePictureIsProcessed) {
    // Each wait is 1.5 times the one before, up to a ceiling of 4000 ms: 1000, 1500, 2250, 3375,
    // and then 4000 because 5062.5 would be over it.
    const std::vector<qint64> waits{1000, 1500, 2250, 3375, 4000, 4000};
    for (int n = 0; n < 6; ++n) {
        EXPECT_EQ(AppearanceService::bannerWaitMs(n), waits[n]);
    }
    run(service_->loadMine(u"me"_s));
    // Named as if it were a JPEG: the type read from its bytes is the one that goes.
    QFile picture(dir_.filePath(u"banner.jpg"_s));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    // The eight bytes are the PNG signature and the rest is filler, so this is not a picture that
    // could be decoded.
    picture.write(QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, 'x'));
    picture.close();
    // The first five attach requests are turned down as not ready and the sixth goes through, so
    // the upload passes through the first five waits listed above.
    stub_.state<fake::AppearanceState>().bannerNotReady = 5;
    // Started, not awaited: the upload sits in waits on the fake clock, which the loop below has
    // to move while the task is still running.
    auto upload = testing::start(service_->uploadBanner(
        PickedFile(picture.fileName()).withMimeType(u"image/png"_s), BannerFraming{0.2, 0.3, 1.5}));
    const QString attach = fake::base::profile + "/profile/banner"_L1;
    const auto attaches = [&] { return stub_.log().count(u"PUT"_s, attach); };
    ASSERT_TRUE(testing::spinUntil([&] { return attaches() == 1; }));
    for (int n = 0; n < 5; ++n) {
        // The stub has the attach when it logs it, the service only when its answer arrives: the wait
        // starts then, so the clock moves once that wait is armed, however slow the answer.
        ASSERT_TRUE(testing::spinUntil([&] {
            const std::optional<qint64> next = clock_.msUntilNextTimer();
            return next && *next == waits[n];
        })) << n;
        // Stops 1 ms before the wait ends. For n = 0 that is 999 ms with still one attach in the
        // log; the last millisecond then brings the second.
        clock_.advance(waits[n] - 1);
        testing::settleFor(30);
        EXPECT_EQ(attaches(), n + 1) << n;  // not a millisecond early
        clock_.advance(1);
        ASSERT_TRUE(testing::spinUntil([&] { return attaches() == n + 2; })) << n;
    }
    ASSERT_TRUE(testing::spinUntil([&] { return upload->done; }));
    ASSERT_FALSE(upload->error);
    EXPECT_TRUE(upload->value->bannerUrl->startsWith(u"http://127.0.0.1"_s));
    EXPECT_EQ(upload->value->bannerFraming, (BannerFraming{0.2, 0.3, 1.5}));
    // Counts the callback passed in makeService(): it ran once for the whole upload, although the
    // attach was sent six times.
    EXPECT_EQ(balanceRefreshes_, 1);
    // The picture went to the storage address without the identity token.
    const auto stored = stub_.log().requests().back();
    for (const auto& request : stub_.log().requests()) {
        if (request.method == u"PUT"_s && request.path.startsWith(u"/storage/"_s)) {
            EXPECT_TRUE(request.header("Authorization").isEmpty());
            EXPECT_EQ(request.header("Content-Type"), QByteArray("image/png"));
        }
    }
    const auto asked = stub_.log().requests(u"POST"_s, fake::base::profile + "/profile/banner/upload-url"_L1);
    ASSERT_FALSE(asked.empty());
    // The type announced when asking for the upload address has to be the one the upload itself
    // carries, whatever the file name ends in.
    EXPECT_EQ(asked.back().jsonObject().value_or(QJsonObject()).value("file_type"_L1),
              QJsonValue(u"image/png"_s));
    const ProfileAppearance cleared = run(service_->clearBanner());
    EXPECT_FALSE(cleared.bannerUrl);
}

TEST_F(AppearanceServiceTest, ResetForgetsTheAccountButKeepsTheObservables) {
    wear(u"kim"_s, {{"border"_L1, u"border.gold"_s}});
    const LookNotifier& kim = service_->lookOf(u"kim"_s);
    flush(1);
    run(service_->loadMine(u"me"_s));
    service_->reset();
    EXPECT_TRUE(kim.value().isEmpty());
    EXPECT_FALSE(service_->mine());
    EXPECT_FALSE(preferences_.contains(AppearanceService::kLooksKey));
    // This check also sets up the next one: its lookOf() call is what schedules the second batch.
    // The clock has not moved by 600 s since the first, so only the reset can have made the look
    // stale.
    EXPECT_EQ(&service_->lookOf(u"kim"_s), &kim);
    flush(2);  // stale again after the reset
    EXPECT_EQ(kim.value().border, u"border.gold"_s);
}

class ShopServiceTest : public AppearanceServiceTest {
protected:
    void SetUp() override {
        AppearanceServiceTest::SetUp();
        // The catalogue says 100 where the shop's offer says 90, so a price shows which of the two
        // it came from. The id with a slash is there to test how ids are put into a path.
        catalog_ = std::make_unique<CosmeticsCatalog>(
            QList<CosmeticItem>{{u"border.gold"_s, CosmeticKind::border, u"Gold"_s, 100},
                                {u"a/b"_s, CosmeticKind::border, u"Slash"_s, 5}});
        credits_ =
            std::make_unique<CreditsService>(*http_, preferences_, stub_.url(fake::base::credits).toString());
        shop_ = makeShop();
        auto& state = stub_.state<fake::CosmeticsState>();
        state.offers =
            QJsonArray{QJsonObject{{"id"_L1, u"border.gold"_s}, {"credits"_L1, 90}, {"kind"_L1, u"border"_s}},
                       QJsonObject{{"id"_L1, u"a/b"_s}, {"credits"_L1, 5}}};
        // Pays for the 90-credit border and leaves 5.
        state.balances[u"me"_s] = 95;
    }
    // Each shop built here reads what an earlier one stored in the shared preferences.
    std::unique_ptr<CosmeticsShopService> makeShop() {
        return std::make_unique<CosmeticsShopService>(*catalog_, *credits_, *http_, preferences_);
    }
    const QString cosmetics = fake::base::credits + "/cosmetics"_L1;
    CosmeticUnlockFailure unlockFailure(const QString& id, std::optional<QString>* detail = nullptr) {
        try {
            run(shop_->unlock(id));
        } catch (const CosmeticUnlockException& e) {
            // Written even when the exception has no detail, so a variable used for several calls
            // does not keep the text of an earlier failure.
            if (detail) {
                *detail = e.detail();
            }
            return e.failure();
        }
        ADD_FAILURE() << "no CosmeticUnlockException";
        return CosmeticUnlockFailure::generic;
    }

    std::unique_ptr<CosmeticsCatalog> catalog_;
    std::unique_ptr<CreditsService> credits_;
    std::unique_ptr<CosmeticsShopService> shop_;
};

TEST_F(ShopServiceTest, RefreshKeepsOffersWhenTheListIsEmpty) {
    EXPECT_EQ(shop_->priceOf(u"border.gold"_s), 100);  // the catalogue's until the shop answers
    run(shop_->refresh());
    EXPECT_EQ(shop_->priceOf(u"border.gold"_s), 90);
    EXPECT_EQ(shop_->offeredIds(), (QSet<QString>{u"border.gold"_s, u"a/b"_s}));
    EXPECT_EQ(credits_->balance(), 95);

    // One answer combines an empty offer list, a pack without a name, no "owned" and a fractional
    // balance. Each is dealt with by itself, and none makes the service discard the rest of the
    // answer.
    stub_.script(u"GET"_s, cosmetics,
                 {Step::status(
                     200, QJsonObject{{"offers"_L1, QJsonArray()},
                                      {"shop"_L1, true},
                                      {"packs"_L1, QJsonArray{QJsonObject{{"id"_L1, u"p"_s},
                                                                          {"items"_L1, QJsonArray{u"x"_s}}}}},
                                      {"balance"_L1, 12.7}})});
    run(shop_->refresh());
    EXPECT_EQ(shop_->priceOf(u"border.gold"_s), 90);
    // Both offers of the first refresh are still there: an empty list does not replace a filled
    // one.
    EXPECT_EQ(shop_->shop().offers().size(), 2);
    EXPECT_TRUE(shop_->shop().shop);
    ASSERT_EQ(shop_->shop().packs.size(), 1);
    EXPECT_EQ(shop_->shop().packs[0].name, u"p"_s);  // the id stands in for a missing name
    EXPECT_TRUE(shop_->owned().isEmpty());           // no "owned": nothing owned
    EXPECT_EQ(credits_->balance(), 95);              // 12.7 is no balance: the known one stays

    // A restart knows it all at once.
    auto again = makeShop();
    // No refresh is run on this shop, so the price of 90 can only come from the preferences; the
    // catalogue would say 100.
    EXPECT_EQ(again->priceOf(u"border.gold"_s), 90);
    EXPECT_EQ(again->shop().packs.size(), 1);
    preferences_.setString(CosmeticsShopService::kShopKey, u"not json"_s);
    EXPECT_EQ(makeShop()->shop(), CosmeticsShop{});

    // The shop is given no address of its own. With a credits service that has none either, its
    // refresh finishes without sending a request.
    CreditsService offline(*http_, preferences_, QString());
    CosmeticsShopService nowhere(*catalog_, offline, *http_, preferences_);
    const int before = int(stub_.log().requests().size());
    run(nowhere.refresh());
    EXPECT_EQ(int(stub_.log().requests().size()), before);
}

TEST_F(ShopServiceTest, UnlockingOneItem) {
    run(shop_->unlock(u"border.gold"_s));
    EXPECT_TRUE(shop_->isOwned(u"border.gold"_s));
    EXPECT_EQ(credits_->balance(), 5);

    std::optional<QString> detail;
    stub_.state<fake::CosmeticsState>().balances[u"me"_s] = 0;
    EXPECT_EQ(unlockFailure(u"a/b"_s, &detail), CosmeticUnlockFailure::insufficientCredits);
    EXPECT_EQ(detail, u"Not enough credits"_s);
    // The id stayed one path segment.
    EXPECT_EQ(stub_.log().count(u"POST"_s, cosmetics + "/a%2Fb/unlock"_L1), 1);
    // The body is not JSON, so the status 402 alone has to identify the failure, and there is no
    // detail to report.
    stub_.script(u"POST"_s, cosmetics + "/<id>/unlock"_L1, {Step::respond(fake::Reply::text("oops", 402))});
    EXPECT_EQ(unlockFailure(u"a/b"_s, &detail), CosmeticUnlockFailure::insufficientCredits);
    EXPECT_EQ(detail, std::nullopt);
    EXPECT_EQ(unlockFailure(u"border.none"_s), CosmeticUnlockFailure::notForSale);
    // A scripted step is used up by the next matching request, so it is queued only now; set
    // earlier, the unlock of "border.none" would have taken it.
    stub_.script(u"POST"_s, cosmetics + "/<id>/unlock"_L1, {Step::status(500)});
    EXPECT_EQ(unlockFailure(u"a/b"_s, &detail), CosmeticUnlockFailure::generic);
    EXPECT_EQ(detail, u"HTTP 500"_s);

    // 409: the refresh shows it owned, so the unlock succeeded.
    run(shop_->unlock(u"border.gold"_s));
    // The item has been owned since the top of the test. What counts is that the unlock above
    // returned without an exception.
    EXPECT_TRUE(shop_->isOwned(u"border.gold"_s));
}

TEST_F(ShopServiceTest, UnlockingAPack) {
    auto& state = stub_.state<fake::CosmeticsState>();
    // These two ids are not in the catalogue, so their prices can only come from the shop's
    // offers.
    state.offers.append(QJsonObject{{"id"_L1, u"bubble.x"_s}, {"credits"_L1, 100}});
    state.offers.append(QJsonObject{{"id"_L1, u"bubble.y"_s}, {"credits"_L1, 100}});
    state.packs =
        QJsonArray{QJsonObject{{"id"_L1, u"pack.x"_s},
                               {"items"_L1, QJsonArray{u"border.gold"_s, u"bubble.x"_s, u"bubble.y"_s}},
                               {"discount_percent"_L1, 30}}};
    state.balances[u"me"_s] = 1000;
    // Makes the shop learn the pack and the added offers; packs[0] below relies on it.
    run(shop_->refresh());
    const PackQuote quote =
        shop_->shop().packs[0].quote(shop_->owned(), [&](const QString& id) { return shop_->priceOf(id); });
    // The three items cost 90 + 100 + 100 = 290 and 30 % off leaves 203. The integer division
    // rounds to the nearest multiple of 5: 20,550 / 500 = 41, times 5 is 205.
    EXPECT_EQ(quote.price, 205);  // (70 × 290 + 250) / 500 × 5

    try {
        // The second argument is the price the buyer agreed to. 150 differs from the current 205,
        // so nothing is bought and the exception carries the price that now holds.
        run(shop_->unlockPack(u"pack.x"_s, 150));
        ADD_FAILURE();
    } catch (const PackUnlockException& e) {
        EXPECT_EQ(e.failure(), PackUnlockFailure::priceChanged);
        EXPECT_EQ(e.credits(), 205);
    }
    const QStringList granted = run(shop_->unlockPack(u"pack.x"_s, quote.price));
    EXPECT_EQ(granted.size(), 3);
    EXPECT_TRUE(shop_->isOwned(u"bubble.y"_s));
    // 1000 − 205: the failed attempt at 150 has cost nothing.
    EXPECT_EQ(credits_->balance(), 795);

    // Nothing missing any more: another 409 reads as done.
    EXPECT_TRUE(run(shop_->unlockPack(u"pack.x"_s, 0)).isEmpty());
    try {
        run(shop_->unlockPack(u"pack.gone"_s, 1));
        ADD_FAILURE();
    } catch (const PackUnlockException& e) {
        EXPECT_EQ(e.failure(), PackUnlockFailure::notForSale);
    }
}

}  // namespace
}  // namespace zt

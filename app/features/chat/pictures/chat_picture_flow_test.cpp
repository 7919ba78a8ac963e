// The picture flow with a fake client and dialogs: a shortage then bought credits sends the same
// request id again, a second shortage passes on, a changed price is confirmed and resent at the new
// cost, a declined dialog ends with nothing; the balance of an answer (or its absence) reaches the
// credits service; "Picture this" that is cancelled starts no job, and one whose chat was left still
// writes the cached message and ends its job. Also the jobs, the reveal timing (450 and 900 ms,
// reduced motion, a job 2 s older than its row, a preload that never loads), `revealFrame`'s ends,
// the rules of who may picture a message, and the generated mark's corner.

#include "features/chat/pictures/chat_picture_flow.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/images/app_images.h"
#include "core/images/generated_mark.h"
#include "core/services/credits_service.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "features/chat/data/datasources/cache_test_support.h"
#include "features/chat/data/datasources/sqlite_message_cache_data_source.h"
#include "features/chat/media/chat_picture_jobs.h"
#include "features/chat/pictures/picture_reveal.h"
#include "libs/async/fake_clock.h"
#include "libs/image_cache/cache_manager.h"
#include "libs/locator/locator.h"
#include "libs/prefs/preferences.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::await;

Attachment picture(const QString& id) {
    Attachment a;
    a.id = id;
    a.url = u"https://cdn.example/"_s + id + u".png"_s;
    a.type = AttachmentType::image;
    a.generated = true;
    return a;
}

// Answers each create with the next scripted outcome and records what it was sent.
class FakeClient : public ChatPictureClient {
public:
    QCoro::Task<ChatPicturePrice> price(QString) override { co_return ChatPicturePrice{}; }
    QCoro::Task<ChatPictureResult> create(ChatPictureRequest request) override {
        // Recorded before the outcome is chosen, so sends that fail are counted too.
        sent.append(request);
        // No outcome left means success, so a test scripts only the failures that come before it.
        if (outcomes.isEmpty()) {
            co_return ChatPictureResult{picture(u"p1"_s), balance};
        }
        // The list stores ChatPictureException by value, so a ChatPictureInsufficientCredits put
        // into it loses its subclass but keeps kind and credits, which is all the flow reads.
        const ChatPictureException next = outcomes.takeFirst();
        throw next;
    }
    QList<ChatPictureRequest> sent;
    QList<ChatPictureException> outcomes;
    std::optional<int> balance = 470;
};

// Replaces the dialogs and the client with scripted ones: asked records which question came with
// which number, and buys, acceptsPrice and sheetAnswers are read at the moment of the call, so a
// test can change an answer between runs.
class ChatPictureFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ChatPictureDialogs& d = ChatPictureDialogs::current();
        d.consent = [](QWidget*) -> QCoro::Task<bool> { co_return true; };
        d.insufficientCredits = [this](QWidget*, int needed) -> QCoro::Task<bool> {
            asked.append(u"credits "_s + QString::number(needed));
            co_return buys;
        };
        d.confirmNewPrice = [this](QWidget*, int price) -> QCoro::Task<bool> {
            asked.append(u"price "_s + QString::number(price));
            co_return acceptsPrice;
        };
        d.sheetForMessage = [this](QWidget*, QString chatId, std::shared_ptr<ChatPictureClient>,
                                   Message m) -> QCoro::Task<std::optional<ChatPictureRequest>> {
            if (!sheetAnswers) {
                co_return std::nullopt;
            }
            co_return ChatPictureRequest::make(chatId, QString(), ChatPictureTier::standard, 15, m.messageId);
        };
        d.client = [this] { return client; };
        ChatPictureJobs::instance().clearForTests();
        ChatPictureJobs::instance().setClock(&clock_);
    }
    void TearDown() override {
        // The replaced functions capture this fixture and the jobs were given its clock, both in
        // objects that outlive the test, so they are reset before the fixture is destroyed.
        ChatPictureDialogs::current() = ChatPictureDialogs::defaults();
        ChatPictureJobs::instance().clearForTests();
        ChatPictureJobs::instance().setClock(nullptr);
        PictureMotion::setReduced(false);
        locator::locator().unregister<CreditsService>();
        locator::locator().unregister<MessageCacheDataSource>();
    }

    std::optional<ChatPictureResult> run(ChatPictureRequest request,
                                         std::function<void(ChatPictureTier, int)> onNewPrice = {}) {
        return await(runChatPicture(&host_, *client, std::move(request), std::move(onNewPrice)));
    }
    static ChatPictureRequest request() {
        return ChatPictureRequest::make(u"c1"_s, u"a balcony"_s, ChatPictureTier::standard, 15);
    }

    async::FakeClock clock_;
    // Has no parent, so window() returns the widget itself and the flow's host check finds a live
    // window.
    QWidget host_;
    std::shared_ptr<FakeClient> client = std::make_shared<FakeClient>();
    QStringList asked;
    bool buys = true;
    bool acceptsPrice = true;
    bool sheetAnswers = true;
};

TEST_F(ChatPictureFlowTest, BoughtCreditsSendTheSameRequestAgainAndASecondShortagePassesOn) {
    // One failure, then success: send 1 is answered with a shortage of 60, the dialog buys, and
    // send 2 goes through.
    client->outcomes = {ChatPictureInsufficientCredits(60)};
    const ChatPictureRequest first = request();
    ASSERT_TRUE(run(first));
    EXPECT_EQ(asked, QStringList{u"credits 60"_s});
    ASSERT_EQ(client->sent.size(), 2);
    EXPECT_EQ(client->sent[1].requestId, first.requestId);
    EXPECT_EQ(client->sent[1], first);

    client->sent.clear();
    // The first shortage uses up the single purchase retry, so the second one is rethrown after
    // exactly two sends.
    client->outcomes = {ChatPictureInsufficientCredits(15), ChatPictureInsufficientCredits(15)};
    EXPECT_TRUE(testing::failsWith<ChatPictureException>(runChatPicture(&host_, *client, request())));
    EXPECT_EQ(client->sent.size(), 2);

    buys = false;
    client->sent.clear();
    client->outcomes = {ChatPictureInsufficientCredits(15)};
    EXPECT_FALSE(run(request()));
    EXPECT_EQ(client->sent.size(), 1);
}

TEST_F(ChatPictureFlowTest, AChangedPriceIsConfirmedAndResentAtItOnceAtMostThreeSends) {
    // Both retries in one run: send 1 costs 15 and learns of 20, send 2 at 20 lacks credits, send
    // 3 at 20 succeeds. The two flags are independent, so using one does not block the other.
    client->outcomes = {ChatPicturePriceChanged(20), ChatPictureInsufficientCredits(20)};
    std::optional<std::pair<ChatPictureTier, int>> told;
    const ChatPictureRequest first = request();
    ASSERT_TRUE(run(first, [&](ChatPictureTier tier, int price) { told = {tier, price}; }));
    EXPECT_EQ(told, (std::pair{ChatPictureTier::standard, 20}));
    EXPECT_EQ(asked, (QStringList{u"price 20"_s, u"credits 20"_s}));
    ASSERT_EQ(client->sent.size(), 3);
    EXPECT_EQ(client->sent[1].expectedCost, 20);
    // The id is compared on the third send, so it has survived both the new cost and the purchase.
    EXPECT_EQ(client->sent[2].requestId, first.requestId);

    acceptsPrice = false;
    client->sent.clear();
    client->outcomes = {ChatPicturePriceChanged(25)};
    EXPECT_FALSE(run(request()));
    EXPECT_EQ(client->sent.size(), 1);
}

TEST_F(ChatPictureFlowTest, TheAnswersBalanceReachesTheCreditsServiceAndAMissingOneIsForgotten) {
    QTemporaryDir dir;
    prefs::Preferences prefs(dir.filePath(u"p.json"_s));
    testing::FakeIdTokenSource tokens;
    HttpService http(tokens, HttpService::UpgradeRequired{}, &clock_);
    auto credits = std::make_shared<CreditsService>(http, prefs, QString());
    locator::locator().registerSingleton<CreditsService>(credits);
    run(request());
    EXPECT_EQ(credits->balance(), 470);
    // The service knows 470 from the run before, which makes the forgetting visible; starting from
    // an unknown balance, the last check would prove nothing.
    client->balance = std::nullopt;
    run(request());
    EXPECT_EQ(credits->balance(), std::nullopt);  // not 0: the next read asks the service
}

TEST_F(ChatPictureFlowTest, ACancelledSheetStartsNoJobAndALeftChatStillGetsItsCachedPicture) {
    Message mine = cache_testing::message(u"c1"_s, u"m1"_s, 1'700'000'000'000);
    sheetAnswers = false;
    int changes = 0;
    QObject::connect(&ChatPictureJobs::instance(), &ChatPictureJobs::changed, &host_, [&] { ++changes; });
    // The flow returns before startPainting when the sheet gives no request, so not one change is
    // signalled. The bloc is null in this test, which the flow treats as a chat that is not open.
    await(pictureThis(&host_, nullptr, mine));
    EXPECT_EQ(changes, 0);

    QTemporaryDir dir;
    prefs::Preferences prefs(dir.filePath(u"p.json"_s));
    auto cache = std::make_shared<SqliteMessageCacheDataSource>(cache_testing::memoryDatabase(), prefs);
    await(cache->cacheMessages({cache_testing::message(u"c1"_s, u"m1"_s, 1'700'000'000'000)}));
    locator::locator().registerSingleton<MessageCacheDataSource>(
        std::static_pointer_cast<MessageCacheDataSource>(cache));
    sheetAnswers = true;
    await(pictureThis(&host_, nullptr, mine));  // no open conversation: the chat was left
    EXPECT_FALSE(ChatPictureJobs::instance().isPainting(u"m1"_s));
    EXPECT_GE(changes, 2);  // started, then stopped
    // The flow detaches the cache write, so pictureThis may finish before the stored message is
    // updated; the test polls instead of reading once.
    ASSERT_TRUE(testing::spinUntil([&] {
        const QList<MessageModel> cached = await(cache->getCachedByIds(u"c1"_s, {u"m1"_s}));
        return !cached.isEmpty() && !cached[0].attachments.isEmpty();
    }));
    EXPECT_TRUE(await(cache->getCachedByIds(u"c1"_s, {u"m1"_s}))[0].attachments[0].generated);
}

TEST(ChatPictureRulesTest, OnlyTheAuthorsDeliveredPlainMessagesMayBePictured) {
    Message base = cache_testing::message(u"c1"_s, u"m1"_s, 1);
    const std::optional<QString> me = u"u1"_s;
    // The unchanged message has to pass first; otherwise the refusals below could have another
    // cause than the one change each makes.
    EXPECT_TRUE(canPictureMessage(base, me));
    EXPECT_FALSE(canPictureMessage(base, std::nullopt));
    EXPECT_FALSE(canPictureMessage(base, u"u2"_s));
    std::vector<std::function<void(Message&)>> spoil = {
        [](Message& m) { m.messageId = u"temp_1"_s; },
        [](Message& m) { m.status = MessageStatus::failed; },
        [](Message& m) { m.status = MessageStatus::sending; },
        [](Message& m) { m.deleted = true; },
        [](Message& m) { m.content = u"   "_s; },
        [](Message& m) { m.diceRoll = DiceRoll{}; },
        [](Message& m) { m.attachments = {picture(u"g"_s)}; },
    };
    // Each change is applied to a fresh copy, so every entry is tested alone and none hides behind
    // an earlier one.
    for (const auto& change : spoil) {
        Message m = base;
        change(m);
        EXPECT_FALSE(canPictureMessage(m, me));
    }
    const QList<Attachment> kept = withAttachment({picture(u"a"_s), picture(u"b"_s)}, picture(u"a"_s));
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[0].id, u"b"_s);
    EXPECT_EQ(kept[1].id, u"a"_s);
}

// Jobs, preloader and motion setting are shared by the process, so each test starts with no jobs
// and its own clock and resets them all afterwards.
class RevealTimingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ChatPictureJobs::instance().clearForTests();
        ChatPictureJobs::instance().setClock(&clock_);
    }
    void TearDown() override {
        ChatPictureJobs::instance().clearForTests();
        ChatPictureJobs::instance().setClock(nullptr);
        ChatPictureJobs::setPreloader({});
        PictureMotion::setReduced(false);
    }
    async::FakeClock clock_;
};

TEST_F(RevealTimingTest, RowsJoinTheRevealWhereItStandsAndLateRowsForgetIt) {
    ChatPictureJobs& jobs = ChatPictureJobs::instance();
    jobs.startPainting(u"m1"_s);
    jobs.reveal(u"m1"_s);
    EXPECT_FALSE(jobs.isPainting(u"m1"_s));
    // A reveal lasts 900 ms, so a row built 450 ms in joins at 450 / 900 = 0.5 instead of starting
    // over.
    clock_.advance(450);
    {
        PictureReveal row(u"m1"_s, new QWidget);
        EXPECT_TRUE(row.playing());
        EXPECT_DOUBLE_EQ(row.progress(), 0.5);
        clock_.advance(450 + 16);  // the next frame after 900 ms finishes the reveal and forgets it
        EXPECT_FALSE(row.playing());
        EXPECT_FALSE(jobs.revealSince(u"m1"_s));
    }
    jobs.reveal(u"m2"_s);
    clock_.advance(900);
    // Built at exactly 900 ms. The end is exclusive, so the row does not play, and building it is
    // enough to drop the reveal.
    PictureReveal late(u"m2"_s, new QWidget);
    EXPECT_FALSE(late.playing());
    EXPECT_FALSE(jobs.revealSince(u"m2"_s));

    PictureMotion::setReduced(true);
    jobs.reveal(u"m3"_s);
    // With reduced motion even a row built at 0 ms does not play, and it forgets the reveal as
    // well.
    PictureReveal still(u"m3"_s, new QWidget);
    EXPECT_FALSE(still.playing());
    EXPECT_FALSE(jobs.revealSince(u"m3"_s));
}

TEST_F(RevealTimingTest, APlaceholderOfAnOlderJobIsOpenAndReducedMotionStandsStill) {
    ChatPictureJobs& jobs = ChatPictureJobs::instance();
    const qint64 started = clock_.nowMs();
    clock_.advance(2000);
    // The placeholder goes by the start of the job, not by its own creation: 2000 ms after the
    // start it is already fully open, while one whose job starts now is closed and invisible.
    PaintingPicture late(started, clock_, 200);
    EXPECT_DOUBLE_EQ(late.lookNow().grow, 1.0);
    PaintingPicture fresh(clock_.nowMs(), clock_, 200);
    EXPECT_DOUBLE_EQ(fresh.lookNow().grow, 0.0);
    EXPECT_DOUBLE_EQ(fresh.lookNow().opacity, 0.0);

    const PaintingLook still = paintingLookAt(123, true);
    EXPECT_EQ(still.grow, 1);
    EXPECT_EQ(still.phase, 0.35);
    EXPECT_EQ(still.pulse, 0.5);
    // 310 ms is half of the growth, and the easing gives 1 - (1 - 0.5)^3 = 1 - 0.125 = 0.875.
    EXPECT_NEAR(paintingLookAt(310, false).grow, 1 - 0.125, 1e-9);  // ease-out-cubic of 0.5

    // Stopping a message that is not painting tells nobody.
    int changes = 0;
    QObject::connect(&jobs, &ChatPictureJobs::changed, &jobs, [&] { ++changes; });
    jobs.stopPainting(u"nobody"_s);
    EXPECT_EQ(changes, 0);
    jobs.startPainting(u"m"_s);
    jobs.stopPainting(u"m"_s);
    EXPECT_EQ(changes, 2);
}

TEST_F(RevealTimingTest, APreloadThatNeverLoadsLetsTheRevealHappenAfterEightSeconds) {
    image_cache::CacheManager& disk = AppImages::managerFor(std::nullopt, u"https://cdn.example/slow.png"_s);
    async::Completer<void> never;
    disk.setFetcher([&never](QUrl) -> QCoro::Task<image_cache::FetchAnswer> {
        // The awaited result is a local of the coroutine frame, so the coroutine can still finish
        // after the fetcher that holds its captures is dropped below.
        async::SharedResult<void> wait = never.result();
        co_await wait;
        co_return image_cache::FetchAnswer{};
    });
    bool done = false;
    auto run = [&]() -> QCoro::Task<void> {
        co_await ChatPictureJobs::instance().preload(u"https://cdn.example/slow.png"_s);
        done = true;
    };
    auto task = run();
    // 7,999 + 1 reaches 8,000 ms. The flag is read right after each step without spinning, so the
    // waiting coroutine must resume within advance().
    clock_.advance(7'999);
    EXPECT_FALSE(done);
    clock_.advance(1);
    EXPECT_TRUE(done);
    // The fetcher refers to never, a local, so it is removed before the test ends; completing
    // never then lets the suspended fetch run to its end.
    disk.setFetcher({});
    never.complete();
}

TEST(RevealFrameTest, StartsInvisibleAndBlurredAndEndsSharpWithoutGlint) {
    const RevealLook start = revealLookAt(0);
    EXPECT_EQ(start.opacity, 0);
    EXPECT_DOUBLE_EQ(start.blurSigma, 14);
    EXPECT_DOUBLE_EQ(start.scale, 0.94);
    EXPECT_FALSE(start.glint);
    const RevealLook end = revealLookAt(1);
    EXPECT_DOUBLE_EQ(end.opacity, 1);
    EXPECT_DOUBLE_EQ(end.blurSigma, 0);
    EXPECT_DOUBLE_EQ(end.scale, 1);
    EXPECT_FALSE(end.glint);
    // The opacity is full before the half-way point, while blur and scale are checked only at the
    // ends; the glint shows in between and at neither end.
    EXPECT_DOUBLE_EQ(revealLookAt(0.46).opacity, 1);
    EXPECT_TRUE(revealLookAt(0.5).glint);
    EXPECT_EQ(revealJoinAt(std::nullopt, 5), std::nullopt);
    // 450 of 900 ms joins at 0.5; at 900 the reveal is over and a row joins nothing, the same
    // answer as for no reveal at all.
    EXPECT_EQ(revealJoinAt(0, 450), 0.5);
    EXPECT_EQ(revealJoinAt(0, 900), std::nullopt);
}

TEST(GeneratedMarkTest, SitsAtTheBottomEndCorner) {
    const QRectF picture(0, 0, 200, 100);
    // Left to right the mark ends 6 before the right edge: 200 - 6 - 22 = 172, and from the bottom
    // 100 - 6 - 22 = 72. Right to left the end is the left edge, so x is 6 and y stays 72.
    EXPECT_EQ(generatedMarkBox(picture, 22, 6, Qt::LeftToRight), QRectF(172, 72, 22, 22));
    EXPECT_EQ(generatedMarkBox(picture, 22, 6, Qt::RightToLeft), QRectF(6, 72, 22, 22));
}

}  // namespace
}  // namespace zt

// The character service against the stand-in: batching by chunks of 50 (and the one-id and 51-id
// cases), the process-wide batch switch after a 404, missing ids not read singly; the bodies of create
// and update; the failures that pass every wrapper (slot limit, refusal, gone, the two picture
// refusals); the banner attach's back-off and give-up on a fake clock; the portrait outcomes and its
// 35 s limit; the portrait price's fallback.

#include "features/character/data/services/character_service.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include "core/cosmetics/appearance.h"
#include "core/errors/picture_exceptions.h"
#include "core/services/http_service.h"
#include "core/services/slot_limit_reached_exception.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/services/testing/held_gate.h"
#include "core/utils/picked_file.h"
#include "features/chat/domain/content_refusal.h"
#include "libs/async/fake_clock.h"
#include "libs/dotenv/dotenv.h"
#include "testing/fake_service/characters_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/service_bases.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using fake::Step;

const QString kPath = fake::base::character + "/characters"_L1;

class CharacterServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stub_.start()) << stub_.errorString().toStdString();
        dotenv::env().loadFromString(u"CHARACTER_API_URL="_s + stub_.url(fake::base::character).toString());
        // The batch switch belongs to the process, not to the service object. Without this reset,
        // a test that gets a 404 from the batch route would leave later tests reading one by one.
        CharacterService::resetBatchRouteForTests();
        http_ = std::make_unique<HttpService>(tokens_, HttpService::UpgradeRequired{}, &clock_);
        service_ = std::make_unique<CharacterService>([this] { ++balanceRefreshes_; }, *http_, &clock_);
    }

    fake::CharactersState& state() { return stub_.state<fake::CharactersState>(); }
    // Stores characters c0 to c(count-1), the same names ids() produces. The leading "c" matters,
    // because singleReads() counts by that prefix.
    void seed(int count) {
        for (int i = 0; i < count; ++i) {
            const QString id = u"c%1"_s.arg(i);
            state().byId[id] = QJsonObject{
                {"character_id"_L1, id}, {"name"_L1, u"N%1"_s.arg(i)}, {"created_by"_L1, u"token-1"_s}};
        }
    }
    QStringList ids(int count) {
        QStringList list;
        for (int i = 0; i < count; ++i) {
            list.append(u"c%1"_s.arg(i));
        }
        return list;
    }
    // One entry per batch request in log order, holding the number of ids it asked for; an empty
    // list means the batch route was not used. The body is dereferenced unchecked, so it must be a
    // JSON object.
    QList<int> batchSizes() {
        QList<int> sizes;
        for (const auto& r : stub_.log().requests(u"POST"_s, kPath + "/batch"_L1)) {
            sizes.append(int(r.jsonObject()->value("ids"_L1).toArray().size()));
        }
        return sizes;
    }
    // Matches by the prefix "/c", so a GET below a character, such as /c0/portrait, counts too,
    // while an id like "gone" does not.
    int singleReads() {
        int n = 0;
        for (const auto& r : stub_.log().requests()) {
            n += r.method == "GET"_L1 && r.path.startsWith(kPath + "/c"_L1) ? 1 : 0;
        }
        return n;
    }
    // Searches from the newest request back. The path is matched by prefix, so sub-routes such as
    // /c0/portrait are included. An empty object comes back both when nothing matched and when the
    // body was not a JSON object.
    QJsonObject lastBody(const QString& method) {
        for (auto it = stub_.log().requests().rbegin(); it != stub_.log().requests().rend(); ++it) {
            if (it->method == method && it->path.startsWith(kPath)) {
                return it->jsonObject().value_or(QJsonObject());
            }
        }
        return {};
    }

    fake::FakeService stub_;
    async::FakeClock clock_;
    testing::FakeIdTokenSource tokens_;
    std::unique_ptr<HttpService> http_;
    std::unique_ptr<CharacterService> service_;
    int balanceRefreshes_ = 0;
};

TEST_F(CharacterServiceTest, ReadsManyIdsInChunksOfFifty) {
    seed(120);
    // A remainder of one id goes to the single route instead of a batch: 120 splits into 50, 50
    // and 20, while 51 gives one batch of 50 and one single read.
    const struct {
        int count;
        QList<int> batches;
        int singles;
    } cases[] = {{120, {50, 50, 20}, 0}, {51, {50}, 1}, {1, {}, 1}};
    for (const auto& c : cases) {
        // The log is emptied so that the counts below belong to this case alone.
        stub_.log().clear();
        QStringList wanted = ids(c.count);
        // The repeat has to be dropped before the ids are split. Otherwise 51 would become 52 and
        // send a second batch of 2, and the case of 1 would send a batch of 2 instead of a single
        // read.
        wanted.append(wanted.first());  // repeats are read once
        const auto found = testing::await(service_->getCharactersByIds(wanted));
        EXPECT_EQ(found.size(), c.count) << c.count;
        EXPECT_EQ(batchSizes(), c.batches) << c.count;
        EXPECT_EQ(singleReads(), c.singles) << c.count;
    }
}

TEST_F(CharacterServiceTest, ABatch404SwitchesTheRouteOffForTheProcess) {
    seed(10);
    state().batchStatus = 404;
    // The call that meets the 404 still returns all ten characters, so it falls back to single
    // reads rather than failing.
    EXPECT_EQ(testing::await(service_->getCharactersByIds(ids(10))).size(), 10);
    EXPECT_FALSE(CharacterService::batchRouteAvailable());
    // The route would answer again from here on, so the lack of batches below is due to the switch
    // and not to the status.
    state().batchStatus = 200;
    stub_.log().clear();
    EXPECT_EQ(testing::await(service_->getCharactersByIds(ids(10))).size(), 10);
    EXPECT_TRUE(batchSizes().isEmpty());
    EXPECT_EQ(singleReads(), 10);
}

TEST_F(CharacterServiceTest, MissingIdsAreNotReadSinglyButUnansweredOnesAre) {
    seed(2);
    auto found = testing::await(service_->getCharactersByIds({u"c0"_s, u"gone"_s}));
    EXPECT_EQ(found.keys(), QStringList{u"c0"_s});
    EXPECT_EQ(singleReads(), 0);
    // Needs its own count, since singleReads() looks only at ids starting with "c".
    EXPECT_EQ(stub_.log().count(u"GET"_s, kPath + "/gone"_L1), 0);

    // This answer holds c0 and says nothing about c1, neither found nor missing, so c1 has to be
    // read on its own.
    stub_.script(u"POST"_s, kPath + "/batch"_L1,
                 {Step::status(200, {{"characters"_L1, QJsonArray{state().byId[u"c0"_s]}}})});
    found = testing::await(service_->getCharactersByIds({u"c0"_s, u"c1"_s}));
    EXPECT_EQ(found.keys(), (QStringList{u"c0"_s, u"c1"_s}));
    EXPECT_EQ(stub_.log().count(u"GET"_s, kPath + "/c1"_L1), 1);
}

TEST_F(CharacterServiceTest, CreateLeavesEmptyValuesOutAndUpdateSendsThemToClear) {
    CharacterFields fields;
    fields.name = u"Wren"_s;
    // An optional holding an empty text is different from an unset one: create drops it, update
    // sends it. The same goes for the empty list below.
    fields.description = u""_s;
    fields.profileSections = QList<ProfileSection>();
    fields.tag = u"wren"_s;
    const QJsonObject created = testing::await(service_->createCharacter(fields));
    // The whole body is compared, so an extra key, such as one for an unset field, would fail here
    // as well.
    EXPECT_EQ(lastBody(u"POST"_s), (QJsonObject{{"name"_L1, u"Wren"_s}, {"tag"_L1, u"wren"_s}}));
    EXPECT_EQ(created.value("created_by"_L1), u"token-1"_s);

    const QString id = created.value("character_id"_L1).toString();
    testing::await(service_->updateCharacter(id, fields));
    EXPECT_EQ(lastBody(u"PUT"_s), (QJsonObject{{"name"_L1, u"Wren"_s},
                                               {"description"_L1, u""_s},
                                               {"profile_sections"_L1, QJsonArray()},
                                               {"tag"_L1, u"wren"_s}}));
    CharacterFields positions;
    // The 0 checks that a position of zero is sent as a value and not dropped as if it were empty.
    positions.prosePositions = ProsePositions{1, 0};
    testing::await(service_->updateCharacter(id, positions));
    EXPECT_EQ(lastBody(u"PUT"_s),
              (QJsonObject{{"personality_position"_L1, 1}, {"background_position"_L1, 0}}));
}

TEST_F(CharacterServiceTest, TypedFailuresPassTheWrappersUnchanged) {
    seed(1);
    CharacterFields refused;
    refused.name = u"forbidden name"_s;
    EXPECT_TRUE(testing::failsWith<ContentRefusalException>(service_->createCharacter(refused)));
    EXPECT_TRUE(testing::failsWith<ContentRefusalException>(service_->updateCharacter(u"c0"_s, refused)));
    // The seeded c0 already fills the limit of one, so the next create finds no free slot.
    state().characterSlotLimit = 1;
    CharacterFields fine;
    fine.name = u"Fine"_s;
    try {
        testing::await(service_->createCharacter(fine));
        ADD_FAILURE() << "the create passed";
    } catch (const SlotLimitReachedException& e) {
        EXPECT_EQ(e.message(), u"You have no free character slot."_s);
    }
    EXPECT_TRUE(testing::failsWith<CharacterGoneException>(service_->getCharacter(u"nobody"_s)));
    // A 500, unlike the 404 above, has no type of its own. It goes through the wrapper, which puts
    // its prefix in front and keeps the status number in the text.
    stub_.script(u"GET"_s, kPath + "/c0"_L1, {Step::status(500)});
    try {
        testing::await(service_->getCharacter(u"c0"_s));
        ADD_FAILURE() << "the read passed";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().startsWith("Failed to load character: "_L1)) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("500"_L1));
    }

    state().avatarStatus = 402;
    EXPECT_TRUE(
        testing::failsWith<AnimatedPictureCreditsException>(service_->setCharacterAvatar(u"c0"_s, u"i"_s)));
    state().avatarStatus = 422;
    EXPECT_TRUE(
        testing::failsWith<PictureNotAllowedException>(service_->setCharacterAvatar(u"c0"_s, u"i"_s)));
    // The refused picture changes must not trigger the balance callback; only the accepted one
    // below raises the count to 1.
    EXPECT_EQ(balanceRefreshes_, 0);
    state().avatarStatus = 0;
    testing::await(service_->setCharacterAvatar(u"c0"_s, u"i"_s));
    EXPECT_EQ(balanceRefreshes_, 1);
    // A 422 whose text is just the bare word is not taken for the picture refusal.
    EXPECT_FALSE(PictureNotAllowedException::isIn(422, "picture_not_allowed"));
}

TEST_F(CharacterServiceTest, TheBannerAttachBacksOffAndGivesUpAfterFortyFiveSeconds) {
    seed(1);
    // Far more rejections than attempts fit into the window, so the upload can end only by giving
    // up.
    state().bannerRejections = 1000;
    QTemporaryDir dir;
    QFile picture(dir.filePath(u"b.jpg"_s));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.write("jpeg bytes");
    // Closing flushes the bytes to disk before the service opens the file by name.
    picture.close();

    const qint64 start = clock_.monotonicMs();
    // The type the screen read from the bytes goes with the picture, whatever the file is called.
    auto result = testing::started(service_->uploadCharacterBanner(
        u"c0"_s, PickedFile(picture.fileName()).withMimeType(u"image/gif"_s), BannerFraming{0.2, 0.4, 1.5}));
    const QString attach = kPath + "/c0/banner"_L1;
    QList<qint64> waits;
    for (int attempt = 1;; ++attempt) {
        // Waits until attach number `attempt` is logged and the back-off is the one armed timer.
        // The HTTP client shares this clock, so a timer with 60000 ms left is not mistaken for a
        // back-off, which is at most 4000.
        ASSERT_TRUE(testing::spinUntil([&] {
            return result->done || (stub_.log().count(u"PUT"_s, attach) == attempt &&
                                    clock_.armedTimerCount() == 1 && clock_.msUntilNextTimer() != 60000);
        }));
        if (result->done) {
            break;
        }
        // The wait is read before the clock moves, then the clock advances by exactly that much.
        // Nothing else moves it, so the elapsed time equals the sum of the waits.
        waits.append(*clock_.msUntilNextTimer());
        clock_.advance(waits.last());
    }
    ASSERT_GE(waits.size(), 5);
    // 1000 × 1.5^3 is 3375; the next step would be 5062.5 and is capped at 4000.
    EXPECT_EQ(waits.mid(0, 5), (QList<qint64>{1000, 1500, 2250, 3375, 4000}));
    for (qint64 wait : waits.mid(5)) {
        EXPECT_EQ(wait, 4000);
    }
    // The first four waits add up to 8125 ms, and ten more of 4000 bring the total to 48125, past
    // the window of 45000. Before the last wait it was 44125, still inside, so a wait may begin
    // within the window and end beyond it.
    EXPECT_GT(clock_.monotonicMs() - start, CharacterService::kBannerWindowMs);
    EXPECT_LE(clock_.monotonicMs() - start - waits.last(), CharacterService::kBannerWindowMs);
    // Rethrowing a null exception pointer is undefined behaviour, so the error has to be present
    // before the next step.
    ASSERT_TRUE(result->error);
    try {
        std::rethrow_exception(result->error);
    } catch (const AppearanceException& e) {
        EXPECT_EQ(e.failure(), AppearanceFailure::generic);
        EXPECT_EQ(e.detail(), u"HTTP 400"_s);
    }
    // Taken from the last attach, which shows that repeats still carry the framing.
    const QJsonObject body = stub_.log().requests(u"PUT"_s, attach).back().jsonObject().value();
    EXPECT_EQ(body.value("framing"_L1).toObject().value("zoom"_L1).toDouble(), 1.5);
    const auto asked = stub_.log().requests(u"POST"_s, kPath + "/c0/banner/upload-url"_L1);
    // One upload address for the whole run: only the attach is repeated, not the steps before it.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked.front().jsonObject().value().value("file_type"_L1).toString(), u"image/gif"_s);
    for (const auto& request : stub_.log().requests()) {
        if (request.method == u"PUT"_s && request.path.startsWith(u"/storage/"_s)) {
            EXPECT_EQ(request.header("Content-Type"), QByteArray("image/gif"));
        }
    }
    EXPECT_EQ(CharacterService::bannerRetryDelayMs(3), 3375);
    // 1000 × 1.5^40 is about 1.1 × 10^10, more than a 32-bit int holds, so the cap has to work for
    // large attempt numbers too.
    EXPECT_EQ(CharacterService::bannerRetryDelayMs(40), 4000);
}

TEST_F(CharacterServiceTest, PortraitOutcomes) {
    seed(1);
    // Turns each way a portrait request can end into a text for the table below. The handlers for
    // the two failures that carry data must stand before the one for their base class, which would
    // otherwise catch them first.
    const auto outcome = [&](const QString& answer) -> QString {
        state().portraitAnswer = answer;
        try {
            testing::await(service_->createPortrait(u"c0"_s, u"tall"_s, u"   "_s, std::nullopt, 25,
                                                    PortraitTier::standard));
            return u"painted"_s;
        } catch (const PortraitInsufficientCredits& e) {
            return u"credits %1"_s.arg(e.expectedCost());
        } catch (const PortraitFailed& e) {
            return e.network() ? u"failed network"_s : u"failed"_s;
        } catch (const PortraitException& e) {
            return QString::fromLatin1(e.name());
        }
    };
    // 400 and 500 both end as a plain failure with the network flag off, since an answer did
    // arrive. For 402 the exception returns the expected cost passed in the call, 25.
    const struct {
        const char* answer;
        const char* outcome;
    } cases[] = {{"", "painted"},
                 {"nothing", "PortraitNothingToDraw"},
                 {"refused", "PortraitRefused"},
                 {"real", "PortraitRealPerson"},
                 {"400", "failed"},
                 {"402", "credits 25"},
                 {"409", "PortraitNoFreeSlot"},
                 {"429", "PortraitRateLimited"},
                 {"500", "failed"}};
    for (const auto& c : cases) {
        EXPECT_EQ(outcome(QString::fromLatin1(c.answer)), QString::fromLatin1(c.outcome)) << c.answer;
    }
    // The body of the last case. The note of three spaces counts as no note and is left out.
    const QJsonObject sent = lastBody(u"POST"_s);
    EXPECT_FALSE(sent.contains("note"_L1));
    EXPECT_FALSE(sent.contains("quality"_L1));
    // An absent key reads as undefined, for which isNull() is false, so this holds only if the
    // personality was sent as an explicit null.
    EXPECT_TRUE(sent.value("personality"_L1).isNull());

    state().portraitAnswer.clear();
    testing::await(service_->createPortrait(u"c0"_s, std::nullopt, u"smiling"_s, std::nullopt, 25,
                                            PortraitTier::detailed));
    EXPECT_EQ(lastBody(u"POST"_s).value("quality"_L1), qualityOf(PortraitTier::detailed));
    EXPECT_EQ(lastBody(u"POST"_s).value("note"_L1), u"smiling"_s);
}

TEST_F(CharacterServiceTest, APortraitThatHangsIsAbandonedAfterThirtyFiveSeconds) {
    seed(1);
    stub_.script(u"POST"_s, kPath + "/c0/portrait"_L1, {Step::hang()});
    auto result = testing::started(
        service_->createPortrait(u"c0"_s, u"tall"_s, std::nullopt, std::nullopt, 10, PortraitTier::standard));
    ASSERT_TRUE(testing::spinUntil([&] { return stub_.heldCount() == 1; }));
    clock_.advance(CharacterService::kPortraitLimitMs - 1);
    // The result is ignored because running out is expected here: the spin gives a too early
    // ending the chance to show. At 34999 ms the request must still be open, and 1 ms more ends
    // it.
    testing::spinUntil([&] { return result->done; }, 100);
    EXPECT_FALSE(result->done);
    clock_.advance(1);
    ASSERT_TRUE(testing::spinUntil([&] { return result->done; }));
    try {
        std::rethrow_exception(result->error);
    } catch (const PortraitFailed& e) {
        // Running into the limit is reported like a lost connection, unlike the 500 in the
        // outcomes table.
        EXPECT_TRUE(e.network());
    }
    stub_.releaseAll();
}

TEST_F(CharacterServiceTest, APortraitPriceOtherThan200IsTenCredits) {
    seed(1);
    EXPECT_EQ(testing::await(service_->getPortraitPrice(u"c0"_s)), (PortraitPrice{10, 25, 100}));
    stub_.script(u"GET"_s, kPath + "/c0/portrait"_L1, {Step::status(500)});
    // A failed price request does not throw: it yields the default of 10 credits with the detailed
    // price and the balance left unset.
    EXPECT_EQ(testing::await(service_->getPortraitPrice(u"c0"_s)),
              (PortraitPrice{10, std::nullopt, std::nullopt}));
    EXPECT_EQ(PortraitPrice::fromJson({}).credits, 10);
    EXPECT_EQ(PortraitPrice{}.withBalance(5).balance, 5);
}

}  // namespace
}  // namespace zt

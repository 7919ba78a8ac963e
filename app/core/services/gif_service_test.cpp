// The GIF service on the stand-in: the first trending page kept 300 s per filter value on a fake
// clock and emptied by a new locale, force refresh, the query table (percent-encoding, the untrimmed
// query, the country code), a blank query sending nothing, the reading rules (variant orders, ids,
// non-object elements, items without pictures, missing "has_next"), failures with their prefixes
// and without the key, the time-out of a hung request, recent searches (trim, lower case, 20,
// moving to the front) and the move of the lists kept before they were per user.
#include "core/services/gif_service.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include "core/errors/app_exception.h"
#include "core/errors/error_messages.h"
#include "libs/async/fake_clock.h"
#include "libs/prefs/preferences.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/gifs_state.h"
#include "testing/fake_service/service_bases.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// Steps are scripted under this form with the placeholder in the path, while the request log is
// counted under the paths with the real test key below.
const QString kTrending = fake::base::klipy + "/<key>/gifs/trending"_L1;
const QString kSearch = fake::base::klipy + "/<key>/gifs/search"_L1;
// The paths as sent, for counting.
const QString kTrendingSent = fake::base::klipy + u"/"_s + fake::GifsState::kTestKey + u"/gifs/trending"_s;
const QString kSearchSent = fake::base::klipy + u"/"_s + fake::GifsState::kTestKey + u"/gifs/search"_s;

// Members are destroyed in reverse order, so the service goes first, before the clock, network
// manager and preferences it holds by reference, and the temporary directory outlives the
// preferences stored in it.
class GifServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stub_.start()) << stub_.errorString().toStdString();
        prefs_ = std::make_unique<prefs::Preferences>(dir_.filePath(u"prefs.json"_s));
    }
    // Builds the service on the first call and returns the same one afterwards, so the time-out
    // counts only in the call that builds it. The key is copied into the config at that moment,
    // whereas the filter is read through the lambda at each request, so a test can flip it at any
    // time.
    GifService& service(int timeoutMs = GifService::kTransferTimeoutMs) {
        if (!service_)
            service_ = std::make_unique<GifService>(
                [this] { return filterOn_; }, *prefs_,
                GifService::Config{stub_.url(fake::base::klipy).toString(), key_, timeoutMs}, &network_,
                clock_);
        return *service_;
    }
    int trendingAsks() { return stub_.log().count(u"GET"_s, kTrendingSent); }
    fake::Request lastRequest() { return stub_.log().requests().back(); }
    // The failure text of a fetch that is expected to fail.
    QString failureOf(QCoro::Task<GifPage>&& task) {
        // The task is awaited inside the try because its exception surfaces at the await. An
        // unexpected success records a non-fatal failure and returns an empty text, so the calling
        // test still runs to its end.
        try {
            testing::await(std::move(task));
        } catch (const Exception& failure) {
            return failure.message();
        }
        ADD_FAILURE() << "the fetch succeeded";
        return {};
    }

    QTemporaryDir dir_;
    fake::FakeService stub_;
    QNetworkAccessManager network_;
    async::FakeClock clock_;
    std::unique_ptr<prefs::Preferences> prefs_;
    QString key_ = fake::GifsState::kTestKey;
    bool filterOn_ = true;
    std::unique_ptr<GifService> service_;
};

TEST_F(GifServiceTest, KeepsTheFirstTrendingPageForFiveMinutesPerFilterValue) {
    const GifPage first = testing::await(service().getTrendingGifs());
    ASSERT_FALSE(first.results.isEmpty());
    EXPECT_FALSE(first.hasNext);

    // One millisecond short of kTrendingCacheMs (300'000), so the second call is still answered
    // from memory and the count stays at 1.
    clock_.advance(299'999);
    const GifPage cached = testing::await(service().getTrendingGifs());
    EXPECT_EQ(trendingAsks(), 1);
    EXPECT_EQ(cached.results, first.results);
    EXPECT_TRUE(cached.hasNext) << "the cache keeps no has_next";

    testing::await(service().getTrendingGifs(true));
    EXPECT_EQ(trendingAsks(), 2) << "force refresh";

    // The kept page is fresh but was fetched with the filter on. Its stored filter value no longer
    // matches, so a third request goes out.
    filterOn_ = false;
    testing::await(service().getTrendingGifs());
    EXPECT_EQ(trendingAsks(), 3);
    EXPECT_EQ(lastRequest().query.queryItemValue(u"content_filter"_s), u"off"_s);

    // The page fetched with the filter off is now exactly 300'000 ms old and is asked for again.
    // The limit is therefore exclusive: an age of 299'999 is kept, 300'000 is not.
    clock_.advance(300'000);
    testing::await(service().getTrendingGifs());
    EXPECT_EQ(trendingAsks(), 4) << "300 s old";
}

TEST_F(GifServiceTest, ALocaleChangeEmptiesTheCacheAndSendsItsCountry) {
    testing::await(service().getTrendingGifs());
    EXPECT_EQ(lastRequest().query.queryItemValue(u"locale"_s), u"us"_s);
    // Setting the text that is already the default must not empty the cache, or the count below
    // would be 2.
    service().setLocale(u"en_US"_s);
    testing::await(service().getTrendingGifs());
    EXPECT_EQ(trendingAsks(), 1) << "the same locale changes nothing";
    service().setLocale(u"de_DE"_s);
    testing::await(service().getTrendingGifs());
    EXPECT_EQ(trendingAsks(), 2);
    EXPECT_EQ(lastRequest().query.queryItemValue(u"locale"_s), u"de"_s);

    // "pt_BR" shows that the country is taken and not the language, and "zh_Hant_TW" that the last
    // piece counts, not the second. "de_" has an empty last piece and falls back to "us", like the
    // texts without an underscore.
    const struct {
        const char* locale;
        const char* country;
    } cases[] = {{"en_US", "us"},      {"pt_BR", "br"}, {"en", "us"},
                 {"zh_Hant_TW", "tw"}, {"de_", "us"},   {"", "us"}};
    for (const auto& c : cases)
        EXPECT_EQ(GifService::countryCode(QString::fromUtf8(c.locale)), QString::fromUtf8(c.country))
            << c.locale;
}

TEST_F(GifServiceTest, SendsTheQueryTableAndTheKeyInThePath) {
    // A raw "&" would end the q parameter after " Cats ", so this query arrives whole only if it
    // is percent-encoded. The outer spaces show that it is not trimmed on the way.
    testing::await(service().searchGifs(u" Cats & dogs "_s));
    const fake::Request sent = lastRequest();
    EXPECT_EQ(sent.path, fake::base::klipy + u"/"_s + key_ + u"/gifs/search"_s);
    EXPECT_EQ(sent.query.queryItemValue(u"q"_s, QUrl::FullyDecoded), u" Cats & dogs "_s) << "untrimmed";
    EXPECT_EQ(sent.query.queryItemValue(u"page"_s), u"1"_s);
    EXPECT_EQ(sent.query.queryItemValue(u"per_page"_s), u"30"_s);
    EXPECT_EQ(sent.query.queryItemValue(u"customer_id"_s), service().customerId());
    EXPECT_EQ(sent.query.queryItemValue(u"content_filter"_s), u"medium"_s);
    EXPECT_EQ(sent.query.queryItemValue(u"format_filter"_s, QUrl::FullyDecoded), u"gif,webp"_s);
    EXPECT_TRUE(sent.header("Authorization").isEmpty());

    const QString customer = service().customerId();
    EXPECT_EQ(prefs_->getString(u"klipy_customer_id"_s), customer);
    // A second service on the same preferences must read the stored id instead of making a new
    // one. It sends nothing, so an empty config is enough.
    GifService again([] { return true; }, *prefs_, {}, &network_, clock_);
    EXPECT_EQ(again.customerId(), customer) << "one id per installation";
}

// A query of spaces only gives the default page (no results, page 1, no next) without a request,
// although other queries keep their outer spaces when sent.
TEST_F(GifServiceTest, ABlankQuerySendsNothing) {
    const GifPage page = testing::await(service().searchGifs(u"   "_s));
    EXPECT_EQ(page, GifPage{});
    EXPECT_EQ(stub_.log().count(u"GET"_s, kSearchSent), 0);
}

TEST_F(GifServiceTest, ReadsItemsByTheVariantOrders) {
    // Builds one element of the service's answer. Keys in `extra` are inserted last, so they
    // replace the default slug or file if they have the same name.
    const auto item = [](QJsonObject file, QJsonObject extra = {}) {
        QJsonObject object{{"slug"_L1, u"s"_s}, {"file"_L1, file}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            object.insert(it.key(), it.value());
        return object;
    };
    // Width and height are doubles so that a case can pass a fraction.
    const auto pic = [](const char* url, double w, double h, int size = 10) {
        return QJsonObject{
            {"url"_L1, QLatin1String(url)}, {"width"_L1, w}, {"height"_L1, h}, {"size"_L1, size}};
    };
    // With neither "hd" nor "md", the full address falls back to the "sm" picture, which is also
    // the preview, and the thumbnail takes "xs". The 90 by 70 size goes to the preview fields
    // alone.
    const GifResult smallOnly = GifResult::fromKlipyJson(
        item(QJsonObject{{"sm"_L1, QJsonObject{{"webp"_L1, pic("sm.webp", 90, 70)}}},
                         {"xs"_L1, QJsonObject{{"gif"_L1, pic("xs.gif", 40, 30)}}}}));
    EXPECT_EQ(smallOnly.url, u"sm.webp"_s);
    EXPECT_EQ(smallOnly.previewUrl, u"sm.webp"_s);
    EXPECT_EQ(smallOnly.thumbnailUrl, u"xs.gif"_s);
    EXPECT_EQ(smallOnly.previewWidth, 90);
    EXPECT_EQ(smallOnly.previewHeight, 70);
    EXPECT_EQ(smallOnly.width, 0) << "read from the full variant only";
    EXPECT_EQ(smallOnly.height, 0);
    EXPECT_FALSE(smallOnly.fileSize);

    // The "hd" entry is passed over for its empty address, so "md" becomes the full picture, its
    // gif preferred to its webp. The preview takes "sm" although "md" exists, and the thumbnail
    // falls back to "sm" because there is no "xs".
    const GifResult full = GifResult::fromKlipyJson(item(
        QJsonObject{
            {"hd"_L1, QJsonObject{{"gif"_L1, pic("", 1, 1)}}},  // an empty url does not count
            {"md"_L1, QJsonObject{{"gif"_L1, pic("md.gif", 200.7, 150)}, {"webp"_L1, pic("md.webp", 1, 1)}}},
            {"sm"_L1, QJsonObject{{"gif"_L1, pic("sm.gif", 2, 2)}}}},
        QJsonObject{{"title"_L1, u"T"_s}}));
    EXPECT_EQ(full.url, u"md.gif"_s);
    EXPECT_EQ(full.width, 0) << "a fraction is no size";
    EXPECT_EQ(full.height, 150);
    EXPECT_EQ(full.previewUrl, u"sm.gif"_s);
    EXPECT_EQ(full.thumbnailUrl, u"sm.gif"_s);
    EXPECT_EQ(full.fileSize, 10);
    EXPECT_EQ(full.title, u"T"_s);
    EXPECT_EQ(full.source, u"klipy"_s);

    // The slug wins over the id, a numeric id is turned into text, and an item with neither gets
    // an empty id.
    EXPECT_EQ(GifResult::fromKlipyJson(QJsonObject{{"id"_L1, 42}}).id, u"42"_s);
    EXPECT_EQ(GifResult::fromKlipyJson(QJsonObject{{"slug"_L1, u"x"_s}, {"id"_L1, 42}}).id, u"x"_s);
    EXPECT_EQ(GifResult::fromKlipyJson(QJsonObject{}).id, QString());

    const GifPage noNext = GifService::readPage(R"({"data":{"data":[]}})", 3);
    EXPECT_EQ(noNext.page, 3);
    EXPECT_FALSE(noNext.hasNext);
    EXPECT_EQ(GifService::readPage(R"({"data":{"current_page":2,"has_next":true}})", 1).page, 2);
    // Each value must fall back to the asked page 1. Plain conversions would give 2 for 2.9 by
    // dropping the fraction, and 2 for 4294967298 (2^32 + 2) by keeping the low 32 bits. 1e19 is
    // beyond a signed 64-bit integer, and the last one is a string.
    for (const char* page : {"2.9", "1e19", "4294967298", "\"2\""}) {
        EXPECT_EQ(GifService::readPage(QByteArray(R"({"data":{"current_page":)") + page + "}}", 1).page, 1)
            << page;
    }
}

TEST_F(GifServiceTest, SkipsNonObjectsAndItemsWithoutPictures) {
    auto& state = stub_.state<fake::GifsState>();
    state.nonObjectElements = true;
    state.itemWithoutPictures = true;
    const GifPage page = testing::await(service().getTrendingGifs());
    // The result count equals the catalogue alone, so neither the non-object elements nor the item
    // without pictures became a result.
    EXPECT_EQ(page.results.size(), qsizetype(state.catalogue.size()));
    for (const GifResult& gif : page.results)
        EXPECT_FALSE(gif.previewUrl.isEmpty());
}

TEST_F(GifServiceTest, FailuresCarryThePrefixAndNeverTheKey) {
    auto& state = stub_.state<fake::GifsState>();
    state.failStatus = 500;
    EXPECT_EQ(failureOf(service().getTrendingGifs()), u"Failed to get trending GIFs: 500"_s);
    EXPECT_EQ(failureOf(service().searchGifs(u"cat"_s)), u"Failed to search GIFs: 500"_s);
    // The status failure is switched off first, so that the next failure comes from reading the
    // body.
    state.failStatus = 0;
    state.notJson = true;
    EXPECT_TRUE(failureOf(service().getTrendingGifs()).startsWith(u"Failed to get trending GIFs: "_s));
    state.notJson = false;

    // A connection closed without an answer (Qt sends a GET a second time once by itself).
    stub_.script(u"GET"_s, kSearch, {fake::Step::drop(), fake::Step::drop()});
    const QString dropped = failureOf(service().searchGifs(u"cat"_s));
    EXPECT_TRUE(dropped.startsWith(u"Failed to search GIFs: "_s)) << dropped.toStdString();
    EXPECT_FALSE(dropped.contains(key_)) << dropped.toStdString();
    // Qt's reasons may quote the address, key included.
    EXPECT_EQ(
        service().withoutKey(u"Error transferring https://gifs.example/api/v1/"_s + key_ + u"/gifs/search"_s),
        u"Error transferring https://gifs.example/api/v1/<key>/gifs/search"_s);

    // The running service holds its own copy of the key, so it must be dropped and built again to
    // see the empty one. The missing-key text is compared whole: it carries no "Failed to" prefix.
    key_.clear();
    service_.reset();
    EXPECT_FALSE(service().isConfigured());
    EXPECT_EQ(failureOf(service().getTrendingGifs()),
              u"KLIPY API key not configured. Add KLIPY_API_KEY_ANDROID / KLIPY_API_KEY_IOS to .env"_s);
}

TEST_F(GifServiceTest, AHungRequestEndsWithATimeOut) {
    stub_.script(u"GET"_s, kTrending, {fake::Step::hang()});
    try {
        // This is the first service() call of the test, so the 300 ms reach the config in place of
        // the 60 seconds.
        testing::await(service(300).getTrendingGifs());
        ADD_FAILURE() << "a hung request succeeded";
    } catch (const NetworkException& failure) {
        EXPECT_EQ(ErrorMessages::getErrorMessage(failure), u"Request timed out. Please try again."_s);
        EXPECT_FALSE(failure.message().contains(key_));
    }
    stub_.releaseAll();
}

TEST_F(GifServiceTest, KeepsTwentyRecentSearchesPerUser) {
    service().useAccount(u"u1"_s);
    testing::await(service().addToRecentSearches(u" Cats "_s));
    EXPECT_EQ(service().recentSearches(), QStringList{u"cats"_s});
    testing::await(service().addToRecentSearches(u"   "_s));
    // With "cats" already in the list these make 21 entries, one over the limit, and "cats" is the
    // oldest. Afterwards the list runs from q20 down to q1.
    for (int i = 1; i <= 20; ++i)
        testing::await(service().addToRecentSearches(u"q%1"_s.arg(i)));
    ASSERT_EQ(service().recentSearches().size(), 20);
    EXPECT_FALSE(service().recentSearches().contains(u"cats"_s)) << "the 21st drops the oldest";
    // Lower-cased to "q5", which is already in the list, so the entry moves to the front instead
    // of appearing twice.
    testing::await(service().addToRecentSearches(u"Q5"_s));
    EXPECT_EQ(service().recentSearches().first(), u"q5"_s);
    EXPECT_EQ(service().recentSearches().count(u"q5"_s), 1);
    // Reads the preferences directly to show that the new order was stored and not just kept in
    // memory.
    const QJsonArray stored =
        QJsonDocument::fromJson(prefs_->getString(u"gif_recent_searches_u1"_s).value_or(QString()).toUtf8())
            .array();
    EXPECT_EQ(stored.first().toString(), u"q5"_s);

    // Signing out empties the lists in memory but leaves the stored ones, so the same user gets
    // all 20 back below.
    service().useAccount(std::nullopt);
    EXPECT_TRUE(service().recentSearches().isEmpty());
    service().useAccount(u"u1"_s);
    EXPECT_EQ(service().recentSearches().size(), 20);
}

TEST_F(GifServiceTest, MovesTheListsKeptBeforeThePerUserKeys) {
    GifResult gif;
    gif.id = u"g1"_s;
    gif.previewUrl = u"https://gifs.example/g1.webp"_s;
    // The file size is set and the duration is not, so the round trip at the end covers an
    // optional with a value and one stored as null.
    gif.fileSize = 12;
    prefs_->setString(u"gif_recent_searches"_s, uR"(["old"])"_s);
    prefs_->setString(u"gif_favorites"_s,
                      QString::fromUtf8(QJsonDocument(QJsonArray{gif.toJson()}).toJson()));
    // This user already has searches of their own but no favourites. The old searches are
    // therefore dropped in favour of "mine", the old favourites are moved over, and both old keys
    // disappear.
    prefs_->setString(u"gif_recent_searches_u2"_s, uR"(["mine"])"_s);

    service().useAccount(u"u2"_s);
    EXPECT_EQ(service().recentSearches(), QStringList{u"mine"_s}) << "a per-user list is kept";
    EXPECT_EQ(service().favoriteGifs(), QList<GifResult>{gif});
    EXPECT_FALSE(prefs_->contains(u"gif_recent_searches"_s));
    EXPECT_FALSE(prefs_->contains(u"gif_favorites"_s));
    EXPECT_TRUE(prefs_->contains(u"gif_favorites_u2"_s));
    EXPECT_EQ(GifResult::fromJson(gif.toJson()), gif);
    EXPECT_EQ(gif.toJson().keys().size(), 12);
}

// The account id in the per-user keys is encoded like in every other per-account key, so an id
// cannot reach into another key; an id of letters, digits and dashes reads as it is, and lists
// written under the raw id before are read and moved.
TEST_F(GifServiceTest, PerUserKeysEncodeTheAccountIdAndMoveTheRawOnes) {
    // The dot is written as %2E, its hexadecimal code, in the key.
    service().useAccount(u"u.1"_s);
    testing::await(service().addToRecentSearches(u"cats"_s));
    EXPECT_TRUE(prefs_->contains(u"gif_recent_searches_u%2E1"_s));
    EXPECT_FALSE(prefs_->contains(u"gif_recent_searches_u.1"_s));

    // Written under the raw id. The underscore encodes to %5F, so the list has to move to another
    // key when the account is chosen.
    prefs_->setString(u"gif_recent_searches_a_b"_s, uR"(["kept"])"_s);
    service().useAccount(u"a_b"_s);
    EXPECT_EQ(service().recentSearches(), QStringList{u"kept"_s});
    EXPECT_FALSE(prefs_->contains(u"gif_recent_searches_a_b"_s));
    EXPECT_TRUE(prefs_->contains(u"gif_recent_searches_a%5Fb"_s));

    // Hexadecimal digits and dashes encode to themselves, so the raw and the encoded key are the
    // same. A move that removed the raw key after writing would lose the list here.
    const QString uuid = u"0b7c6d2e-3f4a-4b5c-8d9e-0f1a2b3c4d5e"_s;
    prefs_->setString(u"gif_recent_searches_"_s + uuid, uR"(["same"])"_s);
    service().useAccount(uuid);
    EXPECT_EQ(service().recentSearches(), QStringList{u"same"_s});
    EXPECT_TRUE(prefs_->contains(u"gif_recent_searches_"_s + uuid)) << "the usual ids keep their keys";
}

}  // namespace
}  // namespace zt

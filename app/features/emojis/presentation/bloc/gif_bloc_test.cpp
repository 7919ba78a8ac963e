// The GIF state holder over the real repository and service on the stand-in: trending then a search
// then clearing back to trending (served from memory), a blank query as a clear, every search
// recorded, errors keeping the shown GIFs with the retry of each kind, and overlapping searches
// where only the latest query's answer is shown.
#include "features/emojis/presentation/bloc/gif_bloc.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include "features/emojis/data/gif_repository.h"
#include "libs/async/fake_clock.h"
#include "libs/prefs/preferences.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/gifs_state.h"
#include "testing/fake_service/service_bases.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

const QString kTrending = fake::base::klipy + "/<key>/gifs/trending"_L1;
// The pattern given to script(), with <key> in the place of the key segment.
const QString kSearch = fake::base::klipy + "/<key>/gifs/search"_L1;
// The paths as sent, for counting.
const QString kTrendingSent = fake::base::klipy + u"/"_s + fake::GifsState::kTestKey + u"/gifs/trending"_s;
const QString kSearchSent = fake::base::klipy + u"/"_s + fake::GifsState::kTestKey + u"/gifs/search"_s;

// Counts the search answers that reached the state holder.
struct CountingRepository : GifRepositoryImpl {
    using GifRepositoryImpl::GifRepositoryImpl;
    // The count rises just before the answer is passed on to the holder. It gives a test something
    // to wait for when the holder drops the answer and its state does not change.
    QCoro::Task<GifPage> searchGifs(QString query, int page) override {
        QCoro::Task<GifPage> asking = GifRepositoryImpl::searchGifs(std::move(query), page);
        GifPage result = co_await std::move(asking);
        ++searchesAnswered;
        co_return result;
    }
    int searchesAnswered = 0;
};

// The holder refers to the repository and that to the service, so the declaration order lets each
// be destroyed before what it uses.
class GifBlocTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stub_.start()) << stub_.errorString().toStdString();
        prefs_ = std::make_unique<prefs::Preferences>(dir_.filePath(u"prefs.json"_s));
        service_ = std::make_unique<GifService>(
            [] { return true; }, *prefs_,
            GifService::Config{stub_.url(fake::base::klipy).toString(), fake::GifsState::kTestKey}, &network_,
            clock_);
        service_->useAccount(u"u1"_s);
        repository_ = std::make_unique<CountingRepository>(*service_);
        bloc_ = std::make_unique<GifBloc>(*repository_);
    }
    const GifState& state() const { return bloc_->state(); }
    // Works only right after an add that has already set the loading state; otherwise it returns
    // at once with the earlier state.
    bool settles() {
        return testing::spinUntil([&] { return state().status != GifStatus::loading; });
    }
    QStringList slugs() const {
        QStringList out;
        for (const GifResult& gif : state().gifs)
            out.append(gif.id);
        return out;
    }

    QTemporaryDir dir_;
    fake::FakeService stub_;
    QNetworkAccessManager network_;
    async::FakeClock clock_;
    std::unique_ptr<prefs::Preferences> prefs_;
    std::unique_ptr<GifService> service_;
    std::unique_ptr<CountingRepository> repository_;
    std::unique_ptr<GifBloc> bloc_;
};

TEST_F(GifBlocTest, TrendingThenASearchThenBackToTrending) {
    bloc_->add(LoadTrendingGifs{});
    EXPECT_EQ(state().status, GifStatus::loading);
    ASSERT_TRUE(settles());
    EXPECT_EQ(state().status, GifStatus::loaded);
    const QStringList trending = slugs();
    EXPECT_EQ(trending.size(), qsizetype(stub_.state<fake::GifsState>().catalogue.size()));
    // The whole catalogue came on page 1, so the next page is 1 + 1 even though hasMore is false.
    EXPECT_EQ(state().nextPage, 2);
    EXPECT_FALSE(state().hasMore);

    bloc_->add(SearchGifs{u"Cat"_s});
    EXPECT_EQ(state().currentQuery, u"Cat"_s);
    ASSERT_TRUE(settles());
    EXPECT_EQ(slugs(), (QStringList{u"cat-wave"_s, u"cat-nap"_s, u"cat-box"_s, u"cat-jump"_s}));
    // The query is shown as typed, "Cat", but recorded in lower case.
    EXPECT_EQ(state().recentSearches, QStringList{u"cat"_s});

    bloc_->add(SearchGifs{u"   "_s});
    // True without a wait: the blank search, the clear and the start of the trending load all run
    // inside this one add.
    EXPECT_FALSE(state().currentQuery) << "a blank query clears";
    ASSERT_TRUE(settles());
    EXPECT_EQ(slugs(), trending);
    // Clearing asks for trending without a forced refresh, so the list of the first load is used
    // again and the count stays at 1.
    EXPECT_EQ(stub_.log().count(u"GET"_s, kTrendingSent), 1) << "served from memory";
    EXPECT_EQ(stub_.log().count(u"GET"_s, kSearchSent), 1) << "the blank query sent nothing";
}

TEST_F(GifBlocTest, AnErrorKeepsTheGifsAndEachKindRetriesItsWay) {
    bloc_->add(LoadTrendingGifs{});
    ASSERT_TRUE(settles());
    const QStringList trending = slugs();
    stub_.state<fake::GifsState>().failStatus = 500;
    bloc_->add(SearchGifs{u"dog"_s});
    ASSERT_TRUE(settles());
    EXPECT_EQ(state().status, GifStatus::error);
    EXPECT_EQ(state().errorMessage, u"Server error. Please try again later."_s);
    EXPECT_EQ(slugs(), trending);
    // The failed query stays in the state, which is what lets the retry repeat it.
    EXPECT_EQ(state().currentQuery, u"dog"_s);

    stub_.state<fake::GifsState>().failStatus = 0;
    const GifEvent retry = gifRetryEvent(state());
    ASSERT_TRUE(std::holds_alternative<SearchGifs>(retry));
    bloc_->add(retry);
    ASSERT_TRUE(settles());
    EXPECT_EQ(slugs(), (QStringList{u"dog-run"_s, u"dog-tilt"_s}));

    stub_.state<fake::GifsState>().failStatus = 503;
    // Forced, because the trending list loaded at the start would otherwise be answered from
    // memory and the 503 never met.
    bloc_->add(LoadTrendingGifs{true});
    ASSERT_TRUE(settles());
    EXPECT_EQ(state().status, GifStatus::error);
    // Starting the trending load removed "dog" from the state, so the retry below is a trending
    // load and not a search.
    EXPECT_FALSE(state().currentQuery);
    const GifEvent reload = gifRetryEvent(state());
    ASSERT_TRUE(std::holds_alternative<LoadTrendingGifs>(reload));
    EXPECT_TRUE(std::get<LoadTrendingGifs>(reload).forceRefresh) << "past the five-minute memory";
}

TEST_F(GifBlocTest, WithoutAKeyTheFirstLoadFails) {
    // The empty configuration gives the service no key; the load must end in the general error
    // text instead of staying in loading.
    GifService unconfigured([] { return true; }, *prefs_, {}, &network_, clock_);
    GifRepositoryImpl repository(unconfigured);
    GifBloc bloc(repository);
    bloc.add(LoadTrendingGifs{});
    ASSERT_TRUE(testing::spinUntil([&] { return bloc.state().status == GifStatus::error; }));
    EXPECT_EQ(bloc.state().errorMessage, u"Something went wrong. Please try again."_s);
}

TEST_F(GifBlocTest, ASlowAnswerOfAnEarlierQueryIsDropped) {
    // "ca" is held until "cat" has answered; its late answer must not replace the results of "cat".
    stub_.script(u"GET"_s, kSearch, {fake::Step::hang(u"ca"_s), fake::Step::pass()});
    bloc_->add(SearchGifs{u"c"_s.append(u'a')});
    // The second search may start only when the first is held, or the scripted steps could go to
    // the wrong requests.
    ASSERT_TRUE(testing::spinUntil([&] { return stub_.heldCount(u"ca"_s) == 1; }));
    bloc_->add(SearchGifs{u"cat"_s});
    // Only "cat" can end the loading state here, since "ca" is still held.
    ASSERT_TRUE(settles());
    const QStringList cats = slugs();
    EXPECT_EQ(state().currentQuery, u"cat"_s);

    stub_.release(u"ca"_s);
    // One answer is that of "cat", the second the late "ca". Only after both does an unchanged
    // state show that the late one was dropped.
    ASSERT_TRUE(testing::spinUntil([&] { return repository_->searchesAnswered == 2; }));
    EXPECT_EQ(state().status, GifStatus::loaded);
    EXPECT_EQ(slugs(), cats);
    EXPECT_EQ(state().currentQuery, u"cat"_s);
    // Newest first: "ca" was recorded before its request went out, so dropping its answer does not
    // remove it.
    EXPECT_EQ(service_->recentSearches(), (QStringList{u"cat"_s, u"ca"_s})) << "every search is recorded";
}

}  // namespace
}  // namespace zt

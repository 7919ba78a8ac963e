// The discovery filter: what counts as active, copyWith's clear flags, the restore table (codes and
// keys outside the lists, letter case, mature only when allowed now, text that is not JSON left in
// place), what is saved (never the query; the key removed once nothing is active; nothing without a
// user) and the mature switch dropped when the content filter changes.

#include "features/world/presentation/discovery_filter.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "core/content_filter/content_filter_service.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "libs/async/fake_clock.h"
#include "libs/prefs/preferences.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// GoogleTest builds a new fixture for each test, so preferences and flags do not carry over.
// Members are destroyed in reverse order, which lets contentFilter_ go before the preferences and
// clock it was given; keep it declared after them.
class DiscoveryFilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        prefs_ = std::make_unique<prefs::Preferences>(dir_.filePath(u"prefs.json"_s));
        contentFilter_ = std::make_unique<ContentFilterService>(
            std::make_unique<HttpContentFilterApi>(http_, QString()), *prefs_, clock_);
    }

    // The gate reads matureAllowed_ when it is called, so a test can flip the flag while a cubit
    // is alive. The default user matches the key that store() and stored() use.
    std::unique_ptr<DiscoveryFilterCubit> cubit(std::optional<QString> user = u"u1"_s) {
        return std::make_unique<DiscoveryFilterCubit>([this] { return matureAllowed_; }, contentFilter_.get(),
                                                      prefs_.get(), std::move(user));
    }
    void store(const QString& text) { prefs_->setString(u"world_filters_u1"_s, text); }
    // An empty result means the key is absent. Text that is not a JSON object comes back as an
    // empty object instead, so EXPECT_FALSE(stored()) really checks that the key is gone.
    std::optional<QJsonObject> stored() const {
        const std::optional<QString> text = prefs_->getString(u"world_filters_u1"_s);
        if (!text) {
            return std::nullopt;
        }
        return QJsonDocument::fromJson(text->toUtf8()).object();
    }

    QTemporaryDir dir_;
    testing::FakeIdTokenSource tokens_;
    HttpService http_{tokens_};
    async::FakeClock clock_;
    std::unique_ptr<prefs::Preferences> prefs_;
    std::unique_ptr<ContentFilterService> contentFilter_;
    bool matureAllowed_ = true;
};

TEST_F(DiscoveryFilterTest, ActiveFiltersAndCopies) {
    DiscoveryFilter filter;
    EXPECT_FALSE(filter.hasActiveFilters());
    EXPECT_FALSE(filter.copyWith({.query = u"inn"_s}).hasActiveFilters());
    // The optional holds a value here, but a null string, and that has to count as no language
    // chosen.
    EXPECT_FALSE(filter.copyWith({.language = QString()}).hasActiveFilters());
    EXPECT_TRUE(filter.copyWith({.includeOwn = true}).hasActiveFilters());
    const DiscoveryFilter german = filter.copyWith({.language = u"de"_s, .genre = u"drama"_s});
    EXPECT_TRUE(german.hasActiveFilters());
    // The clear flag wins over a value given in the same call. The flags are needed because an
    // unset field in the argument means "keep", as the next check shows for the language.
    EXPECT_FALSE(german.copyWith({.language = u"fr"_s, .clearLanguage = true}).language);
    EXPECT_EQ(german.copyWith({.clearGenre = true}).language, u"de"_s);
    EXPECT_FALSE(german.copyWith({.clearGenre = true}).genre);
}

TEST_F(DiscoveryFilterTest, RestoreTable) {
    struct Case {
        const char* stored;
        bool matureAllowed;
        DiscoveryFilter expected;
    };
    // The last three flags of an expected filter are mature, own chats and only mine, in that
    // order. In the fifth row the string "true" and the number 1 are not JSON booleans, so both
    // switches stay off.
    const std::vector<Case> cases{
        {R"({"language": "de", "genre": "horror", "include_own": true})",
         true,
         {u"de"_s, u"horror"_s, {}, false, true, false}},
        {R"({"language": "pl", "genre": "Horror"})", true, {}},
        {R"({"include_mature": true, "only_mine": true})", true, {{}, {}, {}, true, false, true}},
        {R"({"include_mature": true})", false, {}},
        {R"({"include_mature": "true", "include_own": 1})", true, {}},
        {R"(not json)", true, {}},
        {R"([1, 2])", true, {}},
    };
    // The rows share one key, each overwriting the one before. The check after the loop relies on
    // "[1, 2]" being the last row, so a row added below it changes that check too.
    for (const Case& c : cases) {
        store(QString::fromUtf8(c.stored));
        matureAllowed_ = c.matureAllowed;
        EXPECT_EQ(cubit()->state(), c.expected) << c.stored;
    }
    // What did not read stays where it is.
    EXPECT_EQ(prefs_->getString(u"world_filters_u1"_s), u"[1, 2]"_s);
    EXPECT_EQ(cubit(std::nullopt)->state(), DiscoveryFilter{});
}

TEST_F(DiscoveryFilterTest, RestoredMatureOffIsNotRewrittenUntilTheNextChange) {
    store(uR"({"include_mature": true, "genre": "drama"})"_s);
    matureAllowed_ = false;
    auto filters = cubit();
    EXPECT_FALSE(filters->state().includeMature);
    EXPECT_EQ(stored()->value("include_mature"_L1), QJsonValue(true));
    // A new query saves nothing, so the stored true survives it. The setFilter() below writes the
    // whole filter, and with it the mature value that was switched off on restore.
    filters->setQuery(u"x"_s);
    EXPECT_EQ(stored()->value("include_mature"_L1), QJsonValue(true));
    filters->setFilter(filters->state().copyWith({.includeOwn = true}));
    EXPECT_EQ(stored()->value("include_mature"_L1), QJsonValue(false));
}

TEST_F(DiscoveryFilterTest, SavingFollowsTheChanges) {
    auto filters = cubit();
    EXPECT_EQ(filters->storageKey(), u"world_filters_u1"_s);
    filters->setQuery(u"  lantern "_s);
    EXPECT_EQ(filters->state().query, u"  lantern "_s);
    EXPECT_FALSE(stored());
    filters->setFilter(filters->state().copyWith({.language = u"ja"_s, .onlyMine = true}));
    EXPECT_EQ(*stored(), (QJsonObject{{"language"_L1, u"ja"_s},
                                      {"genre"_L1, QJsonValue::Null},
                                      {"include_mature"_L1, false},
                                      {"include_own"_L1, false},
                                      {"only_mine"_L1, true}}));
    // With the language cleared and onlyMine off nothing is active, so the key is removed instead
    // of an object with everything off being written.
    filters->setFilter(filters->state().copyWith({.onlyMine = false, .clearLanguage = true}));
    EXPECT_FALSE(prefs_->contains(u"world_filters_u1"_s));

    // Signed out: memory only. An id from outside stays inside its key.
    auto signedOut = cubit(u""_s);
    signedOut->setFilter(signedOut->state().copyWith({.includeOwn = true}));
    EXPECT_TRUE(signedOut->state().includeOwn);
    // The whole store can be expected empty because the key of the first user was removed just
    // above.
    EXPECT_TRUE(prefs_->keys().isEmpty());
    auto odd = cubit(u"a.b/c"_s);
    // The dot and the slash come out percent-encoded, %2E and %2F, while the letters stay as they
    // are.
    EXPECT_EQ(odd->storageKey(), u"world_filters_a%2Eb%2Fc"_s);
}

TEST_F(DiscoveryFilterTest, AContentFilterChangeDropsMature) {
    auto filters = cubit();
    int published = 0;
    filters->listen([&](const DiscoveryFilter&) { ++published; });
    Q_EMIT contentFilter_->changed();  // mature off already: nothing
    EXPECT_EQ(published, 0);
    filters->setFilter(filters->state().copyWith({.includeMature = true}));
    matureAllowed_ = false;
    Q_EMIT contentFilter_->changed();
    EXPECT_FALSE(filters->state().includeMature);
    // Mature was the one active filter, so dropping it also removes the saved key.
    EXPECT_FALSE(prefs_->contains(u"world_filters_u1"_s));
    filters->close();
    // Mature is allowed again before the last change, so a refusal by the gate cannot be what
    // keeps the state as it was.
    matureAllowed_ = true;
    filters->setFilter(filters->state().copyWith({.includeMature = true}));
    EXPECT_FALSE(filters->state().includeMature);  // closed: no more changes
}

}  // namespace
}  // namespace zt

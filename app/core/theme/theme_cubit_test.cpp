/*
 * Checks the theme cubit and its state against real preferences, a three-theme catalogue and a
 * fake clock. The fixture's make() builds a cubit for an account and records what it emits in
 * seen_, so tests can compare both the final state and the sequence of announcements. Stored keys
 * are set up before make(), because the constructor already reads and moves them. Time passes only
 * through clock_.advance(), which lets the preview limit be tested without waiting.
 */
#include "core/theme/theme_cubit.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/theme/theme_engine.h"
#include "core/theme/theme_test_support.h"
#include "libs/async/fake_clock.h"
#include "libs/prefs/preferences.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

// The two built-in ids must be present, since old "light" and "dark" modes map to them; "ember"
// stands for any other theme and is dark, which the forced-mode checks rely on.
ThemeCatalog catalog() {
    return ThemeCatalog::fromSpecs({
        ThemeSpec::fromJson(testing::themeJson("zantux")),
        ThemeSpec::fromJson(testing::themeJson("zantux_dark", "dark")),
        ThemeSpec::fromJson(testing::themeJson("ember", "dark", 150)),
    });
}

// The cubit keeps references to prefs_ and uses a timer from clock_, so it must not outlive the
// fixture; the tests hold it in a local variable.
class ThemeCubitTest : public ::testing::Test {
protected:
    // prefs_ takes its path from dir_, so dir_ has to be declared before it.
    ThemeCubitTest() : prefs_(dir_.filePath(QStringLiteral("prefs.json"))) {}

    std::unique_ptr<ThemeCubit> make(std::optional<QString> account) {
        auto cubit = std::make_unique<ThemeCubit>(catalog_, prefs_, std::move(account), clock_);
        // Listening starts after construction, so seen_ holds later changes and not the starting
        // state. A preview is recorded under its own id, ahead of the selected one.
        cubit->listen([this](const ThemeState& s) {
            seen_.append(s.preview ? u"preview:" + s.preview->id : s.selectedId);
        });
        return cubit;
    }

    QTemporaryDir dir_;
    prefs::Preferences prefs_;
    async::FakeClock clock_;
    ThemeCatalog catalog_ = catalog();
    QStringList seen_;
};

TEST_F(ThemeCubitTest, DeviceWideChoicesMoveIntoTheFirstAccount) {
    // The first three texts are the keys present beforehand, with nullopt for an absent key; the
    // last two are what the account key and the state should hold afterwards.
    struct Case {
        const char* name;
        std::optional<QString> mode, legacyId, accountValue;
        QString expectedStored;
        QString expectedSelected;
    };
    // The stored value and the selection can differ: "retired" stays under the account key while
    // the state falls back to "auto".
    const Case cases[] = {
        {"dark mode only", u"dark"_qs, {}, {}, u"zantux_dark"_qs, u"zantux_dark"_qs},
        {"light mode only", u"light"_qs, {}, {}, u"zantux"_qs, u"zantux"_qs},
        {"mode and id: the id wins", u"light"_qs, u"ember"_qs, {}, u"ember"_qs, u"ember"_qs},
        {"account key wins over both", u"dark"_qs, u"ember"_qs, u"zantux"_qs, u"zantux"_qs, u"zantux"_qs},
        {"unknown mode word", u"sepia"_qs, {}, {}, QString(), u"auto"_qs},
        {"stored id gone from the catalogue", {}, {}, u"retired"_qs, u"retired"_qs, u"auto"_qs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing gives each case a fresh device; otherwise the account key written by one case
        // would win in the next.
        prefs_.clear();
        if (c.mode)
            prefs_.setString(ThemeCubit::kLegacyModeKey, *c.mode);
        if (c.legacyId)
            prefs_.setString(ThemeCubit::kLegacyIdKey, *c.legacyId);
        if (c.accountValue)
            prefs_.setString(ThemeCubit::keyFor(u"u1"_qs), *c.accountValue);
        auto cubit = make(u"u1"_qs);
        EXPECT_EQ(cubit->state().selectedId, c.expectedSelected);
        EXPECT_EQ(prefs_.getString(ThemeCubit::keyFor(u"u1"_qs)).value_or(QString()), c.expectedStored);
        // Both old keys must be gone in every case, even when the account's own choice won or the
        // mode word was unknown.
        EXPECT_FALSE(prefs_.contains(ThemeCubit::kLegacyModeKey));
        EXPECT_FALSE(prefs_.contains(ThemeCubit::kLegacyIdKey));
    }
}

TEST_F(ThemeCubitTest, SignedOutStartsAutoAndLeavesOldKeysForTheAccount) {
    prefs_.setString(ThemeCubit::kLegacyModeKey, u"dark"_qs);
    auto cubit = make(std::nullopt);
    EXPECT_TRUE(cubit->state().isAuto());
    // The old key has to survive a signed-out start, or the sign-in below would have nothing to
    // take over.
    EXPECT_TRUE(prefs_.contains(ThemeCubit::kLegacyModeKey));
    cubit->useAccount(u"u1"_qs);
    EXPECT_EQ(cubit->state().selectedId, u"zantux_dark");
}

TEST_F(ThemeCubitTest, SelectKnowsOnlyAutoAndCatalogueIds) {
    auto cubit = make(u"u1"_qs);
    testing::await(cubit->select(u"nope"_qs));
    EXPECT_TRUE(cubit->state().isAuto());
    EXPECT_FALSE(prefs_.contains(ThemeCubit::keyFor(u"u1"_qs)));

    testing::await(cubit->select(u"ember"_qs));
    EXPECT_EQ(prefs_.getString(ThemeCubit::keyFor(u"u1"_qs)), u"ember");
    testing::await(cubit->select(u"auto"_qs));
    EXPECT_EQ(prefs_.getString(ThemeCubit::keyFor(u"u1"_qs)), u"auto");
    // The refused "nope" leaves no entry here, so it caused no announcement either.
    EXPECT_EQ(seen_, (QStringList{u"ember"_qs, u"auto"_qs}));
}

TEST_F(ThemeCubitTest, SignedOutChoicesLastUntilTheNextSignIn) {
    // The stored choice of u2 must win over the "ember" picked while signed out.
    prefs_.setString(ThemeCubit::keyFor(u"u2"_qs), u"zantux"_qs);
    auto cubit = make(std::nullopt);
    testing::await(cubit->select(u"ember"_qs));
    EXPECT_EQ(cubit->state().selectedId, u"ember");
    EXPECT_EQ(prefs_.keys(), QStringList{ThemeCubit::keyFor(u"u2"_qs)});  // nothing stored
    cubit->useAccount(u"u2"_qs);
    EXPECT_EQ(cubit->state().selectedId, u"zantux");
    cubit->useAccount(u""_qs);  // empty counts as signed out
    EXPECT_TRUE(cubit->state().isAuto());
    EXPECT_EQ(cubit->account(), std::nullopt);
}

TEST_F(ThemeCubitTest, APreviewEndsAfterFiveMinutes) {
    auto cubit = make(u"u1"_qs);
    testing::await(cubit->select(u"zantux"_qs));
    const ThemeSpec ember = *catalog_.byId(u"ember"_qs);
    cubit->preview(ember);
    EXPECT_EQ(cubit->state().fixed(), ember);
    EXPECT_EQ(cubit->state().selectedId, u"zantux");
    clock_.advance(200'000);
    cubit->preview(ember);  // restarts the five minutes
    // 499,000 ms have passed since the first preview, well over the limit of 300,000, but only
    // 299,000 since the second.
    clock_.advance(299'000);
    EXPECT_TRUE(cubit->state().preview.has_value());
    cubit->useAccount(u"u1"_qs);  // the same account changes nothing, even now
    EXPECT_TRUE(cubit->state().preview.has_value());
    // This completes 300,000 ms since the second preview, so the timer fires exactly here.
    clock_.advance(1'000);
    EXPECT_FALSE(cubit->state().preview.has_value());
    EXPECT_EQ(cubit->state().selectedId, u"zantux");
    // The second preview of ember adds no entry, because it leaves the state equal to the one
    // before.
    EXPECT_EQ(seen_, (QStringList{u"zantux"_qs, u"preview:ember"_qs, u"zantux"_qs}));
}

// Each way of ending a preview starts from a fresh one, so no step can pass thanks to the one
// before it.
TEST_F(ThemeCubitTest, PreviewsEndOnSelectSignInChangeAndClose) {
    auto cubit = make(u"u1"_qs);
    const ThemeSpec ember = *catalog_.byId(u"ember"_qs);
    cubit->preview(ember);
    testing::await(cubit->select(u"zantux_dark"_qs));
    EXPECT_FALSE(cubit->state().preview);
    cubit->preview(ember);
    cubit->useAccount(u"u2"_qs);
    EXPECT_FALSE(cubit->state().preview);
    cubit->preview(ember);
    cubit->endPreview();
    EXPECT_FALSE(cubit->state().preview);
    cubit->preview(ember);
    cubit->close();
    // After close() the check is on the timer and not on the state, since close() cancels without
    // clearing the preview.
    EXPECT_EQ(clock_.armedTimerCount(), 0);
}

TEST(ThemeStateTest, MaterialThemesFollowTheChoice) {
    const ThemeCatalog themes = catalog();
    const ThemeState automatic{themes, ThemeState::kAuto, std::nullopt};
    const MaterialThemes system = automatic.materialThemes();
    EXPECT_EQ(system.mode, ThemeMode::system);
    // Comparing pointers works because the engine returns the same cached object for an equal
    // spec.
    EXPECT_EQ(system.light.get(), ThemeEngine::build(themes.light()).get());
    EXPECT_EQ(system.resolve(true).get(), ThemeEngine::build(themes.dark()).get());

    const ThemeState chosen = automatic.copyWith(u"ember"_qs);
    const MaterialThemes forced = chosen.materialThemes();
    EXPECT_EQ(forced.mode, ThemeMode::dark);
    EXPECT_EQ(forced.light.get(), forced.dark.get());
    // Ember is drawn even though the system is reported as light.
    EXPECT_EQ(forced.resolve(false).get(), ThemeEngine::build(*themes.byId(u"ember"_qs)).get());

    const ThemeState previewing = chosen.copyWith(std::nullopt, themes.light());
    // The light preview outranks the dark selected theme, so the mode turns light while the
    // selected id stays ember.
    EXPECT_EQ(previewing.materialThemes().mode, ThemeMode::light);
    EXPECT_FALSE(previewing.copyWith(u"zantux"_qs).preview);  // a copy without a preview drops it
    EXPECT_EQ(previewing.copyWith().selectedId, u"ember");
    EXPECT_EQ(ThemeState({themes, u"gone"_qs, std::nullopt}).fixed(), std::nullopt);
}

}  // namespace
}  // namespace zt

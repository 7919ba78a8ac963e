/*
 * Drives a LocaleCubit against a real preferences file in a temporary directory and checks the
 * language it settles on, what it stores and which hooks it calls. Most tests seed preferences or
 * the device list, build a cubit through the fixture, then walk it through sign-in, choice and
 * sign-out, reading the lists and counters the hooks fill. Seeding has to come before the cubit is
 * built when its start is under test, since construction already reads the stored choice. The
 * closing tests need no fixture: one covers the static helpers, the other starts this binary again
 * under a different environment.
 */
#include "core/locale/locale_cubit.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

#include "l10n/localizations.h"
#include "libs/prefs/preferences.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

// A LocaleCubit over a real preferences file, with hooks that record what they were told.
class LocaleCubitTest : public ::testing::Test {
protected:
    LocaleCubitTest() : prefs_(dir_.filePath(QStringLiteral("prefs.json"))) {}

    // Builds a cubit over the shared prefs_, so calling it twice in a test acts as a restart. The
    // hooks and the listener capture the fixture, and the cubit must not outlive it.
    std::unique_ptr<LocaleCubit> make() {
        LocaleCubit::Hooks hooks;
        // Reads profileAccepts_ at the time of the call, so a test can turn a refusal into an
        // acceptance between two syncs of the same cubit.
        hooks.updateProfileLocale = [this](const QString& language) -> QCoro::Task<bool> {
            sent_.append(language);
            co_return profileAccepts_;
        };
        hooks.setGifLocale = [this](const QString& gif) { gif_.append(gif); };
        hooks.refreshPushLocale = [this] { ++pushRefreshes_; };
        hooks.refreshDesktopLanguage = [this] { ++desktopRefreshes_; };
        hooks.deviceLanguages = [this] { return device_; };
        auto cubit = std::make_unique<LocaleCubit>(prefs_, std::move(hooks));
        // Attached after construction: emitted_ holds later changes, while gif_ may already hold a
        // call made by the constructor. The marker keeps "no choice" apart from a language code.
        cubit->listen([this](const LocaleState& s) { emitted_.append(s.locale.value_or(u"<device>"_qs)); });
        return cubit;
    }

    // Writes the stored session without telling a cubit, which is the state a start finds when
    // somebody is already signed in. Call it before make().
    void signInPrefs(const QString& account) { prefs_.setString(LocaleCubit::kSignedInKey, account); }

    // Must stay declared before prefs_: members are initialised in declaration order, and prefs_
    // takes a path inside this directory. The reverse destruction order also keeps the directory
    // until prefs_ is gone.
    QTemporaryDir dir_;
    prefs::Preferences prefs_;
    QStringList device_{u"ja-JP"_qs};
    bool profileAccepts_ = true;
    QStringList sent_;
    QStringList gif_;
    QStringList emitted_;
    int pushRefreshes_ = 0;
    int desktopRefreshes_ = 0;
};

// No stored choice leaves the locale at nullopt, and the language is derived from the device:
// "ja-JP" gives "ja". The second sign-in sends nothing because the stored pair "u1|ja" still
// matches.
TEST_F(LocaleCubitTest, FreshInstallFollowsTheDeviceAndTellsTheProfileOnce) {
    auto cubit = make();
    EXPECT_EQ(cubit->state().locale, std::nullopt);
    EXPECT_EQ(cubit->effectiveLanguage(), u"ja");
    EXPECT_TRUE(gif_.isEmpty());  // set only when the language changes

    testing::await(cubit->signedIn(u"u1"_qs));
    EXPECT_EQ(sent_, QStringList{u"ja"_qs});
    EXPECT_EQ(prefs_.getString(LocaleCubit::kSyncedKey), u"u1|ja");
    cubit->signedOut();
    testing::await(cubit->signedIn(u"u1"_qs));
    EXPECT_EQ(sent_.size(), 1);  // the service already knows this pair
    EXPECT_TRUE(emitted_.isEmpty());
}

TEST_F(LocaleCubitTest, UnsupportedDeviceLanguageMeansEnglish) {
    // Set before make(), so the cubit never sees the default Japanese list. Polish has no
    // catalogue here and falls back to "en", while "pt-PT" below merely loses its region.
    device_ = {u"pl-PL"_qs};
    auto cubit = make();
    EXPECT_EQ(cubit->effectiveLanguage(), u"en");
    EXPECT_EQ(catalogueLanguage(cubit->state().locale, device_), u"en");
    EXPECT_EQ(LocaleCubit::deviceLanguage(u"iw"), u"en");
    EXPECT_EQ(LocaleCubit::deviceLanguage(u"pt-PT"), u"pt");
}

TEST_F(LocaleCubitTest, ChoiceIsKeptPerAccountAcrossSignOut) {
    auto cubit = make();
    testing::await(cubit->signedIn(u"u1"_qs));
    cubit->setLocale(u"de"_qs);
    EXPECT_EQ(prefs_.getString(LocaleCubit::keyFor(u"u1"_qs)), u"de");
    // setLocale returns without a task to await, so the test spins until the hook has run. The two
    // sends are "ja" from the sign-in and "de" from the choice.
    EXPECT_TRUE(testing::spinUntil([&] { return sent_.size() == 2; }));
    EXPECT_EQ(sent_.last(), u"de");
    EXPECT_EQ(gif_.last(), u"de_DE");
    EXPECT_EQ(pushRefreshes_, 1);

    // The pages before the next sign-in stay German: nothing changes at the sign-out.
    cubit->signedOut();
    EXPECT_EQ(cubit->account(), u"");
    EXPECT_EQ(cubit->state().locale, u"de"_qs);
    EXPECT_EQ(cubit->effectiveLanguage(), u"de");
    // The static reader gets only the preferences and the device list, and must agree with the
    // running cubit even while nobody is signed in.
    EXPECT_EQ(LocaleCubit::effectiveLanguageFrom(prefs_, [this] { return device_; }), u"de");
    testing::await(cubit->signedIn(u"u1"_qs));
    EXPECT_EQ(cubit->state().locale, u"de"_qs);
    EXPECT_EQ(emitted_, (QStringList{u"de"_qs}));
    EXPECT_EQ(desktopRefreshes_, 1);  // the choice only
    EXPECT_EQ(sent_.size(), 2);       // "u1|de" was accepted already
}

// A person who picked a language and signed out finds the sign-in page in it after a restart; the
// next account's own choice (or none) applies once it signs in, and its sign-out is kept in turn.
TEST_F(LocaleCubitTest, SignedOutPagesKeepTheLastAccountsChoiceAcrossARestart) {
    prefs_.setString(LocaleCubit::keyFor(u"u1"_qs), u"ja"_qs);
    signInPrefs(u"u1"_qs);
    {
        // The inner scope destroys this cubit before the next one is built, so the language can
        // reach the second through the preferences alone.
        auto cubit = make();
        EXPECT_EQ(cubit->state().locale, u"ja"_qs);
        cubit->signedOut();
        prefs_.remove(LocaleCubit::kSignedInKey);  // as the sign-out does
    }
    auto restarted = make();
    EXPECT_EQ(restarted->account(), u"");
    EXPECT_EQ(restarted->state().locale, u"ja"_qs);
    EXPECT_EQ(gif_.last(), u"ja_JP");

    // Another account, which chose nothing: the device's language while it is signed in and after.
    testing::await(restarted->signedIn(u"u2"_qs));
    EXPECT_EQ(restarted->state().locale, std::nullopt);
    restarted->signedOut();
    EXPECT_EQ(restarted->state().locale, std::nullopt);
    // The "ja" kept from u1's sign-out has to be gone, otherwise the next start would show u1's
    // language after u2, who follows the device.
    EXPECT_FALSE(prefs_.contains(LocaleCubit::kSignedOutKey));
    EXPECT_EQ(make()->state().locale, std::nullopt);
    // The session of a run ends while nobody saw a sign-out (the start found it gone).
    signInPrefs(u"u1"_qs);
    // u1's own key still holds "ja" from the top of the test. This cubit starts with u1 signed in,
    // so its sign-out stores that choice again.
    auto sessionGone = make();
    sessionGone->signedOut();
    EXPECT_EQ(sessionGone->state().locale, u"ja"_qs);
    EXPECT_EQ(prefs_.getString(LocaleCubit::kSignedOutKey), u"ja");
}

// The move happens during construction: the account's key is written, the old key removed and the
// GIF locale set once, all before any method is called.
TEST_F(LocaleCubitTest, LegacyChoiceMovesToTheAccount) {
    signInPrefs(u"u1"_qs);
    prefs_.setString(LocaleCubit::kLegacyKey, u"fr"_qs);
    auto cubit = make();
    EXPECT_EQ(cubit->state().locale, u"fr"_qs);
    EXPECT_EQ(prefs_.getString(LocaleCubit::keyFor(u"u1"_qs)), u"fr");
    EXPECT_FALSE(prefs_.contains(LocaleCubit::kLegacyKey));
    EXPECT_EQ(gif_, QStringList{u"fr_FR"_qs});
    EXPECT_EQ(cubit->account(), u"u1");
}

TEST_F(LocaleCubitTest, AccountChoiceWinsOverALegacyValue) {
    signInPrefs(u"u1"_qs);
    prefs_.setString(LocaleCubit::keyFor(u"u1"_qs), u"it"_qs);
    prefs_.setString(LocaleCubit::kLegacyKey, u"fr"_qs);
    // Runs before make(), while both stored values still exist. Three different languages show
    // which source won: "it" from the account, "fr" from the legacy key, "ko" from the device.
    EXPECT_EQ(LocaleCubit::effectiveLanguageFrom(prefs_, [] { return QStringList{u"ko"_qs}; }), u"it");
    auto cubit = make();
    EXPECT_EQ(cubit->state().locale, u"it"_qs);
    // The legacy value is dropped even though it lost, so it cannot be taken over by an account
    // later.
    EXPECT_FALSE(prefs_.contains(LocaleCubit::kLegacyKey));
}

TEST_F(LocaleCubitTest, FollowingTheDeviceAgainWhileSignedIn) {
    auto cubit = make();
    testing::await(cubit->signedIn(u"u1"_qs));  // sends "ja"
    cubit->setLocale(u"ko"_qs);
    EXPECT_TRUE(testing::spinUntil([&] { return sent_.size() == 2; }));
    cubit->setLocale(std::nullopt);
    EXPECT_FALSE(prefs_.contains(LocaleCubit::keyFor(u"u1"_qs)));
    EXPECT_EQ(cubit->state().locale, std::nullopt);
    // Without a choice the GIF locale returns to "en_US", although the device language here is
    // "ja".
    EXPECT_EQ(gif_.last(), u"en_US");
    EXPECT_TRUE(testing::spinUntil([&] { return sent_.size() == 3; }));
    EXPECT_EQ(sent_.last(), u"ja");  // the device language, as the last accepted pair was "u1|ko"
}

TEST_F(LocaleCubitTest, ChoiceWhileSignedOutLastsForThisRunOnly) {
    auto cubit = make();
    cubit->setLocale(u"ru"_qs);
    EXPECT_EQ(cubit->state().locale, u"ru"_qs);
    EXPECT_EQ(cubit->effectiveLanguage(), u"ru");
    // Gives a sync queued by setLocale the chance to run, so that the empty list below means more
    // than "not yet".
    QCoreApplication::processEvents();
    EXPECT_TRUE(sent_.isEmpty());
    EXPECT_TRUE(prefs_.keys().isEmpty());
    EXPECT_EQ(pushRefreshes_, 1);
    EXPECT_EQ(desktopRefreshes_, 1);
}

// Both accounts chose "es". Entering a emits once, repeating a emits nothing, and moving to b
// changes the account but not the language, so the list stays at one entry.
TEST_F(LocaleCubitTest, SwitchingAccountsEmitsOnlyWhenTheLanguageChanges) {
    prefs_.setString(LocaleCubit::keyFor(u"a"_qs), u"es"_qs);
    prefs_.setString(LocaleCubit::keyFor(u"b"_qs), u"es"_qs);
    auto cubit = make();
    cubit->useAccount(u"a"_qs);
    cubit->useAccount(u"a"_qs);
    EXPECT_EQ(emitted_, QStringList{u"es"_qs});
    cubit->useAccount(u"b"_qs);
    EXPECT_EQ(emitted_, QStringList{u"es"_qs});
    EXPECT_EQ(cubit->account(), u"b");
    cubit->useAccount(QString());  // an empty id is none; the language stays for the signed-out pages
    EXPECT_EQ(cubit->account(), u"");
    EXPECT_EQ(emitted_, QStringList{u"es"_qs});
    // An empty id has no profile to update, so the sync ends without calling the hook.
    testing::await(cubit->syncForUser(QString()));
    EXPECT_TRUE(sent_.isEmpty());
}

TEST_F(LocaleCubitTest, RefusedSyncIsRepeatedNextTime) {
    profileAccepts_ = false;
    auto cubit = make();
    testing::await(cubit->signedIn(u"u1"_qs));
    // A refused update must leave no synced pair behind. With "u1|ja" stored, the next sync would
    // take the language as known and skip it.
    EXPECT_FALSE(prefs_.contains(LocaleCubit::kSyncedKey));
    profileAccepts_ = true;
    testing::await(cubit->syncForUser(u"u1"_qs));
    EXPECT_EQ(sent_, (QStringList{u"ja"_qs, u"ja"_qs}));
    EXPECT_EQ(prefs_.getString(LocaleCubit::kSyncedKey), u"u1|ja");
}

TEST_F(LocaleCubitTest, GifLocaleTakesTheCountryOrTheLanguageDefault) {
    auto cubit = make();
    // A country in the tag is used and a script is skipped, so "zh-Hant-TW" gives "zh_TW"; a bare
    // language gets its default, as "pt" gives "pt_BR". "de-DD" still ends as "de_DE". Each
    // expected value differs from the others, so a hook call that did not happen would show the
    // previous row's value.
    const struct {
        const char16_t* locale;
        const char16_t* gif;
    } table[] = {
        {u"ja", u"ja_JP"},    {u"pt", u"pt_BR"}, {u"pt-PT", u"pt_PT"}, {u"zh-Hant-TW", u"zh_TW"},
        {u"de-DD", u"de_DE"}, {u"en", u"en_US"}, {u"ko", u"ko_KR"},    {u"ru", u"ru_RU"},
    };
    for (const auto& row : table) {
        cubit->setLocale(QString::fromUtf16(row.locale));
        EXPECT_EQ(gif_.last(), QString::fromUtf16(row.gif));
    }
}

TEST(LocaleCubitStatics, KeysAndEffectiveLanguage) {
    EXPECT_EQ(LocaleCubit::keyFor(u"u1"_qs), u"app_locale.u1");
    // An id from outside never reaches into another key.
    EXPECT_NE(LocaleCubit::keyFor(u"x.synced"_qs), u"app_locale.x.synced");

    QTemporaryDir dir;
    prefs::Preferences prefs(dir.filePath(QStringLiteral("p.json")));
    const auto device = [] { return QStringList{u"zh-Hant-TW"_qs}; };
    EXPECT_EQ(LocaleCubit::effectiveLanguageFrom(prefs, device), u"zh");  // no account
    // A legacy value belongs to whoever is signed in. With no account stored it is ignored and the
    // device's "zh" stands.
    prefs.setString(LocaleCubit::kLegacyKey, u"fr"_qs);
    EXPECT_EQ(LocaleCubit::effectiveLanguageFrom(prefs, device), u"zh");  // still no account
    prefs.setString(LocaleCubit::kSignedInKey, u"u1"_qs);
    EXPECT_EQ(LocaleCubit::effectiveLanguageFrom(prefs, device), u"fr");  // the legacy value
    prefs.setString(LocaleCubit::keyFor(u"u1"_qs), QString());
    EXPECT_EQ(LocaleCubit::effectiveLanguageFrom(prefs, device), u"zh");  // an empty choice is none
}

// The device's languages come from the system: run this binary again with LANGUAGE=pl:fr.
TEST(DeviceLanguages, PolishThenFrenchShowsFrench) {
    // The child takes this branch and returns before the QProcess code, which stops it from
    // starting children of its own.
    if (qEnvironmentVariableIsSet("ZT_L10N_DEVICE_CHILD")) {
        printf("catalogue language: %s\n", qPrintable(catalogueLanguage(std::nullopt, deviceUiLanguages())));
        return;
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZT_L10N_DEVICE_CHILD"), QStringLiteral("1"));
    env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("pl:fr"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("pl_PL.UTF-8"));
    // LC_ALL and LC_MESSAGES take precedence over LANG, so values inherited from the machine
    // running the test could displace the Polish one set above.
    env.remove(QStringLiteral("LC_ALL"));
    env.remove(QStringLiteral("LC_MESSAGES"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=DeviceLanguages.PolishThenFrenchShowsFrench")});
    // Stops the test if the child has not finished within 30 seconds, as its output would then
    // prove nothing.
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_TRUE(child.readAllStandardOutput().contains("catalogue language: fr"));
}

}  // namespace
}  // namespace zt

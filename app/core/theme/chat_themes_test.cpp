/*
 * Checks the per-chat theme choice against a real preferences object on a temporary path and a
 * three-theme catalogue in which only "ember" has a price. Each test seeds the preferences, builds
 * the object through make, and then compares stored ids, resolved themes and the running count of
 * change signals. The seeding order matters, because the signed-in account is read once, during
 * construction.
 */
#include "core/theme/chat_themes.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QTemporaryDir>

#include "core/theme/theme_test_support.h"
#include "libs/prefs/preferences.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

// Stands in for the theme shop's owned-themes notifier.
class OwnedThemes : public QObject {
    Q_OBJECT
public:
    QSet<QString> owned;
    void replace(QSet<QString> next) {
        // The set is updated before the signal goes out, so a listener that asks about ownership
        // at once sees the new state.
        owned = std::move(next);
        Q_EMIT changed(owned);
    }
Q_SIGNALS:
    void changed(const QSet<QString>& owned);
};

class ChatThemesTest : public ::testing::Test {
protected:
    ChatThemesTest() : prefs_(dir_.filePath(QStringLiteral("prefs.json"))) {}

    std::unique_ptr<ChatThemes> make() {
        // The ownership test reads the live set in owned_, so replacing that set changes later
        // lookups without rebuilding the object. Both lambdas capture the fixture, which outlives
        // the object returned here.
        auto themes = std::make_unique<ChatThemes>(
            catalog_, &owned_, &OwnedThemes::changed,
            [this](const QString& id) { return owned_.owned.contains(id); }, prefs_);
        QObject::connect(themes.get(), &ChatThemes::changed, [this] { ++notified_; });
        return themes;
    }

    // Declared before prefs_, because members are built in this order and the constructor takes
    // the file path from the directory.
    QTemporaryDir dir_;
    prefs::Preferences prefs_;
    OwnedThemes owned_;
    ThemeCatalog catalog_ = ThemeCatalog::fromSpecs({
        ThemeSpec::fromJson(testing::themeJson("zantux")),
        ThemeSpec::fromJson(testing::themeJson("zantux_dark", "dark")),
        ThemeSpec::fromJson(testing::themeJson("ember", "dark", 150)),
    });
    int notified_ = 0;
};

TEST_F(ChatThemesTest, KeysKeepOutsideIdsInTheirPlace) {
    EXPECT_EQ(ChatThemes::keyFor(u"u1"_qs, u"c1"_qs), u"chat_theme.u1.c1");
    // A plain join with dots would turn both pairs into "u1.x.c1"; encoding the ids keeps them
    // apart.
    EXPECT_NE(ChatThemes::keyFor(u"u1.x"_qs, u"c1"_qs), ChatThemes::keyFor(u"u1"_qs, u"x.c1"_qs));
}

TEST_F(ChatThemesTest, PaidThemesApplyOnlyWhileOwned) {
    prefs_.setString(u"cached_user_id"_qs, u"u1"_qs);
    auto themes = make();
    testing::await(themes->select(u"c1"_qs, u"ember"_qs));
    EXPECT_EQ(notified_, 1);
    EXPECT_EQ(themes->storedId(u"c1"_qs), u"ember");
    EXPECT_EQ(themes->themeFor(u"c1"_qs), std::nullopt);  // stored, not owned

    owned_.replace({u"ember"_qs});
    // The notifier's signal is passed on as a change, although nothing was written to the
    // preferences.
    EXPECT_EQ(notified_, 2);
    ASSERT_TRUE(themes->themeFor(u"c1"_qs));
    EXPECT_EQ(themes->themeFor(u"c1"_qs)->id, u"ember");

    testing::await(themes->select(u"c2"_qs, u"zantux"_qs));  // free themes need no purchase
    EXPECT_EQ(themes->themeFor(u"c2"_qs)->id, u"zantux");

    themes->dispose();
    // The count was 2 after the ownership change and 3 after selecting for c2, so this replacement
    // must add nothing.
    owned_.replace({});
    EXPECT_EQ(notified_, 3);  // no longer listening
}

TEST_F(ChatThemesTest, SelectRemovesIgnoresOrStores) {
    prefs_.setString(u"cached_user_id"_qs, u"u1"_qs);
    auto themes = make();
    testing::await(themes->select(u"c1"_qs, u"zantux"_qs));
    // An id outside the catalogue neither overwrites "zantux" nor raises the count.
    testing::await(themes->select(u"c1"_qs, u"unknown"_qs));
    EXPECT_EQ(themes->storedId(u"c1"_qs), u"zantux");
    EXPECT_EQ(notified_, 1);
    testing::await(themes->select(u"c1"_qs, u"auto"_qs));
    EXPECT_FALSE(prefs_.contains(ChatThemes::keyFor(u"u1"_qs, u"c1"_qs)));
    testing::await(themes->select(u"c1"_qs, u"zantux"_qs));
    testing::await(themes->select(u"c1"_qs, std::nullopt));
    EXPECT_EQ(themes->storedId(u"c1"_qs), std::nullopt);
    // Four changes: the first store, the removal by "auto", the second store and the removal by
    // none. The unknown id added nothing.
    EXPECT_EQ(notified_, 4);

    // Written straight to the preferences, since select would refuse an id that the catalogue
    // lacks.
    prefs_.setString(ChatThemes::keyFor(u"u1"_qs, u"c3"_qs), u"retired"_qs);
    EXPECT_EQ(themes->storedId(u"c3"_qs), u"retired");
    EXPECT_EQ(themes->themeFor(u"c3"_qs), std::nullopt);
    prefs_.setString(ChatThemes::keyFor(u"u1"_qs, u"c4"_qs), QString());
    EXPECT_EQ(themes->storedId(u"c4"_qs), std::nullopt);
}

TEST_F(ChatThemesTest, SignedOutNothingIsWrittenOrAnnounced) {
    auto themes = make();
    testing::await(themes->select(u"c1"_qs, u"zantux"_qs));
    EXPECT_EQ(notified_, 0);
    EXPECT_TRUE(prefs_.isEmpty());
    EXPECT_EQ(themes->storedId(u"c1"_qs), std::nullopt);

    themes->useAccount(u"u1"_qs);
    EXPECT_EQ(notified_, 1);
    // Repeating the current account is not a change, so the count stays at 1.
    themes->useAccount(u"u1"_qs);
    EXPECT_EQ(notified_, 1);
    themes->useAccount(u""_qs);
    EXPECT_EQ(themes->account(), std::nullopt);
    EXPECT_EQ(notified_, 2);
}

TEST_F(ChatThemesTest, DeviceWideChatThemesMoveIntoTheAccount) {
    prefs_.setString(u"chat_app_theme_id.c1"_qs, u"ember"_qs);
    prefs_.setString(u"chat_app_theme_id.c2"_qs, u"zantux"_qs);
    // Gives c2 both an old device-wide entry and an account entry, to show which one survives the
    // move.
    prefs_.setString(ChatThemes::keyFor(u"u1"_qs, u"c2"_qs), u"zantux_dark"_qs);
    auto themes = make();
    EXPECT_TRUE(prefs_.contains(u"chat_app_theme_id.c1"_qs));  // nobody signed in yet
    themes->useAccount(u"u1"_qs);
    EXPECT_EQ(themes->storedId(u"c1"_qs), u"ember");
    EXPECT_EQ(themes->storedId(u"c2"_qs), u"zantux_dark");  // the account's own value wins
    EXPECT_FALSE(prefs_.contains(u"chat_app_theme_id.c1"_qs));
    EXPECT_FALSE(prefs_.contains(u"chat_app_theme_id.c2"_qs));
}

}  // namespace
}  // namespace zt

#include "chat_themes_test.moc"

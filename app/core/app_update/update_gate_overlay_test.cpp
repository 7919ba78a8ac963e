// The update overlay over a gate read from a stored configuration: the banner of a recommended
// update and its "Later", the blocking screen of a required one with its message fallbacks, and the
// download page that "Update" opens. Also renders both at 480 and 1280 px, light and dark, to
// ZT_UPDATE_SHOTS when that is set (looked at by eye).

#include "core/app_update/update_gate_overlay.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include "core/app_update/testing/fake_plain_http.h"
#include "core/app_update/update_gate.h"
#include "core/content/content_assets.h"
#include "core/theme/theme_catalog.h"
#include "core/theme/theme_engine.h"
#include "core/theme/theme_scope.h"
#include "l10n/localizations.h"
#include "libs/async/fake_clock.h"
#include "libs/prefs/preferences.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

// Runs a real gate and overlay in a shown window. The installed build is 30 on "windows", so a
// configured 30 is met and 31 or more is not.
class UpdateGateOverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        prefs_ = std::make_unique<prefs::Preferences>(dir_.filePath(QStringLiteral("prefs.json")));
        version_.version = QStringLiteral("1.18.0");
        version_.build = 30;
        version_.platform = QStringLiteral("windows");
    }

    // The document goes into the preferences first, because the gate reads them only in its
    // constructor. A test may call this again: the old overlay tolerates the loss of its gate
    // until the window is replaced.
    void make(const char* storedDocument, QStringView language = u"en") {
        prefs_->setString(UpdateGate::kStoredKey, QString::fromUtf8(storedDocument));
        gate_ = std::make_unique<UpdateGate>(
            QUrl(QStringLiteral("https://zantu.example/app-config.json")), *prefs_,
            [this] { return version_; }, std::make_unique<testing::FakePlainHttp>(), &clock_);
        window_ = std::make_unique<QWidget>();
        // Must exist before the overlay, which looks for its scope only in its constructor. The
        // window owns it.
        new LocalizationScope(language, window_.get());
        child_ = new QPushButton(QStringLiteral("app"));
        // The trailing slash is deliberate input: the expected page is "/web/download" with no
        // doubled slash.
        StoreUpdater updater(QUrl(QStringLiteral("https://zantu.example/web/")),
                             [this](QUrl url) -> QCoro::Task<bool> {
                                 opened_.append(url);
                                 // Finishes without suspending, so `opened_` is already filled
                                 // when `click()` returns and the tests need no event loop.
                                 co_return true;
                             });
        overlay_ = new UpdateGateOverlay(*gate_, child_, updater, window_.get());
        window_->resize(480, 800);
        // The overlay is in no layout of the window, so it has to be resized separately.
        overlay_->resize(480, 800);
        window_->show();
    }

    // Order matters for destruction, which runs from the last member up: the window with its
    // overlay goes before the gate, and the gate before the clock and preferences it holds
    // references to.
    QTemporaryDir dir_;
    std::unique_ptr<prefs::Preferences> prefs_;
    async::FakeClock clock_;
    AppVersion version_;
    std::unique_ptr<UpdateGate> gate_;
    std::unique_ptr<QWidget> window_;
    QPushButton* child_ = nullptr;
    UpdateGateOverlay* overlay_ = nullptr;
    QList<QUrl> opened_;
};

TEST_F(UpdateGateOverlayTest, NoUpdateShowsTheAppAlone) {
    // The boundary case: a recommended build equal to the installed 30 asks for nothing.
    make(R"({"recommended_build": {"windows": 30}})");
    EXPECT_EQ(overlay_->banner(), nullptr);
    EXPECT_EQ(overlay_->requiredScreen(), nullptr);
    EXPECT_TRUE(child_->isEnabled());
}

TEST_F(UpdateGateOverlayTest, ARecommendedUpdateShowsTheBannerUntilLater) {
    make(R"({"recommended_build": {"windows": 40}})");
    UpdateBanner* banner = overlay_->banner();
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->objectName(), QStringLiteral("update-banner"));
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->width(), 480);
    // A loose bound that leaves room for wrapped text yet fails if the banner grows over most of
    // the 800 px window.
    EXPECT_LT(banner->height(), 200);
    EXPECT_TRUE(child_->isEnabled()) << "the app stays usable under the banner";
    EXPECT_EQ(banner->updateButton()->text(), QStringLiteral("Update"));

    banner->updateButton()->click();
    ASSERT_EQ(opened_.size(), 1);
    EXPECT_EQ(opened_.front(), QUrl(QStringLiteral("https://zantu.example/web/download")));

    banner->laterButton()->click();
    // Null at once, although the widget itself is deleted later: `rebuild` clears the pointer
    // during the click.
    EXPECT_EQ(overlay_->banner(), nullptr);
    EXPECT_TRUE(gate_->bannerDismissed());
    // A new configuration that keeps the recommendation keeps the banner hidden.
    overlay_->rebuild();
    EXPECT_EQ(overlay_->banner(), nullptr);
}

TEST_F(UpdateGateOverlayTest, ARequiredUpdateCoversTheWindowWithoutAWayOut) {
    make(R"({"recommended_build": {"windows": 40}})");
    ASSERT_NE(overlay_->banner(), nullptr);
    // The signal reaches `rebuild` directly, so banner and screen are already swapped on the next
    // line.
    gate_->requireUpdate();
    EXPECT_EQ(overlay_->banner(), nullptr) << "the banner goes when the screen comes";
    UpdateRequiredScreen* screen = overlay_->requiredScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->geometry(), overlay_->rect());
    EXPECT_FALSE(child_->isEnabled());
    EXPECT_EQ(screen->updateButton()->objectName(), QStringLiteral("update-required-button"));
    // `findChildren` searches all levels, so a button nested in the scrolled column would be
    // counted too.
    EXPECT_EQ(screen->findChildren<QPushButton*>().size(), 1) << "no close, no back, no other control";
    // The document carries no message, so this is the catalogue's text; the test below covers the
    // two remote cases.
    EXPECT_EQ(
        screen->messageText(),
        QStringLiteral("This version of Zantux is no longer supported. Update the app to keep using it."));
    screen->updateButton()->click();
    EXPECT_EQ(opened_.size(), 1);
}

TEST_F(UpdateGateOverlayTest, TheRemoteMessageOfTheLanguageElseEnglishElseTheCatalogue) {
    // Build 31 is above 30, so the screen appears. The empty German text counts as missing and the
    // English one is taken.
    make(R"({"min_build": {"windows": 31}, "message": {"de": "", "en": "Get the new one"}})", u"de");
    ASSERT_NE(overlay_->requiredScreen(), nullptr);
    EXPECT_EQ(overlay_->requiredScreen()->messageText(), QStringLiteral("Get the new one"));
    make(R"({"min_build": {"windows": 31}, "message": {"de": "Bitte aktualisieren"}})", u"de");
    EXPECT_EQ(overlay_->requiredScreen()->messageText(), QStringLiteral("Bitte aktualisieren"));
}

TEST_F(UpdateGateOverlayTest, ShotsForTheEye) {
    const QString folder = qEnvironmentVariable("ZT_UPDATE_SHOTS");
    if (folder.isEmpty()) {
        GTEST_SKIP() << "set ZT_UPDATE_SHOTS to a folder to render the banner and the screen";
    }
    const ThemeCatalog catalog =
        zt::testing::await(ThemeCatalog::load(ContentAssets::builtIn(), ContentAssets::builtIn()));
    // Two themes, two widths and two documents give eight images, named like
    // "banner_480_light.png".
    for (const bool dark : {false, true}) {
        for (const int width : {480, 1280}) {
            for (const char* document :
                 {R"({"recommended_build": {"windows": 40}})", R"({"min_build": {"windows": 40}})"}) {
                // Set before `make`, so the widgets are built with this theme's colours.
                ThemeScope::setAppTheme(ThemeEngine::build(dark ? catalog.dark() : catalog.light()));
                make(document);
                window_->resize(width, 800);
                overlay_->resize(width, 800);
                overlay_->rebuild();
                // Lets pending layout and deletion events run before the picture is taken.
                QCoreApplication::processEvents();
                const QString name =
                    QStringLiteral("%1/%2_%3_%4.png")
                        .arg(folder,
                             overlay_->banner() ? QStringLiteral("banner") : QStringLiteral("required"),
                             QString::number(width), dark ? QStringLiteral("dark") : QStringLiteral("light"));
                overlay_->grab().save(name);
            }
        }
    }
}

}  // namespace
}  // namespace zt

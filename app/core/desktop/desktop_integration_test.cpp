/*
 * Runs DesktopIntegration against a FakeWindowHost, which records the calls it gets and answers
 * them as each test sets up. The tests drive it from both sides: through the public methods, and
 * through callApp(), which plays the host reporting a close to the tray or a click. Work started
 * by callApp() is detached, so tests turn the event loop before they look at its effects. The
 * fixture owns the catalogue and the preferences, so a test can swap either one.
 */
#include "core/desktop/desktop_integration.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/desktop/fake_window_host.h"
#include "l10n/app_localizations_en.h"
#include "l10n/localizations.h"
#include "libs/prefs/preferences.h"

namespace zt {
namespace {

using engine::EncodableMap;
using engine::EncodableValue;
using zt::testing::await;
using zt::testing::FakeWindowHost;
using zt::testing::spinUntil;

// Member order matters: `prefs` is initialised by openPrefs(), which takes its path from `dir`, so
// `dir` must be declared first.
class DesktopIntegrationTest : public ::testing::Test {
protected:
    std::shared_ptr<DesktopIntegration> start() {
        // The text source dereferences `texts` at each request, so replacing the pointer changes
        // the language of a running integration.
        return await(DesktopIntegration::start([this]() -> const AppLocalizations& { return *texts; },
                                               [this](std::int64_t id) { clicked.push_back(id); }, prefs));
    }
    // The path is the same at each call, so a second store reads what the first one wrote.
    std::shared_ptr<prefs::Preferences> openPrefs() {
        return std::make_shared<prefs::Preferences>(dir.filePath(QStringLiteral("prefs.json")));
    }

    FakeWindowHost host;
    QTemporaryDir dir;
    std::shared_ptr<prefs::Preferences> prefs = openPrefs();
    std::unique_ptr<AppLocalizations> texts = lookupAppLocalizations(u"en");
    std::vector<std::int64_t> clicked;
};

TEST_F(DesktopIntegrationTest, StartPutsUpTheTrayThenHidesOnCloseOnlyWithAnIcon) {
    struct Case {
        std::optional<EncodableValue> trayAnswer;  // none: the host answers with an error
        bool hideOnClose;
    };
    // Only a true answer counts as an icon; false, an empty value and an error all lead to
    // hide-on-close being switched off.
    for (const Case& c : {Case{EncodableValue(true), true}, Case{EncodableValue(false), false},
                          Case{EncodableValue(), false}, Case{std::nullopt, false}}) {
        // One fake host serves all four rounds; without clearing, calls[0] and calls[1] would
        // still be those of the first round.
        host.calls.clear();
        if (c.trayAnswer) {
            host.answers[QStringLiteral("setTray")] = {*c.trayAnswer, {}};
        } else {
            host.refuse(QStringLiteral("setTray"));
        }
        const auto integration = start();
        EXPECT_EQ(integration->trayShown(), c.hideOnClose);
        // An assertion rather than an expectation, because the lines below index the first two
        // calls.
        ASSERT_EQ(host.methods(),
                  (std::vector<QString>{QStringLiteral("setTray"), QStringLiteral("setHideOnClose")}));
        EXPECT_EQ(host.calls[0].arguments,
                  EncodableValue(
                      EncodableMap{{"tooltip", "Zantux"}, {"open", "Open Zantux"}, {"quit", "Quit Zantux"}}));
        EXPECT_EQ(host.calls[1].arguments, EncodableValue(c.hideOnClose));
    }
}

TEST_F(DesktopIntegrationTest, AHostThatDoesNotServeTheChannelFailsTheStart) {
    // With no answer registered the call fails with DesktopChannelMissing, which putUpTray() does
    // not turn into "no icon", so it leaves start().
    host.answers.erase(QStringLiteral("setTray"));
    EXPECT_THROW(start(), DesktopChannelMissing);
}

TEST_F(DesktopIntegrationTest, NotificationIdsCountUpAndReplacingReusesOne) {
    const auto integration = start();
    EXPECT_EQ(await(integration->show(QStringLiteral("a"), QStringLiteral("1"))),
              std::optional<std::int64_t>(1));
    EXPECT_EQ(await(integration->show(QStringLiteral("b"), QStringLiteral("2"))),
              std::optional<std::int64_t>(2));
    // Replacing reuses id 1 and leaves the counter alone, hence the next id of 3 after three
    // notifications.
    EXPECT_EQ(await(integration->show(QStringLiteral("c"), QStringLiteral("3"), 1)),
              std::optional<std::int64_t>(1));
    EXPECT_EQ(integration->nextId(), 3);
    const auto notes = host.callsOf(QStringLiteral("notify"));
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[2].arguments, EncodableValue(EncodableMap{{"id", 1}, {"title", "c"}, {"body", "3"}}));

    // Not shown (false, or an error answer): none, and the id is still used up.
    host.answers[QStringLiteral("notify")] = {false, {}};
    EXPECT_EQ(await(integration->show(QStringLiteral("d"), QStringLiteral("4"))), std::nullopt);
    host.refuse(QStringLiteral("notify"));
    EXPECT_EQ(await(integration->show(QStringLiteral("e"), QStringLiteral("5"))), std::nullopt);
    // The two failed calls took ids 3 and 4.
    EXPECT_EQ(integration->nextId(), 5);

    host.refuse(QStringLiteral("closeNotification"));
    EXPECT_NO_THROW(await(integration->close(2)));
    EXPECT_EQ(host.callsOf(QStringLiteral("closeNotification")).back().arguments, EncodableValue(2));
}

TEST_F(DesktopIntegrationTest, NotificationTextsAreCutAtAGraphemeBoundary) {
    const auto integration = start();
    // 62 letters and a family emoji (one grapheme of 11 code units) straddling the 63-unit limit.
    const QString family =
        QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    // Three surrogate pairs and two joiners make 8 units, so the title has 70. Unit 63 lies inside
    // the emoji, and the cut falls back to 62.
    const QString title = QString(62, QLatin1Char('t')) + family;
    // 254 + 2 + 4 = 260 units; the limit of 255 falls between the two halves of the emoji, so the
    // cut goes back to 254.
    const QString body =
        QString(254, QLatin1Char('b')) + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("tail");
    await(integration->show(title, body));
    const auto notes = host.callsOf(QStringLiteral("notify"));
    const auto sent = notes.back().arguments.getIf<EncodableMap>();
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->at("title"), EncodableValue(QString(62, QLatin1Char('t'))));
    EXPECT_EQ(sent->at("body"), EncodableValue(QString(254, QLatin1Char('b'))));

    EXPECT_EQ(DesktopIntegration::cutAtGrapheme(QStringLiteral("short"), 63), QStringLiteral("short"));
    // Four units in two clusters: position 3 separates the second letter from its accent, so only
    // the first cluster, two units, is kept.
    EXPECT_EQ(DesktopIntegration::cutAtGrapheme(QStringLiteral("e\u0301e\u0301"), 3),
              QStringLiteral("e\u0301"));
    // The first cluster alone is longer than the limit, so the only boundary left is 0 and the
    // result is empty.
    EXPECT_EQ(DesktopIntegration::cutAtGrapheme(family, 5), QString());
}

TEST_F(DesktopIntegrationTest, TheTrayNoticeIsShownOnceAcrossRestarts) {
    {
        const auto integration = start();
        host.callApp(QStringLiteral("closedToTray"));
        ASSERT_TRUE(spinUntil([&] { return !host.callsOf(QStringLiteral("notify")).empty(); }));
        EXPECT_EQ(host.callsOf(QStringLiteral("notify"))[0].arguments,
                  EncodableValue(EncodableMap{
                      {"id", 1},
                      {"title", "Zantux is still running"},
                      {"body", "You'll still get notifications. To quit, use the tray icon's menu."}}));
        // The key is already set by now, so this close sends no second notice; the count at the
        // end covers it too.
        host.callApp(QStringLiteral("closedToTray"));
        // Forces the key into the file, which the reopened store below has to read.
        ASSERT_TRUE(prefs->flush());
    }
    prefs = openPrefs();
    const auto restarted = start();
    host.callApp(QStringLiteral("closedToTray"));
    // A missing call cannot be waited for, so pending events are run once before counting.
    QCoreApplication::processEvents();
    EXPECT_EQ(host.callsOf(QStringLiteral("notify")).size(), 1u);
    EXPECT_EQ(prefs->getBool(QString::fromLatin1(kDesktopTrayNoticeShownKey)), std::optional<bool>(true));
}

TEST_F(DesktopIntegrationTest, AClickShowsTheWindowBeforeReportingTheId) {
    const auto integration = start();
    // Drops the calls made by start(), so that methods() lists only what the click caused.
    host.calls.clear();
    host.callApp(QStringLiteral("notificationClicked"), 4);
    ASSERT_TRUE(spinUntil([&] { return !clicked.empty(); }));
    EXPECT_EQ(clicked, std::vector<std::int64_t>{4});
    EXPECT_EQ(host.methods(), std::vector<QString>{QStringLiteral("show")});
    // An id sent as a string instead of an integer must not reach the click handler.
    host.callApp(QStringLiteral("notificationClicked"), QStringLiteral("4"));
    QCoreApplication::processEvents();
    EXPECT_EQ(clicked.size(), 1u);
}

// A catalogue with its own tray labels, standing in for another language.
class OtherTrayTexts : public AppLocalizationsEn {
public:
    QString trayOpen() const override { return QStringLiteral("Zantux öffnen"); }
    QString trayQuit() const override { return QStringLiteral("Zantux beenden"); }
};

TEST_F(DesktopIntegrationTest, ALanguageChangeResendsTheTrayTexts) {
    const auto integration = start();
    // This destroys the old catalogue, so the integration must not have kept a reference to it.
    texts = std::make_unique<OtherTrayTexts>();
    EXPECT_TRUE(await(integration->refreshLanguage()));
    const auto trays = host.callsOf(QStringLiteral("setTray"));
    const auto tray = trays.back().arguments.getIf<EncodableMap>();
    ASSERT_NE(tray, nullptr);
    // Only the two menu labels come from the catalogue call; the tooltip is added below
    // DesktopIntegration.
    EXPECT_EQ(tray->at("tooltip"), EncodableValue("Zantux"));
    EXPECT_EQ(tray->at("open"), EncodableValue(QStringLiteral("Zantux öffnen")));
    EXPECT_EQ(tray->at("quit"), EncodableValue(QStringLiteral("Zantux beenden")));
}

}  // namespace
}  // namespace zt

// The World's sheets and dialogs: the filter sheet (chips only select, Clear then Apply or dismiss,
// the adult switch asking for a date of birth only when no age is known), the guidelines dialog (the
// pages' addresses in the interface language, the barrier closing only the browse variant), the
// session sheet (the default start, the lead window, a 409 then the scheduled view) and the listing
// section of chat settings (the keys each control saves, the first publish, refusals explained as a
// listing or an edit with the 18+ retry, the tagline kept while edited, the boost row's countdown).

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "core/content_filter/content_filter_service.h"
#include "core/navigation/overlays.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/controls_test_support.h"
#include "core/widgets/toggles.h"
#include "features/chat/domain/feature_switches.h"
#include "features/world/presentation/discovery_filter_sheet.h"
#include "features/world/presentation/discovery_settings_section.h"
#include "features/world/presentation/session_sheet.h"
#include "features/world/presentation/world_guidelines_dialog.h"
#include "features/world/world_services.h"
#include "l10n/localizations.h"
#include "libs/async/fake_clock.h"
#include "libs/prefs/preferences.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/service_bases.h"
#include "testing/support/paint_count.h"
#include "testing/support/test_support.h"
#include "tests/integration/transport_test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// Runs the filter sheet, the guidelines dialog and the session sheet in a real window, with a
// content filter service whose preferences live in a temporary directory. The date of birth picker
// is faked, and the clock stands at noon on 1 June 2026, the day the ages below are counted from.
class WorldSheetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the service is made and the account loaded, so that neither sees another
        // time.
        clock_.setNow(QDateTime(QDate(2026, 6, 1), QTime(12, 0)));
        filter_ = std::make_unique<ContentFilterService>(
            std::make_unique<HttpContentFilterApi>(http_, QString()), prefs_, clock_);
        testing::await(filter_->useAccount(u"u1"_s));
    }

    DiscoveryFilterSheetServices services() {
        DiscoveryFilterSheetServices s;
        s.contentFilter = filter_.get();
        // Stands in for the date dialog: it counts the request and answers at once with whatever
        // the test put in picked_.
        s.pickBirthdate = [this](QWidget*) -> QCoro::Task<std::optional<QDate>> {
            ++asked_;
            co_return picked_;
        };
        return s;
    }
    // Opens the sheet and answers what it gave back once `act` closed it (or it was dismissed).
    std::optional<DiscoveryFilter> run(const DiscoveryFilter& filter,
                                       const std::function<void(DiscoveryFilterSheet&)>& act) {
        // Started rather than awaited: the call finishes when the sheet closes, and the sheet has
        // to be used before that.
        auto shown = testing::start(DiscoveryFilterSheet::show(window_.home(), filter, services()));
        DiscoveryFilterSheet* sheet = nullptr;
        EXPECT_TRUE(testing::spinUntil(
            [&] { return (sheet = qobject_cast<DiscoveryFilterSheet*>(window_.topContent())) != nullptr; }));
        // The failed expectation above does not stop the function, so a sheet that never came must
        // not be dereferenced.
        if (!sheet) {
            return std::nullopt;
        }
        act(*sheet);
        // apply() has already closed the sheet, while clear() leaves it open. The pointer is just
        // compared here, and the route is closed when the sheet is still on top, which counts as a
        // dismissal.
        if (window_.topContent() == sheet) {
            closeRoute(sheet);
        }
        EXPECT_TRUE(testing::spinUntil([&] { return shown->done; }));
        // Gives the closed route time to leave, so that a second run in the same test starts from
        // a settled window.
        testing::settleFor(300);
        // Two optionals are nested: the outer one tells whether the call gave a result, the inner
        // one whether that result holds a filter. Both kinds of nothing come back as nullopt.
        return shown->value ? *shown->value : std::nullopt;
    }

    // The order of these members matters. The preferences take their path from dir_, http_ takes
    // tokens_, and filter_ is given http_, prefs_ and clock_. Destruction runs in reverse, so the
    // service goes before what it uses.
    QTemporaryDir dir_;
    prefs::Preferences prefs_{dir_.filePath(u"p.json"_s)};
    testing::FakeIdTokenSource tokens_;
    HttpService http_{tokens_};
    async::FakeClock clock_;
    std::unique_ptr<ContentFilterService> filter_;
    testing::ControlsWindow window_;
    // How often the date of birth was asked for; tests compare it to prove that a path did or did
    // not ask.
    int asked_ = 0;
    // The picker's next answer; empty means it gave no date.
    std::optional<QDate> picked_;
};

// Follows one filter through three runs of the sheet: changed and applied, cleared and dismissed,
// cleared and applied. The query and includeOwn are not touched in the first run and must come
// back as they went in.
TEST_F(WorldSheetsTest, ChipsOnlySelectAndApplyGivesTheCopy) {
    DiscoveryFilter given;
    given.language = u"fr"_s;
    given.genre = u"fantasy"_s;
    given.query = u"inn"_s;
    given.includeOwn = true;
    const auto anyLanguage = run(given, [](DiscoveryFilterSheet& sheet) {
        EXPECT_TRUE(sheet.languageChip(u"fr"_s)->isChecked());
        EXPECT_FALSE(sheet.languageChip(QString())->isChecked());
        // The chip with a null code stands for any language, and choosing it comes back as an
        // empty optional rather than an empty string.
        sheet.languageChip(QString())->click();
        // Tapping the selected genre again keeps it.
        sheet.genreChip(u"fantasy"_s)->click();
        EXPECT_TRUE(sheet.genreChip(u"fantasy"_s)->isChecked());
        sheet.apply();
    });
    ASSERT_TRUE(anyLanguage);
    EXPECT_FALSE(anyLanguage->language);
    EXPECT_EQ(anyLanguage->genre, u"fantasy"_s);
    EXPECT_EQ(anyLanguage->query, u"inn"_s);
    EXPECT_TRUE(anyLanguage->includeOwn);

    // Clear changes the sheet's own copy, so without Apply the caller gets nothing, not a cleared
    // filter.
    EXPECT_FALSE(run(given, [](DiscoveryFilterSheet& sheet) { sheet.clear(); })) << "dismissed: nothing";
    const auto cleared = run(given, [](DiscoveryFilterSheet& sheet) {
        sheet.clear();
        sheet.apply();
    });
    ASSERT_TRUE(cleared);
    // A default filter plus the query is what Clear must leave: language, genre and includeOwn go
    // back to their defaults, while the search text stays.
    DiscoveryFilter expected;
    expected.query = u"inn"_s;
    EXPECT_EQ(*cleared, expected);
}

// On the fixture's date someone born on 2 June 2009 is 16, with a birthday the next day, so the
// switch must refuse after asking.
TEST_F(WorldSheetsTest, AdultChatsNeedAKnownAgeOfEighteen) {
    // Unknown age: the date of birth is asked; 17 keeps the switch off with the under-18 notice.
    picked_ = QDate(2009, 6, 2);
    run({}, [&](DiscoveryFilterSheet& sheet) {
        sheet.toggleMature(true);
        // The question comes through a coroutine, so its count is waited for. A failed ASSERT in
        // here leaves just the lambda, and run() still closes the sheet.
        ASSERT_TRUE(testing::spinUntil([&] { return asked_ == 1; }));
        // The expected outcome is that nothing changes, which no condition can wait for; the pause
        // gives a wrong change time to show.
        testing::settleFor(50);
        EXPECT_FALSE(sheet.matureSwitch()->isChecked());
        EXPECT_FALSE(sheet.edited().includeMature);
    });
    // Calling last() on an empty list is invalid, so a missing notice has to stop the test here.
    ASSERT_FALSE(window_.said().isEmpty());
    EXPECT_EQ(window_.said().last(), u"Content filter cannot be disabled for users under 18"_s);
}

TEST_F(WorldSheetsTest, EighteenTurnsTheSwitchOnAndAKnownMinorIsNotAsked) {
    // Eighteen exactly on the fixture's date, 1 June 2026: the latest birth date that still
    // passes.
    picked_ = QDate(2008, 6, 1);
    const auto adult = run({}, [&](DiscoveryFilterSheet& sheet) {
        sheet.toggleMature(true);
        ASSERT_TRUE(testing::spinUntil([&] { return sheet.edited().includeMature; }));
        EXPECT_TRUE(sheet.matureSwitch()->isChecked());
        // Off never asks.
        sheet.toggleMature(false);
        EXPECT_FALSE(sheet.edited().includeMature);
        sheet.apply();
    });
    // One request for turning the switch on, none for turning it off.
    EXPECT_EQ(asked_, 1);
    ASSERT_TRUE(adult);
    // Apply hands over the last state, so the switch having been on for a moment leaves no trace.
    EXPECT_FALSE(adult->includeMature);
}

TEST_F(WorldSheetsTest, AKnownMinorIsToldAtOnce) {
    // Stored before the sheet opens, so the age is already known: 16 on the fixture's date. The
    // refusal must then come without the picker, which the count of 0 below proves.
    testing::await(filter_->setBirthdate(QDate(2010, 1, 1)));
    run({}, [&](DiscoveryFilterSheet& sheet) {
        sheet.toggleMature(true);
        testing::settleFor(50);
        EXPECT_FALSE(sheet.edited().includeMature);
    });
    EXPECT_EQ(asked_, 0);
    EXPECT_EQ(window_.said().last(), u"Content filter cannot be disabled for users under 18"_s);
}

// Checks how page addresses are built, then runs each way of closing the dialog. A base address
// with or without its final slash gives the same form of result, and the old Hebrew code "iw"
// becomes "he".
TEST_F(WorldSheetsTest, GuidelinesPagesAndTheBarrier) {
    EXPECT_EQ(WorldGuidelinesDialog::pageUrl(QUrl(u"https://site.test/"_s), u"/guidelines"_s, u"de"_s),
              QUrl(u"https://site.test/guidelines?lang=de"_s));
    EXPECT_EQ(WorldGuidelinesDialog::pageUrl(QUrl(u"https://site.test"_s), u"/child-safety"_s, u"iw"_s),
              QUrl(u"https://site.test/child-safety?lang=he"_s));
    QList<QUrl> opened;
    // Records the addresses instead of opening a browser.
    const WorldGuidelinesDialog::Launcher launcher = [&](const QUrl& url) { opened.append(url); };
    // One row per way out. The barrier answers false for browse but must leave publish open, so
    // that row has no answer.
    const struct {
        WorldGuidelinesVariant variant;
        const char* press;           // a button's name, or "" for a tap on the barrier
        std::optional<bool> answer;  // none: still open
    } cases[] = {
        {WorldGuidelinesVariant::browse, "", false},
        {WorldGuidelinesVariant::publish, "", std::nullopt},
        {WorldGuidelinesVariant::browse, "world-guidelines-ok", true},
        {WorldGuidelinesVariant::publish, "world-guidelines-cancel", false},
        {WorldGuidelinesVariant::publish, "world-guidelines-acknowledge", true},
    };
    for (const auto& c : cases) {
        auto asked = testing::start(
            WorldGuidelinesDialog::show(window_.home(), c.variant, QUrl(u"https://site.test"_s), launcher));
        WorldGuidelinesDialog* dialog = nullptr;
        ASSERT_TRUE(testing::spinUntil([&] {
            return (dialog = qobject_cast<WorldGuidelinesDialog*>(window_.topContent())) != nullptr;
        }));
        // Lets the dialog's entrance pass before anything is pressed.
        testing::settleFor(300);
        if (std::string(c.press).empty()) {
            // The dialog widget takes in the barrier too, so a point near its corner falls outside
            // the panel.
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(4, 4));
        } else {
            auto* button = dialog->findChild<QPushButton*>(QString::fromLatin1(c.press));
            ASSERT_TRUE(button) << c.press;
            button->click();
        }
        testing::settleFor(300);
        // For the row without an answer this demands that the call is still pending after the tap.
        EXPECT_EQ(asked->done, c.answer.has_value()) << c.press;
        if (c.answer) {
            EXPECT_EQ(asked->value, c.answer) << c.press;
        } else {
            // The dialog is still open in this case, so its link is tried here before the route is
            // closed by hand.
            dialog->findChild<QPushButton*>(u"world-guidelines-community"_s)->click();
            closeRoute(dialog, false);
            ASSERT_TRUE(testing::spinUntil([&] { return asked->done; }));
            testing::settleFor(300);
        }
    }
    // The link was pressed in one row out of five, so a second entry would mean that another
    // button opens a page too.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), QUrl(u"https://site.test/guidelines?lang=en"_s));
}

// Counts how often a widget under the dialog is painted, in three stages: entering, at rest and
// leaving. Qt skips painting a widget that an opaque one covers completely, so a count of 0 means
// the dialog hides it.
TEST_F(WorldSheetsTest, AtRestTheGuidelinesHideWhatMovesBelowThem) {
    auto* below = new QWidget(window_.home());
    below->setAutoFillBackground(true);
    below->setGeometry(10, 10, 80, 60);
    below->show();
    PaintCount paints(below);
    auto asked = testing::start(WorldGuidelinesDialog::show(window_.home(), WorldGuidelinesVariant::browse,
                                                            QUrl(u"https://site.test"_s), [](const QUrl&) {}));
    WorldGuidelinesDialog* dialog = nullptr;
    ASSERT_TRUE(testing::spinUntil(
        [&] { return (dialog = qobject_cast<WorldGuidelinesDialog*>(window_.topContent())) != nullptr; }));
    // update() just asks for a paint; the event loop in settleFor delivers it, if the widget is
    // exposed at all.
    below->update();
    testing::settleFor(50);
    EXPECT_GT(paints.paints, 0) << "during the entrance the screen below still shows through";
    testing::settleFor(300);
    // Set back after the entrance, so that the next count holds nothing but what is painted at
    // rest.
    paints.paints = 0;
    below->update();
    testing::settleFor(100);
    EXPECT_EQ(paints.paints, 0) << "nothing of it shows at rest";

    closeRoute(dialog, false);
    // Short on purpose: the next update has to fall while the dialog is still leaving.
    testing::settleFor(50);
    paints.paints = 0;
    below->update();
    testing::settleFor(50);
    EXPECT_GT(paints.paints, 0) << "leaving, the screen below shows through again";
    ASSERT_TRUE(testing::spinUntil([&] { return asked->done; }));
    testing::settleFor(300);
}

// The four default starts fit one rule: drop the minutes and add two hours. So 9:05 gives 11:00,
// 14:00 and 14:20 both give 16:00, and 22:30 passes midnight to 0:00 the next day.
TEST(SessionSheetTimesTest, DefaultStartAndWindow) {
    const QDate day(2026, 3, 10);
    const struct {
        QTime now;
        QDateTime start;
    } cases[] = {
        {QTime(9, 5), QDateTime(day, QTime(11, 0))},
        {QTime(14, 0), QDateTime(day, QTime(16, 0))},
        {QTime(14, 20), QDateTime(day, QTime(16, 0))},
        {QTime(22, 30), QDateTime(day.addDays(1), QTime(0, 0))},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SessionSheet::defaultStart(QDateTime(day, c.now)), c.start)
            << c.now.toString().toStdString();
    }
    const auto texts = lookupAppLocalizations(u"en");
    const DiscoveryScore score;
    const QDateTime now(day, QTime(12, 0));
    // Both ends of the window are allowed: 600 seconds is too soon while 900, exactly 15 minutes,
    // passes; 14 days passes while 15 is too far.
    EXPECT_EQ(SessionSheet::problem(*texts, score, now.addSecs(600), now),
              u"Pick a start at least 15 minutes from now."_s);
    EXPECT_FALSE(SessionSheet::problem(*texts, score, now.addSecs(900), now));
    EXPECT_EQ(SessionSheet::problem(*texts, score, now.addDays(15), now),
              u"Pick a start within the next 14 days."_s);
    EXPECT_FALSE(SessionSheet::problem(*texts, score, now.addDays(14), now));
}

// The chat looks free when the sheet loads, but the service refuses the new session with a 409.
// The sheet has to say so and then load again to show the session that is there.
TEST_F(WorldSheetsTest, AConflictReloadsIntoTheScheduledView) {
    fake::FakeService stub;
    ASSERT_TRUE(stub.start());
    WorldService world(http_, stub.url(fake::base::chat).toString());
    const qint64 nowSecs = clock_.nowMs() / 1000;
    const QString score = fake::base::chat + "/chats/c/discovery-score"_L1;
    // The two answers are used in order: the first load sees no session, the reload sees one two
    // hours from now with 3 RSVPs.
    stub.script(u"GET"_s, score,
                {fake::Step::status(200, {{"strength_percent"_L1, 40}}),
                 fake::Step::status(200, {{"strength_percent"_L1, 40},
                                          {"session_at"_L1, nowSecs + 7200},
                                          {"session_rsvps"_L1, 3}})});
    stub.script(u"PUT"_s, fake::base::chat + "/chats/c/session"_L1, {fake::Step::status(409)});
    SessionSheetServices services;
    services.world = &world;
    services.clock = &clock_;
    auto* sheet = new SessionSheet(u"c"_s, services, window_.home());
    window_.add(sheet);
    ASSERT_TRUE(testing::spinUntil([&] { return !sheet->loading(); }));
    EXPECT_FALSE(sheet->showsScheduled());
    // The fake clock says noon, and the default start is two hours on.
    EXPECT_EQ(sheet->start(), QDateTime(QDate(2026, 6, 1), QTime(14, 0)));
    ASSERT_TRUE(sheet->scheduleButton());
    EXPECT_TRUE(sheet->scheduleButton()->isEnabled());
    testing::await(sheet->schedule());
    EXPECT_EQ(window_.said().last(), u"This chat already has a session. Cancel it to pick another time."_s);
    // The reload may still be running when schedule() returns, so both conditions are waited for
    // together.
    ASSERT_TRUE(testing::spinUntil([&] { return !sheet->loading() && sheet->showsScheduled(); }));
    // Just the second scripted answer carries this number, which proves that the score was read
    // again.
    EXPECT_EQ(sheet->score()->sessionRsvps, 3);
    // The sheet holds pointers to `world`, a local that dies before the fixture's window would
    // delete the sheet.
    delete sheet;
}

// Runs the listing section against fakes that record what they are asked. Each save is kept as its
// raw JSON, refusals are queued per test, and the guidelines and refusal dialogs answer from plain
// flags.
class ListingSectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        chat_.id = u"c1"_s;
        chat_.title = u"Lantern Inn"_s;
        chat_.discoverable = true;
        chat_.isPublic = true;
        chat_.tagline = u"Pull up a chair"_s;
        clock_.setNow(QDateTime(QDate(2026, 3, 10), QTime(12, 0)));
        // The switch is shared by the whole process, so it is set here and again in TearDown to
        // keep one test from changing the next.
        SessionsSwitch::on().setValue(false);
    }
    void TearDown() override { SessionsSwitch::on().setValue(false); }

    DiscoverySettingsServices services() {
        DiscoverySettingsServices s;
        s.save = [this](QString, QJsonObject settings) -> QCoro::Task<Chat> {
            // Recorded before the refusal is thrown, so a refused save counts too: a refusal with
            // its retry makes two entries.
            saved_.append(settings);
            // Each queued refusal is used up by one save; with the queue empty, saves succeed.
            if (!refusals_.isEmpty()) {
                throw ContentRefusalException(refusals_.takeFirst());
            }
            // The answer is chat_ with the sent discoverable and tagline laid over it. Other keys
            // are not reflected, and chat_ itself stays as it was.
            Chat next = chat_;
            if (settings.contains("discoverable"_L1)) {
                next.discoverable = settings.value("discoverable"_L1).toBool();
            }
            if (settings.contains("tagline"_L1)) {
                next.tagline = settings.value("tagline"_L1).toString();
            }
            co_return next;
        };
        s.preferences = &prefs_;
        s.guidelines = [this](QWidget*, WorldGuidelinesVariant variant) -> QCoro::Task<bool> {
            EXPECT_EQ(variant, WorldGuidelinesVariant::publish);
            ++guidelinesShown_;
            co_return acceptGuidelines_;
        };
        s.explainRefusal = [this](QWidget*, ContentRefusal, bool canMarkMature,
                                  bool edit) -> QCoro::Task<bool> {
            explained_.append({canMarkMature, edit});
            // Answers from the flag without looking at canMarkMature, so a test can take the offer
            // in any case.
            co_return takeOffer_;
        };
        s.clock = &clock_;
        return s;
    }
    DiscoverySettingsSection* section(const Chat& chat) {
        // Kept as the base from which the fake save builds its answers.
        chat_ = chat;
        auto* made = new DiscoverySettingsSection(
            chat, [this](const Chat& c) { handedBack_.append(c); }, services(), window_.home());
        window_.add(made);
        return made;
    }
    static QJsonObject map(std::initializer_list<std::pair<const char*, QJsonValue>> entries) {
        QJsonObject o;
        for (const auto& [key, value] : entries) {
            o.insert(QString::fromLatin1(key), value);
        }
        return o;
    }

    Chat chat_;
    QTemporaryDir dir_;
    prefs::Preferences prefs_{dir_.filePath(u"p.json"_s)};
    async::FakeClock clock_;
    testing::ControlsWindow window_;
    QList<QJsonObject> saved_;
    QList<ContentRefusal> refusals_;
    QList<std::pair<bool, bool>> explained_;
    QList<Chat> handedBack_;
    int guidelinesShown_ = 0;
    // By default the guidelines are accepted and the offer made with a refusal is declined.
    bool acceptGuidelines_ = true;
    bool takeOffer_ = false;
};

// Each row pairs a control with the exact JSON it must send, so an extra or missing key fails.
// Going private also takes the chat out of World, which is why that row carries two keys.
TEST_F(ListingSectionTest, EachControlSavesOnlyItsKeys) {
    // "Any" is sent as an explicit null; leaving the key out would not tell the service to drop
    // the genre.
    const QJsonValue null(QJsonValue::Null);
    const struct {
        const char* what;
        std::function<void(DiscoverySettingsSection&)> act;
        QJsonObject sent;
    } cases[] = {
        {"leave World", [](auto& s) { s.setDiscoverable(false); }, map({{"discoverable", false}})},
        {"public off", [](auto& s) { s.setPublic(false); },
         map({{"is_public", false}, {"discoverable", false}})},
        {"public on", [](auto& s) { s.setPublic(true); }, map({{"is_public", true}})},
        {"language", [](auto& s) { s.chooseLanguage(u"fr"_s); }, map({{"language", u"fr"_s}})},
        {"any genre", [](auto& s) { s.chooseGenre(std::nullopt); }, map({{"genre", null}})},
        {"adult mark", [](auto& s) { s.setMature(true); }, map({{"mature", true}})},
        {"blank tagline",
         [](auto& s) {
             // Three spaces are trimmed to nothing and still sent, so a blank field clears the
             // tagline instead of being ignored.
             s.taglineField()->setPlainText(u"   "_s);
             s.submitTagline();
         },
         map({{"tagline", u""_s}})},
    };
    for (const auto& c : cases) {
        saved_.clear();
        DiscoverySettingsSection* s = section(chat_);
        c.act(*s);
        // The save is recorded while it is still running, so the end of saving() is awaited too
        // before the section is deleted.
        ASSERT_TRUE(testing::spinUntil([&] { return !saved_.isEmpty() && !s->saving(); })) << c.what;
        // Comparing the whole list also proves that the control saved once.
        EXPECT_EQ(saved_, QList<QJsonObject>{c.sent}) << c.what;
        delete s;
    }
}

// Tries to publish three times: the guidelines are cancelled, then accepted, then skipped because
// the preference is set.
TEST_F(ListingSectionTest, TheFirstPublishAsksTheGuidelinesOnce) {
    Chat unlisted = chat_;
    unlisted.discoverable = false;
    DiscoverySettingsSection* s = section(unlisted);
    EXPECT_FALSE(s->listingShown());
    acceptGuidelines_ = false;
    s->setDiscoverable(true);
    ASSERT_TRUE(testing::spinUntil([&] { return guidelinesShown_ == 1; }));
    // Nothing should follow a Cancel, so there is no condition to wait for; this leaves time for a
    // wrong save to appear.
    testing::settleFor(20);
    EXPECT_TRUE(saved_.isEmpty()) << "Cancel saves nothing";
    EXPECT_FALSE(prefs_.getBool(u"world_publish_guidelines_shown"_s).value_or(false));
    acceptGuidelines_ = true;
    s->setDiscoverable(true);
    ASSERT_TRUE(testing::spinUntil([&] { return saved_.size() == 1; }));
    // Publishing sends is_public along with discoverable.
    EXPECT_EQ(saved_.first(), map({{"discoverable", true}, {"is_public", true}}));
    EXPECT_TRUE(prefs_.getBool(u"world_publish_guidelines_shown"_s).value_or(false));
    ASSERT_TRUE(testing::spinUntil([&] { return !s->saving(); }));
    s->setDiscoverable(true);
    ASSERT_TRUE(testing::spinUntil([&] { return saved_.size() == 2; }));
    // The two are the cancelled and the accepted one; the third press added none.
    EXPECT_EQ(guidelinesShown_, 2) << "once the preference is set the dialog stays away";
}

// Each row is refused once as needing 18+, takes the offer and must save again. The offer to mark
// the chat as adult is made when the chat is not marked yet. Publishing and removing the mark are
// explained as a listing; tagline and genre changes are explained as an edit.
TEST_F(ListingSectionTest, RefusalsAsListingOrEditAndTheAdultRetry) {
    ContentRefusal needs18;
    needs18.reason = RefusalReason::needs18Plus;
    // Otherwise the publish row would meet the guidelines dialog first.
    prefs_.setBool(u"world_publish_guidelines_shown"_s, true);
    const struct {
        const char* what;
        bool discoverable, mature;
        std::function<void(DiscoverySettingsSection&)> act;
        bool canMark, edit;
    } cases[] = {
        {"publish", false, false, [](auto& s) { s.setDiscoverable(true); }, true, false},
        {"adult mark off", true, true, [](auto& s) { s.setMature(false); }, false, false},
        {"tagline", true, false, [](auto& s) { s.submitTagline(); }, true, true},
        {"genre", true, true, [](auto& s) { s.chooseGenre(u"horror"_s); }, false, true},
    };
    for (const auto& c : cases) {
        saved_.clear();
        explained_.clear();
        // A single refusal: the first save uses it up and the retry goes through, which makes the
        // two saves awaited below.
        refusals_ = {needs18};
        takeOffer_ = true;
        Chat chat = chat_;
        chat.discoverable = c.discoverable;
        chat.mature = c.mature;
        DiscoverySettingsSection* s = section(chat);
        c.act(*s);
        ASSERT_TRUE(testing::spinUntil([&] { return saved_.size() == 2 && !s->saving(); })) << c.what;
        ASSERT_EQ(explained_.size(), 1) << c.what;
        EXPECT_EQ(explained_.first().first, c.canMark) << c.what;
        EXPECT_EQ(explained_.first().second, c.edit) << c.what;
        // The retry repeats the refused keys with the adult mark set. For "adult mark off" the
        // insert replaces the false that was first sent.
        QJsonObject retried = saved_.first();
        retried.insert(u"mature"_s, true);
        EXPECT_EQ(saved_.last(), retried) << c.what;
        delete s;
    }
}

// A tagline that arrives from outside replaces the field's text while the user has not touched it,
// and must not overwrite what is half typed.
TEST_F(ListingSectionTest, TheTaglineTakesANewValueOnlyWhileNotEdited) {
    DiscoverySettingsSection* s = section(chat_);
    EXPECT_EQ(s->taglineField()->toPlainText(), u"Pull up a chair"_s);
    Chat changed = chat_;
    changed.tagline = u"Fresh bread daily"_s;
    s->setChat(changed);
    EXPECT_EQ(s->taglineField()->toPlainText(), u"Fresh bread daily"_s);
    // Setting the text directly counts as an edit, just as typing would.
    s->taglineField()->setPlainText(u"Half-typed"_s);
    changed.tagline = u"Another line"_s;
    s->setChat(changed);
    EXPECT_EQ(s->taglineField()->toPlainText(), u"Half-typed"_s);
    // The field counts what is typed against its limit of 200.
    EXPECT_EQ(s->taglineCount()->text(), u"10/200"_s);
    // Text over the limit is cut rather than refused: 250 characters leave 200, and the counter
    // shows the cut length.
    s->taglineField()->setPlainText(QString(250, u'a'));
    EXPECT_EQ(s->taglineField()->toPlainText().size(), 200);
    EXPECT_EQ(s->taglineCount()->text(), u"200/200"_s);
}

// The tagline field is two lines high, and Enter (the done key) saves the trimmed text.
TEST_F(ListingSectionTest, TheTaglineFieldIsTwoLinesAndEnterSavesIt) {
    Chat listed = chat_;
    listed.discoverable = true;
    DiscoverySettingsSection* s = section(listed);
    QPlainTextEdit* field = s->taglineField();
    // Measured in the field's own font, with 16 pixels allowed for margins: a line spacing of 18
    // accepts heights from 36 to 69.
    const int line = field->fontMetrics().lineSpacing();
    EXPECT_GE(field->height(), 2 * line);
    EXPECT_LT(field->height(), 3 * line + 16);
    field->setPlainText(u"  Tea at dusk  "_s);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(testing::spinUntil([&] { return saved_.size() == 1; }));
    // What is saved is trimmed, while the field keeps its spaces as typed.
    EXPECT_EQ(saved_.first(), map({{"tagline", u"Tea at dusk"_s}}));
    EXPECT_EQ(field->toPlainText(), u"  Tea at dusk  "_s) << "Enter adds no line break";
}

// A language picked while the chat settings are open: the switch rows, the lists' "Any" and the
// boost row read the new catalogue.
TEST_F(ListingSectionTest, TheSectionFollowsAChangeOfTheLanguage) {
    Chat listed = chat_;
    listed.discoverable = true;
    DiscoverySettingsSection* s = section(listed);
    auto* scope = window_.window()->findChild<LocalizationScope*>();
    ASSERT_NE(scope, nullptr);
    scope->setLanguage(u"fr");
    // The expected texts come from the French catalogue itself, so a new wording there does not
    // break the test.
    const std::unique_ptr<AppLocalizations> french = lookupAppLocalizations(u"fr");
    // Looks for a label with exactly this text anywhere inside the section.
    const auto shows = [&](const QString& text) {
        for (QLabel* label : s->findChildren<QLabel*>()) {
            if (label->text() == text) {
                return true;
            }
        }
        return false;
    };
    // The first text is waited for, and the others are then read at once, so they all have to
    // change together.
    ASSERT_TRUE(testing::spinUntil([&] { return shows(french->worldSettingDiscoverable()); }));
    EXPECT_TRUE(shows(french->worldSettingPublicSubtitle()));
    EXPECT_TRUE(shows(french->worldSettingMature()));
    EXPECT_TRUE(shows(french->worldSettingLanguage()));
    EXPECT_EQ(s->findChild<QComboBox*>(u"world-setting-genre"_s)->itemText(0), french->worldAny());
    EXPECT_EQ(s->boostTitle()->text(), french->worldBoostChat());
    scope->setLanguage(u"en");
}

TEST_F(ListingSectionTest, TheBoostRowCountsDownAndTheSessionRowFollowsTheSwitch) {
    Chat boosted = chat_;
    // 3630 seconds is 1 h 0 min 30 s and shows as "1h 0m". A minute later 3570 seconds are left,
    // which shows as "59m": seconds are dropped, and so is the hour part once it is zero.
    boosted.boostExpiresAt = clock_.now().addSecs(3630);
    DiscoverySettingsSection* s = section(boosted);
    EXPECT_EQ(s->boostTitle()->text(), u"Boosted \u2014 1h 0m left"_s);
    // The title is read right after this with no wait, so the countdown has to run on the injected
    // clock.
    clock_.advance(60'000);
    EXPECT_EQ(s->boostTitle()->text(), u"Boosted \u2014 59m left"_s);
    // isHidden() looks at the row's own flag, so the answer does not depend on whether the window
    // around it is shown.
    EXPECT_TRUE(s->sessionRow()->isHidden());
    SessionsSwitch::on().setValue(true);
    EXPECT_FALSE(s->sessionRow()->isHidden());
}

}  // namespace
}  // namespace zt

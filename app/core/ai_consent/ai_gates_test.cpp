// The AI gates and the first-run questions in a real window, over the real services against the
// stand-in's preferences document, with a scripted date picker:
// - ensureAiConsent: AI off answers false showing nothing; an unread filter state lets the action
//   pass; a stored age of 12 switches AI off behind the refusal; a date giving 12 turns the gate's
//   dialog into the refusal; a dismissed consent asks again, "Allow" is kept per account;
// - the AI features question and the content-filter question open once per account, and going
//   back (Escape, the back key or button, a tap beside them) leaves them open;
// - the birthdate picker's default (29 February) and the tiles' states.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "core/ai_consent/ai_consent_gates.h"
#include "core/ai_consent/ai_features_service.h"
#include "core/ai_consent/ai_features_views.h"
#include "core/content_filter/content_filter_service.h"
#include "core/content_filter/content_filter_views.h"
#include "core/navigation/overlays.h"
#include "core/navigation/route.h"
#include "core/services/http_service.h"
#include "core/services/preferences_read.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/services/testing/stand_in_http_test.h"
#include "core/utils/bool_notifier.h"
#include "core/widgets/controls_test_support.h"
#include "core/widgets/date_picker.h"
#include "core/widgets/toggles.h"
#include "libs/async/fake_clock.h"
#include "libs/locator/locator.h"
#include "libs/prefs/preferences.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/profile_preferences_state.h"
#include "testing/fake_service/service_bases.h"
#include "tests/integration/transport_test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using fake::Step;

const QString kUser = u"token-1"_s;
// The day the fixture's clock starts on. The ages in these tests are counted from it, so a
// birthdate of 2013-01-01 gives 12.
const QDate kToday(2025, 6, 15);

// Answers every pick with `answer` (none: the user cancelled) and counts the picks.
class ScriptedPicker : public DatePicker {
public:
    QCoro::Task<std::optional<QDate>> pick(QWidget*, DatePickerOptions options) override {
        ++picks;
        // Kept so that a test can check the bounds, the first date and the help text the picker
        // was given.
        last = options;
        const std::optional<QDate> chosen = answer;
        co_return chosen;
    }
    std::optional<QDate> answer;
    DatePickerOptions last;
    int picks = 0;
};

// The services are made at the first call of `filter()` or `ai()`, not in SetUp. A test therefore
// writes the account and the cached entries first, and a test that never calls one of them runs
// without that service.
class AiGatesTest : public testing::StandInHttpTest {
protected:
    AiGatesTest() : StandInHttpTest(QDateTime(kToday, QTime(12, 0))) {}
    void SetUp() override {
        StandInHttpTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // The current picker is a plain pointer to a member of the fixture, so TearDown has to
        // clear it before the fixture goes.
        DatePicker::setCurrent(&picker_);
        locator::locator().registerSingleton<prefs::Preferences>(preferences_);
    }
    // Unregisters all three whether or not the test made them. The services go before the
    // preferences they refer to, and nothing registered is left for the next test.
    void TearDown() override {
        locator::locator().unregister<AiFeaturesService>();
        locator::locator().unregister<ContentFilterService>();
        locator::locator().unregister<prefs::Preferences>();
        DatePicker::setCurrent(nullptr);
        StandInHttpTest::TearDown();
    }

    // The last signed-in account, as the sign-in leaves it.
    void remember(const QString& account) { preferences_->setString(u"cached_user_id"_s, account); }
    // Initialises the service before registering it, so code that finds it through the locator
    // does not meet a half-restored one.
    ContentFilterService& filter() {
        if (!filter_) {
            filter_ = std::make_shared<ContentFilterService>(
                std::make_unique<HttpContentFilterApi>(*http_, profileBase()), *preferences_, clock_);
            testing::await(filter_->init());
            locator::locator().registerSingleton<ContentFilterService>(filter_);
        }
        return *filter_;
    }
    // The constructor restores the cache at once, so `remember` and the "ai_features." entry must
    // come before the first call. Entries written later are not picked up by the service that
    // already exists.
    AiFeaturesService& ai() {
        if (!ai_) {
            ai_ = std::make_shared<AiFeaturesService>(
                std::make_unique<HttpAiPreferencesApi>(*http_, profileBase()), *preferences_, blocked_,
                &clock_);
            locator::locator().registerSingleton<AiFeaturesService>(ai_);
        }
        return *ai_;
    }
    // Starts with both choices null, that is never made, and returns the live entry so that a test
    // can edit it before a service reads it.
    QJsonObject& document() {
        auto& documents = stub_.state<fake::ProfilePreferencesState>().documents;
        auto it = documents.find(kUser);
        if (it == documents.end()) {
            it = documents
                     .emplace(kUser, QJsonObject{{"ai_features"_L1, QJsonValue::Null},
                                                 {"content_filter"_L1, QJsonValue::Null}})
                     .first;
        }
        return it->second;
    }
    // Null both when nothing is open and when the top content is of another type.
    template <typename Dialog>
    Dialog* topDialog() {
        return qobject_cast<Dialog*>(window_.topContent());
    }
    // Runs the event loop and the default clock (route transitions run on it) until `done` holds.
    bool pump(const std::function<bool()>& done) {
        // Up to 150 rounds of a 5 ms event loop slice and 20 ms of fake time. A full run moves the
        // clock by 3000 ms, which is less than the 8000 ms the AI question waits for a choice.
        for (int i = 0; i < 150; ++i) {
            if (done()) {
                return true;
            }
            // The condition is never true, so the loop gets its whole slice before the clock
            // moves.
            testing::spinUntil([] { return false; }, 5);
            clock_.advance(20);
        }
        // The last advance may be what finished the work, so the condition is checked once more.
        return done();
    }
    // Gives null when the rounds run out, so callers assert the result before using it.
    template <typename Dialog>
    Dialog* waitForDialog() {
        pump([this] { return topDialog<Dialog>() != nullptr; });
        return topDialog<Dialog>();
    }
    // The ASSERT macros need a function returning void, and a failure here leaves only this
    // helper: the test goes on after it.
    static void click(QPushButton* button) {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Escape, the back key and the mouse's back button, as a user going back would try them.
    void tryToGoBack(QWidget* dialog) {
        // Keys go to the focused widget, as real ones would, or to the dialog when nothing has the
        // focus.
        QWidget* focused = QApplication::focusWidget() ? QApplication::focusWidget() : dialog;
        QTest::keyClick(focused, Qt::Key_Escape);
        QTest::keyClick(focused, Qt::Key_Back);
        QWidget* host = Route::of(dialog)->host();
        QTest::mouseClick(host, Qt::BackButton, {}, QPoint(2, 2));
        QTest::mouseClick(host, Qt::LeftButton, {}, QPoint(2, 2));  // beside the card
        // Runs all the rounds, so that a dialog which wrongly started to close has time to
        // disappear before the test looks.
        pump([] { return false; });
    }
    // Pumps instead of only spinning, because a task that waits for a route to close needs the
    // fake clock to move.
    template <typename T>
    bool settle(const std::shared_ptr<testing::Pending<T>>& pending) {
        return pump([&] { return pending->done; });
    }

    // Makes the fixture's clock the default one, which the bounded wait in
    // `askAiFeaturesChoiceIfNeeded` uses, so a test can end that wait by advancing time.
    async::ScopedDefaultClock defaultClock_{clock_};
    ScriptedPicker picker_;
    // Declared before `ai_`, which refers to it. The window comes last and so is destroyed first,
    // while the services its widgets listen to still exist.
    BoolNotifier blocked_;
    std::shared_ptr<ContentFilterService> filter_;
    std::shared_ptr<AiFeaturesService> ai_;
    testing::ControlsWindow window_;
};

TEST_F(AiGatesTest, AiOffAnswersFalseShowingNothing) {
    remember(kUser);
    preferences_->setString(u"ai_features."_s + kUser,
                            uR"({"enabled":false,"unsaved":false,"chosen_at":0})"_s);
    // Called for its effect: it builds and registers the service, which restores "off" from the
    // entry above without a request.
    ai();
    auto gate = testing::start(ensureAiConsent(window_.home()));
    ASSERT_TRUE(settle(gate));
    EXPECT_FALSE(*gate->value);
    EXPECT_EQ(window_.topContent(), nullptr);
}

// No AI service is made here, so AI counts as on and the gate gets as far as the filter and the
// consent.
TEST_F(AiGatesTest, AnUnreadFilterStateLetsTheActionPassAndConsentIsKeptPerAccount) {
    remember(kUser);
    filter();  // restored from the device, not yet read from the service
    ASSERT_FALSE(filter().synced());
    auto gate = testing::start(ensureAiConsent(window_.home()));
    auto* consent = waitForDialog<AiConsentDialog>();
    ASSERT_NE(consent, nullptr);  // no birthdate question before the consent
    EXPECT_EQ(picker_.picks, 0);
    click(consent->notNowButton());
    ASSERT_TRUE(settle(gate));
    EXPECT_FALSE(*gate->value);
    // "Not now" must leave no entry at all, which is why the next call asks again.
    EXPECT_FALSE(preferences_->contains(AiConsent::keyFor(kUser)));

    gate = testing::start(ensureAiConsent(window_.home()));
    consent = waitForDialog<AiConsentDialog>();
    ASSERT_NE(consent, nullptr);  // asked again after "Not now"
    click(consent->allowButton());
    ASSERT_TRUE(settle(gate));
    EXPECT_TRUE(*gate->value);
    // Spells the key out instead of calling `keyFor`, so a changed prefix, which would lose the
    // stored consents, fails the test.
    EXPECT_TRUE(preferences_->getBool(u"ai_consent_v2."_s + kUser).value_or(false));

    // The third call finds the stored consent and answers true without a dialog.
    gate = testing::start(ensureAiConsent(window_.home()));
    ASSERT_TRUE(settle(gate));
    EXPECT_TRUE(*gate->value);
    EXPECT_EQ(window_.topContent(), nullptr);

    remember(u"other"_s);
    gate = testing::start(ensureAiConsent(window_.home()));
    EXPECT_NE(waitForDialog<AiConsentDialog>(), nullptr);  // another account is asked again
}

// The filter is restored from the device and not synced; the stored birthdate alone is enough for
// the refusal.
TEST_F(AiGatesTest, AStoredAgeOf12SwitchesAiOffBehindTheRefusal) {
    remember(kUser);
    // This person turns 13 on 2026-01-01 and so is 12 on the fixture's day.
    preferences_->setString(u"content_filter."_s + kUser, uR"({"birthdate":"2013-01-01T00:00:00.000"})"_s);
    preferences_->setString(u"ai_features."_s + kUser,
                            uR"({"enabled":true,"unsaved":false,"chosen_at":0})"_s);
    filter();
    ASSERT_TRUE(ai().enabled());
    auto gate = testing::start(ensureAiConsent(window_.home()));
    auto* refusal = waitForDialog<AiBirthdateDialog>();
    ASSERT_NE(refusal, nullptr);
    EXPECT_TRUE(refusal->refused());
    EXPECT_EQ(refusal->titleLabel()->text(), u"AI features"_s);
    EXPECT_FALSE(refusal->enterButton()->isVisible());
    // Already off while the refusal is still open, so closing it is not what switches AI off.
    EXPECT_EQ(ai().choice(), AiChoice::off);
    click(refusal->closeButton());
    ASSERT_TRUE(settle(gate));
    EXPECT_FALSE(*gate->value);
}

TEST_F(AiGatesTest, ADateGiving12TurnsTheGatesDialogIntoTheRefusal) {
    remember(kUser);
    // Reads the document first. The missing birthdate is then known to be missing rather than just
    // unread, and the gate asks for it.
    testing::await(filter().useAccount(kUser));
    ASSERT_TRUE(filter().synced());
    preferences_->setString(u"ai_features."_s + kUser,
                            uR"({"enabled":true,"unsaved":false,"chosen_at":0})"_s);
    ASSERT_TRUE(ai().enabled());
    // The 13th birthday is tomorrow, 2025-06-16. One day earlier, 2012-06-15, would already make
    // 13.
    picker_.answer = QDate(2012, 6, 16);  // 12 today
    auto gate = testing::start(ensureAiConsent(window_.home()));
    auto* asking = waitForDialog<AiBirthdateDialog>();
    ASSERT_NE(asking, nullptr);
    EXPECT_FALSE(asking->refused());
    click(asking->enterButton());
    // Looks the top dialog up on each pass instead of using `asking`, so it does not matter
    // whether the same dialog changes or another takes its place.
    ASSERT_TRUE(testing::spinUntil(
        [&] { return topDialog<AiBirthdateDialog>() && topDialog<AiBirthdateDialog>()->refused(); }));
    EXPECT_FALSE(document().contains("birthdate"_L1));  // under 13: kept on the device only
    click(topDialog<AiBirthdateDialog>()->closeButton());
    ASSERT_TRUE(settle(gate));
    EXPECT_FALSE(*gate->value);
    EXPECT_EQ(ai().choice(), AiChoice::off);
}

TEST_F(AiGatesTest, TheAiQuestionOpensOncePerAccount) {
    remember(kUser);
    testing::await(ai().load(kUser));
    ASSERT_TRUE(ai().needsChoice());
    // Both calls start before the event loop runs again, so the second has to find the entry that
    // the first has just made.
    auto first = testing::start(askAiFeaturesChoiceIfNeeded(window_.home()));
    auto second = testing::start(askAiFeaturesChoiceIfNeeded(window_.home()));
    auto* dialog = waitForDialog<AiFeaturesChoiceDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(window_.navigator()->depth(), 2);  // one dialog for both calls
    // Going back leaves the question open: it is answered only by its buttons.
    tryToGoBack(dialog);
    ASSERT_EQ(topDialog<AiFeaturesChoiceDialog>(), dialog);
    EXPECT_FALSE(first->done);
    click(dialog->keepOffButton());
    // One click ends both calls: the second was waiting on the result of the first.
    ASSERT_TRUE(settle(first));
    ASSERT_TRUE(settle(second));
    EXPECT_EQ(document().value("ai_features"_L1), QJsonValue(false));
    EXPECT_EQ(window_.topContent(), nullptr);

    // The choice is now off, not undecided, so a later call returns without opening anything.
    auto again = testing::start(askAiFeaturesChoiceIfNeeded(window_.home()));
    ASSERT_TRUE(settle(again));
    EXPECT_EQ(window_.topContent(), nullptr);
}

TEST_F(AiGatesTest, ALateAnswerStillAsksTheAiQuestion) {
    remember(kUser);
    // Holds the read, so the choice stays unknown and the question has nothing to decide on yet.
    stub_.script(u"GET"_s, fake::base::profile + "/profile/preferences"_L1, {Step::hang()});
    auto load = testing::start(ai().load(kUser));
    auto asked = testing::start(askAiFeaturesChoiceIfNeeded(window_.home()));
    ASSERT_TRUE(testing::spinUntil([&] { return stub_.heldCount() == 1; }));
    // Exactly the length of the bounded wait. It ends with the choice still unknown, and the call
    // returns without a dialog.
    clock_.advance(8000);  // the bounded wait ends without an answer
    ASSERT_TRUE(settle(asked));
    EXPECT_EQ(window_.topContent(), nullptr);
    // The held answer makes the choice undecided. The first call is over, so the dialog can only
    // come from the watcher it left on the screen.
    stub_.release();
    auto* dialog = waitForDialog<AiFeaturesChoiceDialog>();
    ASSERT_NE(dialog, nullptr);
    click(dialog->turnOnButton());  // no content filter: the age step allows
    // The watcher's question runs detached and gives the test no task to settle, so the test
    // watches the stored document instead.
    ASSERT_TRUE(pump([&] { return document().value("ai_features"_L1) == QJsonValue(true); }));
}

TEST_F(AiGatesTest, TheContentFilterQuestionOpensOncePerAccount) {
    remember(kUser);
    testing::await(filter().useAccount(kUser));
    auto first = testing::start(askContentFilterChoiceIfNeeded(window_.home()));
    auto second = testing::start(askContentFilterChoiceIfNeeded(window_.home()));
    auto* dialog = waitForDialog<ContentFilterChoiceDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(window_.navigator()->depth(), 2);
    tryToGoBack(dialog);
    ASSERT_EQ(topDialog<ContentFilterChoiceDialog>(), dialog);
    EXPECT_FALSE(first->done);

    // No birthdate yet: the picker asks; 15 is refused and keeps the filter on.
    picker_.answer = QDate(2010, 1, 1);
    click(dialog->turnOffButton());
    // The dialog stays open to show the refusal, so the test waits for its text and not for a
    // close.
    ASSERT_TRUE(pump([&] { return dialog->refusal().has_value(); }));
    EXPECT_EQ(*dialog->refusal(), u"Content filter cannot be disabled for users under 18"_s);
    click(dialog->closeButton());
    ASSERT_TRUE(settle(first));
    ASSERT_TRUE(settle(second));
    // Being refused also settles the question: the filter is stored as on, and the last call below
    // asks nothing.
    EXPECT_TRUE(filter().asked());
    EXPECT_EQ(document().value("content_filter"_L1), QJsonValue(true));

    auto again = testing::start(askContentFilterChoiceIfNeeded(window_.home()));
    ASSERT_TRUE(settle(again));
    EXPECT_EQ(window_.topContent(), nullptr);
}

TEST_F(AiGatesTest, AnAdultTurnsTheFilterOffFromTheQuestion) {
    remember(kUser);
    // Put into the document before `useAccount` reads it. The account is 35 on the fixture's day,
    // so the picker is not needed and `picks` stays 0.
    document().insert("birthdate"_L1, u"1990-01-01"_s);
    testing::await(filter().useAccount(kUser));
    auto asked = testing::start(askContentFilterChoiceIfNeeded(window_.home()));
    auto* dialog = waitForDialog<ContentFilterChoiceDialog>();
    ASSERT_NE(dialog, nullptr);
    click(dialog->turnOffButton());
    ASSERT_TRUE(settle(asked));
    EXPECT_FALSE(filter().enabled());
    EXPECT_EQ(document().value("content_filter"_L1), QJsonValue(false));
    EXPECT_EQ(picker_.picks, 0);
    EXPECT_TRUE(window_.said().contains(u"Content filter is off. You can turn it back on in Profile."_s));
}

TEST_F(AiGatesTest, AFilterAlreadySettledIsNotAsked) {
    remember(kUser);
    // A stored true counts as an answer just as false does; only a null choice is asked about.
    document().insert("content_filter"_L1, true);
    testing::await(filter().useAccount(kUser));
    auto asked = testing::start(askContentFilterChoiceIfNeeded(window_.home()));
    ASSERT_TRUE(settle(asked));
    EXPECT_EQ(window_.topContent(), nullptr);
}

// From 29 February the result moves on to 1 March when the year 18 years back is not a leap year.
// QDate::addYears would give 28 February, so the two differ by a day.
TEST(BirthdatePick, StartsEighteenYearsBack) {
    EXPECT_EQ(defaultBirthdatePick(QDate(2025, 6, 15)), QDate(2007, 6, 15));
    EXPECT_EQ(defaultBirthdatePick(QDate(2024, 2, 29)), QDate(2006, 3, 1));  // 2006 has no 29 February
    EXPECT_EQ(defaultBirthdatePick(QDate(2020, 2, 29)), QDate(2002, 3, 1));
}

TEST(BirthdateText, ShowsTheAbbreviatedMonthDayAndYear) {
    const QDateTime day(QDate(1990, 1, 5), QTime(0, 0));
    // In Qt's date patterns "MMM" is the short month name and "MMMM" the full one, while "dddd" is
    // the full weekday. For German only the absence of the long forms is checked, leaving the
    // order of the parts free.
    EXPECT_EQ(QLocale(u"en"_s).toString(day, abbreviatedDatePattern(u"en"_s)), u"Jan 5, 1990"_s);
    EXPECT_FALSE(abbreviatedDatePattern(u"de"_s).contains(u"dddd"_s));
    EXPECT_FALSE(abbreviatedDatePattern(u"de"_s).contains(u"MMMM"_s));
}

// The picker has no answer set, so each pick counts as cancelled; only the options it received
// matter. A date outside 1900-01-01 to today is replaced by the default, 18 years back. 1899-12-31
// misses the range by a single day.
TEST_F(AiGatesTest, ThePickerGetsItsBoundsAndInitialDate) {
    const struct {
        std::optional<QDate> initial;
        QDate expected;
    } cases[] = {
        {std::nullopt, QDate(2007, 6, 15)},
        {QDate(1990, 4, 5), QDate(1990, 4, 5)},
        {QDate(2030, 1, 1), QDate(2007, 6, 15)},  // after today
        {QDate(1899, 12, 31), QDate(2007, 6, 15)},
    };
    for (const auto& c : cases) {
        testing::await(showBirthdatePicker(window_.home(), c.initial));
        EXPECT_EQ(picker_.last.initial, c.expected);
        EXPECT_EQ(picker_.last.first, QDate(1900, 1, 1));
        EXPECT_EQ(picker_.last.last, kToday);
        EXPECT_EQ(picker_.last.helpText, u"Enter your date of birth"_s);
    }
}

TEST_F(AiGatesTest, TheBirthdateTileShowsTheStoreNoteAndChangesTheDate) {
    remember(kUser);
    document().insert("birthdate"_L1, u"1990-01-01"_s);
    testing::await(filter().useAccount(kUser));
    auto* tile = new BirthdateTile;
    window_.add(tile);
    EXPECT_TRUE(tile->isVisible());
    EXPECT_EQ(tile->changeButton()->text(), u"Change"_s);
    EXPECT_EQ(tile->valueLabel()->text(), u"Jan 1, 1990"_s);
    EXPECT_FALSE(tile->storeNote()->isVisible());
    // The note appears only after the sync that follows, when the tile has had a change to react
    // to.
    filter().restoreStoreUnder18();
    testing::await(filter().sync());
    EXPECT_TRUE(tile->storeNote()->isVisible());

    picker_.answer = QDate(1990, 1, 1);  // the same day does nothing
    testing::await(tile->change());
    // Counted after the same-day pick, so the increase checked below belongs to the new date.
    const int puts = stub_.state<fake::ProfilePreferencesState>().puts;
    picker_.answer = QDate(1991, 2, 3);
    testing::await(tile->change());
    EXPECT_GT(stub_.state<fake::ProfilePreferencesState>().puts, puts);
    EXPECT_EQ(document().value("birthdate"_L1).toString(), u"1991-02-03"_s);
    EXPECT_TRUE(window_.said().contains(u"Date of birth saved."_s));
}

TEST_F(AiGatesTest, TheSwitchRowSaysWhenAChoiceStaysOnTheDevice) {
    remember(kUser);
    testing::await(ai().load(kUser));
    auto* tile = new AiFeaturesTile;
    window_.add(tile);
    // Undecided shows as off, since the switch is on only for a choice of on.
    EXPECT_FALSE(tile->toggle()->isChecked());
    // Only PUT fails. The account was loaded normally before, so this is a save that cannot reach
    // the service, not an unknown choice.
    stub_.scriptAlways(u"PUT"_s, fake::base::profile + "/profile/preferences"_L1, Step::status(500));
    testing::await(tile->changeTo(true));
    // The failed save does not move the switch back, because the service keeps the choice on the
    // device and `follow` reads it from there.
    EXPECT_TRUE(tile->toggle()->isChecked());
    EXPECT_TRUE(ai().unsaved());
    EXPECT_TRUE(
        window_.said().contains(u"Saved on this device. Your account gets it when you're back online."_s));
}

// Both questions stand whole when the window has room for them, narrow and wide: their content
// scrolls only in a window too short for it.
TEST_F(AiGatesTest, TheQuestionsShowWholeWhereTheWindowHasRoom) {
    remember(kUser);
    // The content-filter dialog takes the service as an argument, so the filter is made and its
    // account loaded before the loop.
    testing::await(filter().useAccount(kUser));
    const struct {
        const char* name;
        std::function<QWidget*()> make;
    } dialogs[] = {
        {"AI features", [this] { return new AiFeaturesChoiceDialog(window_.home()); }},
        {"content filter", [this] { return new ContentFilterChoiceDialog(filter(), window_.home()); }},
    };
    const QSize windows[] = {{480, 860}, {1400, 900}};
    for (const auto& d : dialogs) {
        for (const QSize& size : windows) {
            // Names the dialog and the width in a failure message, as four combinations go through
            // the same checks.
            SCOPED_TRACE(std::string(d.name) + " at " + std::to_string(size.width()));
            window_.window()->resize(size);
            auto shown = testing::start(
                [&]() -> QCoro::Task<void> { co_await showUndismissibleDialog(window_.home(), d.make); }());
            auto* dialog = waitForDialog<AppAlertDialog>();
            ASSERT_NE(dialog, nullptr);
            // Lets the opening transition and the layout finish; sizes measured earlier could be
            // those of a half-opened dialog.
            pump([] { return false; });
            auto* scroll = dialog->findChild<QScrollArea*>();
            ASSERT_NE(scroll, nullptr);
            // A maximum of 0 means there is nothing to scroll: the whole content fits in the
            // viewport.
            EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0)
                << "dialog " << dialog->height() << " content " << dialog->content()->height() << " viewport "
                << scroll->viewport()->height();
            // Closed and settled before the next round, so that `waitForDialog` cannot pick up the
            // previous dialog.
            closeRoute(dialog);
            ASSERT_TRUE(settle(shown));
        }
    }
}

}  // namespace
}  // namespace zt

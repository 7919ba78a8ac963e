// The in-window date picker: the initial date kept within the bounds, typed dates taken only when
// they are real dates within the bounds, and the answers of OK and Cancel. Its range form: a start
// alone answers a one-day range, a click before the start starts again, OK waits for a start. Both
// calendars speak the app's language, also after it changes while they are open.

#include "core/widgets/date_picker.h"

#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "core/theme/theme_scope.h"
#include "core/theme/theme_test_support.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/controls_test_support.h"
#include "l10n/localizations.h"
#include "tests/integration/transport_test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// Hosts the dialogs in one test window. A test starts a pick, drives the dialog by hand, then
// waits for the pending answer.
class DatePickerTest : public ::testing::Test {
protected:
    // Looks the dialog up again on each call, and gives null when the top content is something
    // else, such as the range dialog.
    DatePickerDialog* dialog() { return qobject_cast<DatePickerDialog*>(window_.topContent()); }
    // Starts the pick without waiting for its answer, then spins until the dialog is up. The
    // result of that wait isn't checked here, which is why tests assert that dialog() is not null
    // before using it.
    std::shared_ptr<testing::Pending<std::optional<QDate>>> open(const QDate& initial) {
        // The bounds 1900-01-01 to 2025-06-15 are fixed for the tests that open through here, and
        // their expected dates depend on them.
        auto picked = testing::start(DatePicker::current().pick(
            window_.home(),
            DatePickerOptions{initial, QDate(1900, 1, 1), QDate(2025, 6, 15), u"Pick a day"_s}));
        testing::spinUntil([this] { return dialog() != nullptr; }, 2000);
        return picked;
    }
    testing::ControlsWindow window_;
};

TEST_F(DatePickerTest, KeepsTheInitialDateWithinTheBounds) {
    // 2030 lies after the last date, so the dialog has to open on 2025-06-15 instead.
    auto picked = open(QDate(2030, 1, 1));
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->selectedDate(), QDate(2025, 6, 15));
    EXPECT_EQ(dialog()->titleLabel()->text(), u"Pick a day"_s);
    // The lower bound holds for dates set from code as well: 1800 is moved up to 1900-01-01.
    dialog()->setSelectedDate(QDate(1800, 5, 5));
    EXPECT_EQ(dialog()->selectedDate(), QDate(1900, 1, 1));
}

TEST_F(DatePickerTest, TakesTypedDatesOnlyWhenTheyAreRealAndInRange) {
    auto picked = open(QDate(2007, 6, 15));
    ASSERT_NE(dialog(), nullptr);
    // The rows run in order against one open dialog. The two refused rows expect 1990-04-05
    // because the first row left it selected, so reordering the rows changes what they should
    // expect.
    const struct {
        const char* typed;
        QDate selected;
        bool okEnabled;
    } cases[] = {
        {"1990-04-05", QDate(1990, 4, 5), true},
        {"1990-02-30", QDate(1990, 4, 5), false},  // not a date: the calendar keeps the last one
        {"2026-01-01", QDate(1990, 4, 5), false},  // after the last date
        {"2001-12-31", QDate(2001, 12, 31), true},
    };
    for (const auto& c : cases) {
        QLineEdit* entry = dialog()->entry();
        entry->selectAll();
        // The dashes are dropped before typing, so "1990-04-05" arrives as the keys 19900405 and
        // the entry has to place the separators itself. Selecting everything first makes the keys
        // replace the previous row's text.
        QTest::keyClicks(entry, QString::fromUtf8(c.typed).remove(QLatin1Char('-')));
        EXPECT_EQ(dialog()->selectedDate(), c.selected) << c.typed;
        EXPECT_EQ(dialog()->okButton()->isEnabled(), c.okEnabled) << c.typed;
    }
    QTest::mouseClick(dialog()->okButton(), Qt::LeftButton);
    ASSERT_TRUE(testing::spinUntil([&] { return picked->done; }));
    // The answer is the date of the last row, the one still selected when OK is clicked.
    EXPECT_EQ(*picked->value, QDate(2001, 12, 31));
}

TEST_F(DatePickerTest, CancelAnswersNothing) {
    auto picked = open(QDate(2007, 6, 15));
    ASSERT_NE(dialog(), nullptr);
    QTest::mouseClick(dialog()->actions().value(0), Qt::LeftButton);
    ASSERT_TRUE(testing::spinUntil([&] { return picked->done; }));
    // The outer value is the finished task's result and the inner optional is the answer, so this
    // checks that the pick ended and answered none.
    EXPECT_FALSE(picked->value->has_value());
}

TEST_F(DatePickerTest, ARangeTakesTwoClicksAndADayAlone) {
    auto picked = testing::start(DatePicker::current().pickRange(
        window_.home(), DatePickerOptions{QDate(), QDate(1, 1, 1), QDate(9999, 1, 1), u"Pick a span"_s}));
    DateRangePickerDialog* range = nullptr;
    // The condition also assigns `range`, so the pointer is set as soon as the wait succeeds.
    ASSERT_TRUE(testing::spinUntil(
        [&] { return (range = qobject_cast<DateRangePickerDialog*>(window_.topContent())); }));
    // Nothing is chosen yet, so there is no span that OK could answer.
    EXPECT_FALSE(range->okButton()->isEnabled());
    range->choose(QDate(2010, 5, 1));
    EXPECT_EQ(range->range(), (DateRange{QDate(2010, 5, 1), QDate(2010, 5, 1)}));
    range->choose(QDate(2009, 1, 1));  // before the start: a new start
    EXPECT_EQ(range->range(), (DateRange{QDate(2009, 1, 1), QDate(2009, 1, 1)}));
    range->choose(QDate(2015, 6, 7));
    EXPECT_EQ(range->range(), (DateRange{QDate(2009, 1, 1), QDate(2015, 6, 7)}));
    // The calendar marks the span on the page it shows: the ends, the days between, nothing after.
    range->calendar()->setCurrentPage(2015, 6);
    // Reads the colour from the day's own text format. A day without a mark has no background set,
    // so the checks for 8 June compare against both fills instead of expecting a particular
    // colour.
    const auto fill = [&](const QDate& day) {
        return range->calendar()->dateTextFormat(day).background().color();
    };
    EXPECT_EQ(fill(QDate(2015, 6, 7)), range->endFill());
    EXPECT_EQ(fill(QDate(2015, 6, 3)), range->spanFill());
    EXPECT_EQ(fill(QDate(2015, 5, 28)), range->spanFill()) << "the weeks before the month, shown on its page";
    EXPECT_NE(fill(QDate(2015, 6, 8)), range->spanFill());
    EXPECT_NE(fill(QDate(2015, 6, 8)), range->endFill());
    // February 2012 lies inside 2009-01-01 to 2015-06-07, and 2012 is a leap year, so the 29th
    // exists and belongs to the span.
    range->calendar()->setCurrentPage(2012, 2);
    EXPECT_EQ(fill(QDate(2012, 2, 29)), range->spanFill()) << "another page of the span is marked once shown";
    range->okButton()->click();
    ASSERT_TRUE(testing::spinUntil([&] { return picked->done; }));
    EXPECT_EQ(*picked->value, (DateRange{QDate(2009, 1, 1), QDate(2015, 6, 7)}));
}

}  // namespace
}  // namespace zt

namespace zt {
namespace {

TEST_F(DatePickerTest, BothCalendarsSpeakTheAppsLanguageAndFollowItsChange) {
    auto* scope = window_.window()->findChild<LocalizationScope*>();
    ASSERT_NE(scope, nullptr);
    // Set before the dialog opens, so the first check covers the language at construction and the
    // next one a change while it is open.
    scope->setLanguage(u"de"_s);
    auto picked = open(QDate(2007, 6, 15));
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->calendar()->locale().language(), QLocale::German);
    scope->setLanguage(u"ja"_s);
    // Read straight after the change without spinning the event loop, so the calendar has to take
    // the new locale during setLanguage.
    EXPECT_EQ(dialog()->calendar()->locale().language(), QLocale::Japanese);
    // The first dialog is closed before the range opens, so that the range dialog becomes the
    // window's top content.
    QTest::mouseClick(dialog()->actions().value(0), Qt::LeftButton);
    ASSERT_TRUE(testing::spinUntil([&] { return picked->done; }));

    auto range = testing::start(DatePicker::current().pickRange(
        window_.home(), DatePickerOptions{QDate(), QDate(1, 1, 1), QDate(9999, 1, 1), u"Pick a span"_s}));
    DateRangePickerDialog* spans = nullptr;
    ASSERT_TRUE(testing::spinUntil(
        [&] { return (spans = qobject_cast<DateRangePickerDialog*>(window_.topContent())) != nullptr; },
        2000));
    // Japanese is still set from the first half, so the range calendar starts in it and then has
    // to follow the change to German.
    EXPECT_EQ(spans->calendar()->locale().language(), QLocale::Japanese);
    scope->setLanguage(u"de"_s);
    EXPECT_EQ(spans->calendar()->locale().language(), QLocale::German);
    QTest::mouseClick(spans->actions().value(0), Qt::LeftButton);
    EXPECT_TRUE(testing::spinUntil([&] { return range->done; }));
}

// The calendar is drawn in the theme's colours, not the toolkit's (red weekends, green arrows), and
// takes the new theme's when the theme changes while it is open.
TEST_F(DatePickerTest, TheCalendarFollowsTheTheme) {
    ThemeScope::setAppTheme(ThemeEngine::build(ThemeSpec::fromJson(testing::themeJson(u"light"_s))));
    auto picked = open(QDate(2007, 6, 15));
    ASSERT_NE(dialog(), nullptr);
    QCalendarWidget* calendar = dialog()->calendar();
    // Gives the colour of the first fully opaque pixel of an arrow's icon, scanning row by row.
    // Partly transparent edge pixels are skipped because they are not the plain ink. The break
    // leaves the inner loop alone, and the outer loop ends through its own isValid test.
    auto inArrow = [calendar](const char* name) {
        auto* arrow = calendar->findChild<QToolButton*>(QLatin1String(name));
        EXPECT_NE(arrow, nullptr) << name;
        const QImage image = arrow ? arrow->icon().pixmap(24, 24).toImage() : QImage();
        QColor ink;
        for (int y = 0; y < image.height() && !ink.isValid(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixelColor(x, y).alpha() == 255) {
                    ink = image.pixelColor(x, y);
                    break;
                }
            }
        }
        // rgb() always reports full opacity, so the result compares directly with inkMuted.rgb().
        return ink.rgb();
    };
    // The dialog was opened in the light theme, so the first pass sets that theme again and the
    // second one changes it under the open calendar.
    for (const char* theme : {"light", "dark"}) {
        SCOPED_TRACE(theme);
        ThemeScope::setAppTheme(
            ThemeEngine::build(ThemeSpec::fromJson(testing::themeJson(QString::fromLatin1(theme)))));
        QCoreApplication::processEvents();
        // The expected colours are read through the calendar after the switch, so they belong to
        // the theme now in force.
        const ZtTokens tokens = zt(calendar);
        for (const Qt::DayOfWeek day : {Qt::Monday, Qt::Saturday, Qt::Sunday}) {
            EXPECT_EQ(calendar->weekdayTextFormat(day).foreground().color(), tokens.colors.ink) << day;
        }
        EXPECT_EQ(calendar->headerTextFormat().foreground().color(), tokens.colors.inkMuted);
        EXPECT_EQ(inArrow("qt_calendar_prevmonth"), tokens.colors.inkMuted.rgb());
        EXPECT_EQ(inArrow("qt_calendar_nextmonth"), tokens.colors.inkMuted.rgb());
    }
    QTest::mouseClick(dialog()->actions().value(0), Qt::LeftButton);
    EXPECT_TRUE(testing::spinUntil([&] { return picked->done; }));
    // The theme is shared by the whole app, so light is put back for the tests that run
    // afterwards.
    ThemeScope::setAppTheme(ThemeEngine::build(ThemeSpec::fromJson(testing::themeJson(u"light"_s))));
}

}  // namespace
}  // namespace zt

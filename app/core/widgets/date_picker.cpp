/*
 * Lets the user choose one day or a span of days in a dialog inside the app's window. A pick opens
 * the dialog, waits for the QVariant that closeRoute hands back, and turns a missing or unusable
 * answer into nullopt. In the single-day dialog the calendar holds the chosen date and the text
 * field mirrors it, each updating the other. In the range dialog start_ and end_ hold the choice,
 * while the calendar reports clicks and shows the marks. Both share the clamping rule and the
 * helpers that keep a calendar in step with language and theme.
 */
#include "core/widgets/date_picker.h"

#include <QCalendarWidget>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTextCharFormat>
#include <QToolButton>
#include <QTransform>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "core/navigation/overlays.h"
#include "core/theme/theme_scope.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/theme_follow.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"

namespace zt {

namespace {

using namespace Qt::Literals::StringLiterals;

// Used for parsing as well as display, and compared as text with the entry field. It must keep the
// same shape as the field's input mask of four, two and two digits, or typed dates would stop
// parsing.
const QString kTypedFormat = u"yyyy-MM-dd"_s;

// The calendar names its months and days and starts its weeks as the app's language does, not as
// the system's locale does, and again after the language changes while it is open.
void followCalendarLanguage(QCalendarWidget* calendar) {
    followLanguage(
        calendar, [calendar](const AppLocalizations& t) { calendar->setLocale(QLocale(t.localeName())); },
        "locale");
}

// The month arrows: the app's chevron, turned for the way back.
QIcon monthArrow(bool back, const QColor& colour) {
    const QIcon forward = glyphIcon(Glyph::chevronRight, colour, 24);
    if (!back) {
        return forward;
    }
    QIcon turned;
    // A QIcon cannot be mirrored itself, so its pixmaps are flipped left to right one by one. Two
    // sizes are stored so that a larger request need not enlarge the small picture.
    for (const int size : {24, 48}) {
        turned.addPixmap(forward.pixmap(size, size).transformed(QTransform::fromScale(-1, 1)));
    }
    return turned;
}

// The calendar in the theme's colours, and again after the theme changes while it is open: every day
// in the text colour (the toolkit marks weekends red), the day names muted, and the month arrows as
// the app's chevrons in the icon colour (the toolkit's own arrows are green pictures).
void followCalendarTheme(QCalendarWidget* calendar) {
    followTheme(
        calendar,
        [calendar](const ZtTokens& t) {
            QTextCharFormat day;
            day.setForeground(t.colors.ink);
            for (int weekday = Qt::Monday; weekday <= Qt::Sunday; ++weekday) {
                calendar->setWeekdayTextFormat(Qt::DayOfWeek(weekday), day);
            }
            QTextCharFormat header;
            header.setForeground(t.colors.inkMuted);
            calendar->setHeaderTextFormat(header);
            for (const auto& [name, back] :
                 {std::pair{"qt_calendar_prevmonth", true}, std::pair{"qt_calendar_nextmonth", false}}) {
                // These are the object names Qt gives the buttons inside its calendar. If one is
                // not found, that button simply keeps the toolkit's arrow.
                if (auto* arrow = calendar->findChild<QToolButton*>(QLatin1String(name))) {
                    arrow->setIcon(monthArrow(back, t.colors.inkMuted));
                }
            }
        },
        "calendar");
}

// Brings a date inside the bounds, where an invalid bound means no limit on that side. With bounds
// 2000-01-01 to 2010-12-31, 2015-05-05 becomes 2010-12-31 and 1999-06-01 becomes 2000-01-01. An
// invalid date becomes the last allowed day, or today when there is no last day.
QDate clampedTo(const QDate& date, const DatePickerOptions& options) {
    if (!date.isValid()) {
        return options.last.isValid() ? options.last : QDate::currentDate();
    }
    if (options.first.isValid() && date < options.first) {
        return options.first;
    }
    if (options.last.isValid() && date > options.last) {
        return options.last;
    }
    return date;
}

class InWindowDatePicker final : public DatePicker {
public:
    QCoro::Task<std::optional<QDate>> pick(QWidget* context, DatePickerOptions options) override {
        if (!context) {
            co_return std::nullopt;
        }
        const async::SharedResult<QVariant> shown = showAppDialog(
            context, [context, options] { return new DatePickerDialog(options, context); }, true,
            u"date_picker"_s);
        const QVariant answer = co_await shown;
        // Cancel closes the route without a value, so an invalid answer is the ordinary way of
        // choosing nothing.
        if (!answer.isValid() || !answer.canConvert<QDate>()) {
            co_return std::nullopt;
        }
        const QDate date = answer.toDate();
        co_return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
    }
};

// Not owned: whoever installs a picker must keep it alive until another one, or null, is
// installed.
DatePicker* installed = nullptr;

}  // namespace

// Works like the single-day pick, but the answer carries a DateRange, and both of its ends must be
// valid to count.
QCoro::Task<std::optional<DateRange>> DatePicker::pickRange(QWidget* context, DatePickerOptions options) {
    if (!context) {
        co_return std::nullopt;
    }
    const async::SharedResult<QVariant> shown = showAppDialog(
        context, [context, options] { return new DateRangePickerDialog(options, context); }, true,
        u"date_range_picker"_s);
    const QVariant answer = co_await shown;
    if (!answer.isValid() || !answer.canConvert<DateRange>()) {
        co_return std::nullopt;
    }
    const DateRange range = answer.value<DateRange>();
    co_return range.start.isValid() && range.end.isValid() ? std::optional<DateRange>(range) : std::nullopt;
}

// The in-window picker is built on first use and serves whenever no other is installed, so
// setCurrent(nullptr) brings it back.
DatePicker& DatePicker::current() {
    static InWindowDatePicker inWindow;
    return installed ? *installed : inWindow;
}

void DatePicker::setCurrent(DatePicker* picker) {
    installed = picker;
}

DatePickerDialog::DatePickerDialog(DatePickerOptions options, QWidget* parent)
    : AppAlertDialog(parent), options_(std::move(options)) {
    setObjectName(u"date_picker"_s);
    const AppLocalizations& l10n = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this);
    const auto theme = ThemeScope::of(this);
    const QColor muted =
        theme->scheme.onSurfaceVariant.isValid() ? theme->scheme.onSurfaceVariant : theme->scheme.onSurface;
    setTitle(options_.helpText);

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    entry_ = new QLineEdit(body);
    entry_->setObjectName(u"date_picker_entry"_s);
    entry_->setPlaceholderText(kTypedFormat.toUpper());
    entry_->setInputMask(u"9999-99-99"_s);
    column->addWidget(entry_);

    calendar_ = new QCalendarWidget(body);
    calendar_->setObjectName(u"date_picker_calendar"_s);
    followCalendarLanguage(calendar_);
    followCalendarTheme(calendar_);
    calendar_->setGridVisible(false);
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    if (options_.first.isValid()) {
        calendar_->setMinimumDate(options_.first);
    }
    if (options_.last.isValid()) {
        calendar_->setMaximumDate(options_.last);
    }
    column->addWidget(calendar_);

    auto* hint = new QLabel(
        u"%1 – %2"_s.arg(options_.first.toString(kTypedFormat), options_.last.toString(kTypedFormat)), body);
    hint->setObjectName(u"date_picker_bounds"_s);
    followRole(hint, QPalette::WindowText, muted);
    column->addWidget(hint);
    setContent(body);

    // Carries a calendar choice into the field. The comparison leaves the field alone when the
    // choice came from typing, since setting the same text again would move the cursor to the end.
    connect(calendar_, &QCalendarWidget::selectionChanged, this, [this] {
        const QString typed = calendar_->selectedDate().toString(kTypedFormat);
        if (entry_->text() != typed) {
            entry_->setText(typed);
        }
    });
    // Double-clicking a day or pressing Enter on it answers at once, without the OK button.
    connect(calendar_, &QCalendarWidget::activated, this,
            [this](const QDate& date) { closeRoute(this, date); });
    // textEdited fires for the user's edits but not for setText, so text written by the calendar
    // does not come back here as typing.
    connect(entry_, &QLineEdit::textEdited, this, [this] { takeTyped(); });
    connect(entry_, &QLineEdit::returnPressed, this, [this] {
        takeTyped();
        closeRoute(this, selectedDate());
    });

    addAction(l10n.cancel(), Action::text, [this] { closeRoute(this); });
    ok_ = addAction(l10n.ok(), Action::filled, [this] {
        takeTyped();
        closeRoute(this, selectedDate());
    });
    // Comes last because it fills both the calendar and the field, which must exist by then.
    setSelectedDate(options_.initial);
}

QDate DatePickerDialog::selectedDate() const {
    return calendar_->selectedDate();
}

void DatePickerDialog::setSelectedDate(const QDate& date) {
    const QDate kept = clampedTo(date, options_);
    calendar_->setSelectedDate(kept);
    // The page is turned explicitly because selecting a date that is already selected changes
    // nothing, even if another month is showing.
    calendar_->setCurrentPage(kept.year(), kept.month());
    // Written directly for the same reason: a new calendar already has today selected, so
    // selecting today emits no selectionChanged and the field would stay empty.
    entry_->setText(kept.toString(kTypedFormat));
}

// Moves the calendar to the typed date, but only when it parses and lies within the bounds. A
// half-typed "2024-05-" or a date out of bounds leaves the calendar's selection as it was and
// disables OK, rather than being clamped while the user is still typing.
void DatePickerDialog::takeTyped() {
    const QDate typed = QDate::fromString(entry_->text(), kTypedFormat);
    const bool usable = typed.isValid() && (!options_.first.isValid() || typed >= options_.first) &&
                        (!options_.last.isValid() || typed <= options_.last);
    if (usable) {
        calendar_->setSelectedDate(typed);
        calendar_->setCurrentPage(typed.year(), typed.month());
    }
    if (ok_) {
        ok_->setEnabled(usable || entry_->text() == calendar_->selectedDate().toString(kTypedFormat));
    }
}

}  // namespace zt

namespace zt {

DateRangePickerDialog::DateRangePickerDialog(DatePickerOptions options, QWidget* parent)
    : AppAlertDialog(parent), options_(std::move(options)) {
    setObjectName(u"date_range_picker"_s);
    const AppLocalizations& l10n = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this);
    setTitle(options_.helpText);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    shown_ = new QLabel(body);
    shown_->setObjectName(u"date_range_picker_shown"_s);
    column->addWidget(shown_);
    calendar_ = new QCalendarWidget(body);
    calendar_->setObjectName(u"date_range_picker_calendar"_s);
    followCalendarLanguage(calendar_);
    followCalendarTheme(calendar_);
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    if (options_.first.isValid()) {
        calendar_->setMinimumDate(options_.first);
    }
    if (options_.last.isValid()) {
        calendar_->setMaximumDate(options_.last);
    }
    column->addWidget(calendar_);
    setContent(body);
    connect(calendar_, &QCalendarWidget::clicked, this, [this](const QDate& date) { choose(date); });
    // The span is marked on the page shown, so turning to another month marks its days too.
    connect(calendar_, &QCalendarWidget::currentPageChanged, this, [this](int, int) { markSpan(); });
    addAction(l10n.cancel(), Action::text, [this] { closeRoute(this); });
    ok_ = addAction(l10n.ok(), Action::filled, [this] {
        if (const std::optional<DateRange> picked = range()) {
            closeRoute(this, QVariant::fromValue(*picked));
        }
    });
    // Runs after ok_ is set, so the dialog opens with OK disabled until a first day is chosen.
    refresh();
}

// A start without an end counts as a span of one day, so a single click is already a complete
// answer.
std::optional<DateRange> DateRangePickerDialog::range() const {
    if (!start_.isValid()) {
        return std::nullopt;
    }
    return DateRange{start_, end_.isValid() ? end_ : start_};
}

// The first click sets the start and the second the end: 10 May then 15 May gives 10 to 15 May,
// and 10 May twice gives that one day. A click before the start, or any click once both ends are
// set, begins a new span, so 10 May then 5 May leaves 5 May as the start.
void DateRangePickerDialog::choose(const QDate& date) {
    const QDate kept = clampedTo(date, options_);
    if (!start_.isValid() || end_.isValid() || kept < start_) {
        start_ = kept;
        end_ = QDate();
    } else {
        end_ = kept;
    }
    refresh();
}

// Must follow every change of start_ or end_, as the label, the OK button and the marks are all
// derived from them here.
void DateRangePickerDialog::refresh() {
    const std::optional<DateRange> picked = range();
    shown_->setText(
        picked ? u"%1 – %2"_s.arg(picked->start.toString(kTypedFormat), picked->end.toString(kTypedFormat))
               : QString());
    if (ok_) {
        ok_->setEnabled(picked.has_value());
    }
    markSpan();
}

QColor DateRangePickerDialog::spanFill() const {
    return ThemeScope::of(this)->scheme.primaryContainer;
}

QColor DateRangePickerDialog::endFill() const {
    return ThemeScope::of(this)->scheme.primary;
}

void DateRangePickerDialog::markSpan() {
    calendar_->setDateTextFormat(QDate(), QTextCharFormat());  // forgets every earlier mark
    const std::optional<DateRange> picked = range();
    if (!picked) {
        return;
    }
    // Holds the theme for the whole method, because scheme is a reference into it.
    const std::shared_ptr<const ToolkitTheme> heldTheme = ThemeScope::of(this);
    const ColorScheme& scheme = heldTheme->scheme;
    QTextCharFormat inside;
    inside.setBackground(spanFill());
    inside.setForeground(scheme.onPrimaryContainer);
    QTextCharFormat end;
    end.setBackground(endFill());
    end.setForeground(scheme.onPrimary);
    end.setFontWeight(QFont::DemiBold);
    // Only the days the page can show (its month and the weeks around it): a span may cover centuries.
    const QDate first(calendar_->yearShown(), calendar_->monthShown(), 1);
    // The window is wide enough for the neighbouring days in the grid. For May 2024 it runs from
    // 24 April to 14 June, so a span of 1 January to 31 December marks only those days, and
    // turning the page marks the next ones.
    const QDate from = std::max(picked->start, first.addDays(-7));
    const QDate to = std::min(picked->end, first.addMonths(1).addDays(13));
    for (QDate day = from; day.isValid() && day <= to; day = day.addDays(1)) {
        // The first and last day of the span get the stronger format. On a page in the middle of a
        // long span neither is within reach, so every day is marked as inside.
        calendar_->setDateTextFormat(day, day == picked->start || day == picked->end ? end : inside);
    }
}

}  // namespace zt

#pragma once
// The calendar date picker, as a platform interface: the date of birth and a session's start are
// picked through `DatePicker::current()`. The desktop's own picker is an in-window dialog with a
// month calendar and a typed entry (year-month-day), kept between the first and last date, under a
// help text.
//
//     DatePickerOptions options{initial, QDate(1900, 1, 1), today, l10n.enterBirthdate()};
//     const std::optional<QDate> picked = co_await DatePicker::current().pick(this, options);
//
// `pick` answers none when the user cancels or dismisses the dialog, or when no window can show it.
// `pickRange` does the same for a span of days: the first click on the calendar starts the span, the
// next one ends it (a click before the start starts it again there); a span of one day answers the
// same date twice. The calendar marks the chosen span, its two ends stronger than the days between. Tests
// install their own picker with `setCurrent`.

#include <qcoro/qcorotask.h>

#include <QColor>
#include <QDate>
#include <QString>
#include <optional>

#include "core/widgets/alert_dialog.h"

class QCalendarWidget;
class QLabel;
class QLineEdit;

namespace zt {

struct DatePickerOptions {
    QDate initial;
    QDate first;
    QDate last;
    QString helpText;
};

// A span of days, both ends included; `end` is never before `start`.
struct DateRange {
    QDate start;
    QDate end;
    bool operator==(const DateRange&) const = default;
};

class DatePicker {
public:
    virtual ~DatePicker() = default;
    virtual QCoro::Task<std::optional<QDate>> pick(QWidget* context, DatePickerOptions options) = 0;
    // `options.initial` is ignored: a range starts with nothing chosen. The in-window range dialog.
    virtual QCoro::Task<std::optional<DateRange>> pickRange(QWidget* context, DatePickerOptions options);

    // The installed picker, else the in-window one.
    static DatePicker& current();
    // Null restores the in-window picker.
    static void setCurrent(DatePicker* picker);
};

// The in-window picker's dialog; closes its route with the QDate picked, or nothing on Cancel.
class DatePickerDialog : public AppAlertDialog {
    Q_OBJECT
public:
    explicit DatePickerDialog(DatePickerOptions options, QWidget* parent = nullptr);

    QDate selectedDate() const;
    // Selects `date` (kept within the bounds) in the calendar and the typed entry.
    void setSelectedDate(const QDate& date);
    QCalendarWidget* calendar() const { return calendar_; }
    QLineEdit* entry() const { return entry_; }
    QPushButton* okButton() const { return ok_; }

private:
    void takeTyped();

    DatePickerOptions options_;
    QCalendarWidget* calendar_;
    QLineEdit* entry_;
    QPushButton* ok_ = nullptr;
};

// The in-window range picker's dialog; closes its route with a QVariant holding the DateRange picked,
// or nothing on Cancel. OK stays disabled until a start was chosen.
class DateRangePickerDialog : public AppAlertDialog {
    Q_OBJECT
public:
    explicit DateRangePickerDialog(DatePickerOptions options, QWidget* parent = nullptr);

    // The span as chosen so far (the start alone counts as a one-day span); none before a click.
    std::optional<DateRange> range() const;
    // One click on the calendar (what the mouse does).
    void choose(const QDate& date);
    QCalendarWidget* calendar() const { return calendar_; }
    QPushButton* okButton() const { return ok_; }

    // The fills of the days inside the span and of its two ends.
    QColor spanFill() const;
    QColor endFill() const;

private:
    void refresh();
    void markSpan();

    DatePickerOptions options_;
    QDate start_;
    QDate end_;
    QCalendarWidget* calendar_;
    QLabel* shown_;
    QPushButton* ok_ = nullptr;
};

}  // namespace zt

Q_DECLARE_METATYPE(zt::DateRange)

#pragma once
// The views on the content filter: the one date-of-birth picker of the client, the first-run
// question "Turn off the content filter?" and the "Date of birth" row of More Settings.
//
//     const std::optional<QDate> date = co_await showBirthdatePicker(this, filter.birthdate());
//     co_await askContentFilterChoiceIfNeeded(mainScreen);   // after the first frame, once per account
//
// The question waits (at most 5 s each) for the service to hold an account and to have read its
// state; it is never asked blindly offline, and a second call for the same account waits for the
// question already open. Every step after a wait checks that its screen, dialog or row still exists.

#include <qcoro/qcorotask.h>

#include <QDate>
#include <QWidget>
#include <optional>

#include "core/widgets/alert_dialog.h"

class QLabel;
class QPushButton;

namespace zt {

class AppLocalizations;
class ContentFilterService;
class ProgressSpinner;

// The locale's date with an abbreviated month, day and year (the "yMMMd" form: "Jan 5, 1990").
QString abbreviatedDatePattern(const QString& localeName);
// The default initial date for `today`: the same month and day 18 years earlier (1 March when that
// year has no 29 February).
QDate defaultBirthdatePick(const QDate& today);
// Today's date from the default clock; the earliest date is 1 January 1900.
QCoro::Task<std::optional<QDate>> showBirthdatePicker(QWidget* context, std::optional<QDate> initial);

QCoro::Task<> askContentFilterChoiceIfNeeded(QWidget* context);

// Closes with true when the filter was turned off.
class ContentFilterChoiceDialog : public AppAlertDialog {
    Q_OBJECT
public:
    explicit ContentFilterChoiceDialog(ContentFilterService& filter, QWidget* parent = nullptr);

    bool busy() const { return busy_; }
    // The refusal shown in place of the question, in the language of the moment; none while asking.
    std::optional<QString> refusal() const;
    QPushButton* keepOnButton() const { return keepOn_; }
    QPushButton* turnOffButton() const { return turnOff_; }
    QPushButton* closeButton() const { return close_; }

private:
    // The catalogue text of a refusal, read again when the language changes.
    using Refusal = QString (AppLocalizations::*)() const;

    const AppLocalizations& l10n() const;
    void build();
    void setBusy(bool busy);
    QCoro::Task<> turnOff();

    ContentFilterService& filter_;
    bool busy_ = false;
    Refusal refusalText_ = nullptr;
    QPushButton* keepOn_ = nullptr;
    QPushButton* turnOff_ = nullptr;
    QPushButton* close_ = nullptr;
};

// The "Date of birth" row; hidden without a content filter service or an account.
class BirthdateTile : public QWidget {
    Q_OBJECT
public:
    explicit BirthdateTile(QWidget* parent = nullptr);

    QLabel* valueLabel() const { return value_; }
    QLabel* storeNote() const { return storeNote_; }
    QPushButton* changeButton() const { return change_; }
    bool busy() const { return busy_; }

    QCoro::Task<> change();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void setBusy(bool busy);

    ContentFilterService* filter_ = nullptr;
    bool busy_ = false;
    QLabel* title_ = nullptr;
    QLabel* value_ = nullptr;
    QLabel* storeNote_ = nullptr;
    QPushButton* change_ = nullptr;
    ProgressSpinner* spinner_ = nullptr;
};

}  // namespace zt

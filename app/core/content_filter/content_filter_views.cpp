/*
 * Puts the content filter before the user: a question, asked per account, whether to keep it on,
 * and a settings row that shows and changes the birthdate. The question waits for an account and
 * its synced state, opens a dialog and marks the account as asked once it is answered, while a
 * shared table keeps a second caller from stacking another dialog. Dialog and row use the same
 * date picker and leave storing and age rules to ContentFilterService, whose change signal also
 * redraws the row. Screens and accounts can go away during a co_await, so the coroutines check
 * them again before going on.
 */
#include "core/content_filter/content_filter_views.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "core/content_filter/content_filter_service.h"
#include "core/navigation/overlays.h"
#include "core/theme/theme_scope.h"
#include "core/theme/zt_style.h"
#include "core/utils/bounded_wait.h"
#include "core/utils/date_formats.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/date_picker.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/settings_row_text.h"
#include "core/widgets/theme_follow.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "l10n/localizations.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"

namespace zt {

namespace {

using namespace Qt::Literals::StringLiterals;

// Limits each of the two waits before the question separately, so together they can take up to ten
// seconds.
constexpr qint64 kWaitMs = 5000;

// Null when no filter is registered; the question is then skipped and the birthdate row hides
// itself.
ContentFilterService* filterOrNull() {
    locator::Locator& registry = locator::locator();
    return registry.isRegistered<ContentFilterService>() ? &registry.get<ContentFilterService>() : nullptr;
}

const AppLocalizations& l10nOf(QWidget* widget) {
    return AppLocalizations::of(widget);
}

// The question open per account, with the screen it was asked on.
struct OpenQuestion {
    // Turns null when the screen is destroyed, which marks the entry as stale.
    QPointer<QWidget> screen;
    // A shared result, so later callers can await the same question as the first.
    async::SharedResult<void> done;
};

QHash<QString, OpenQuestion>& openQuestions() {
    static QHash<QString, OpenQuestion> questions;
    return questions;
}

// The parameters are taken by value because the coroutine frame must own them beyond the first
// suspension.
QCoro::Task<void> runQuestion(QPointer<QWidget> screen, QString account) {
    ContentFilterService* filter = filterOrNull();
    if (!filter || !screen) {
        co_return;
    }
    const async::SharedResult<QVariant> shown = showUndismissibleDialog(
        screen.data(), [filter, screen] { return new ContentFilterChoiceDialog(*filter, screen.data()); },
        u"content_filter_choice"_s);
    const QVariant answer = co_await shown;
    // An invalid answer means the dialog went away without a choice. Neither then nor after a
    // change of account is anything marked, so the question can be asked again.
    if (!answer.isValid() || filter->userId() != std::optional<QString>(account)) {
        co_return;
    }
    QCoro::Task<void> marking = filter->markAsked();
    co_await std::move(marking);
    // True means the filter was really turned off; "keep on" and a refusal both answer false. The
    // screen is checked again because it can close while the mark is being saved.
    if (answer.toBool() && screen) {
        showTopInfoSnackBar(screen.data(), l10nOf(screen.data()).contentFilterTurnedOff());
    }
}

// Holds the failure until the table entry is gone, then passes it on to the callers that wait. An
// entry left behind would make later calls on the same screen await a finished result and never
// ask.
QCoro::Task<void> openAndForget(QPointer<QWidget> screen, QString account) {
    std::exception_ptr failure;
    try {
        QCoro::Task<void> asking = runQuestion(screen, account);
        co_await std::move(asking);
    } catch (...) {
        failure = std::current_exception();
    }
    openQuestions().remove(account);
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace

QString abbreviatedDatePattern(const QString& localeName) {
    // The locale's long date without the weekday and with the short month name ("Jan 5, 1990").
    QString pattern = QLocale(localeName).dateFormat(QLocale::LongFormat);
    // Four letters d stand for the weekday name, so the day number "d" or "dd" is untouched.
    // "dddd, MMMM d, yyyy" becomes "MMMM d, yyyy" here and "MMM d, yyyy" after the month is
    // shortened.
    static const QRegularExpression weekday(u"d{4}[,.]?\\s*"_s);
    pattern.remove(weekday);
    pattern.replace(u"MMMM"_s, u"MMM"_s);
    return pattern.trimmed();
}

// Starts the picker at the latest birthdate that makes 18 today. On 2028-02-29 the same day in
// 2010 does not exist, so the pick is 2010-03-01.
QDate defaultBirthdatePick(const QDate& today) {
    const QDate same(today.year() - 18, today.month(), today.day());
    return same.isValid() ? same : QDate(today.year() - 18, 3, 1);
}

// Returns no date when there is no widget to show the picker on, which callers treat like a
// cancelled pick.
QCoro::Task<std::optional<QDate>> showBirthdatePicker(QWidget* context, std::optional<QDate> initial) {
    if (!context) {
        co_return std::nullopt;
    }
    const QDate today = async::defaultClock().now().date();
    const QDate earliest(1900, 1, 1);
    DatePickerOptions options;
    options.first = earliest;
    options.last = today;
    // A stored date outside 1900-01-01 to today would lie outside the picker's own limits, so the
    // default takes its place.
    options.initial = initial && initial->isValid() && *initial >= earliest && *initial <= today
                          ? *initial
                          : defaultBirthdatePick(today);
    options.helpText = l10nOf(context).enterBirthdate();
    QCoro::Task<std::optional<QDate>> picking = DatePicker::current().pick(context, options);
    const std::optional<QDate> picked = co_await std::move(picking);
    co_return picked;
}

QCoro::Task<> askContentFilterChoiceIfNeeded(QWidget* context) {
    ContentFilterService* filter = filterOrNull();
    if (!filter) {
        co_return;
    }
    const QPointer<QWidget> screen(context);
    async::Clock& clock = async::defaultClock();
    // Gives a sign-in that is still under way time to finish. The outcome of the wait is not used;
    // the conditions are read again below, which covers a timeout as well.
    QCoro::Task<bool> holding = waitUntil(
        filter, &ContentFilterService::changed, [filter] { return filter->userId().has_value(); }, kWaitMs,
        clock);
    co_await std::move(holding);
    if (!screen || !filter->userId() || filter->asked()) {
        co_return;
    }
    // A copy, so that a change of account during the waits shows up as a difference.
    const QString account = *filter->userId();
    // Ends early once there is nothing left to wait for: the state is synced, the question is
    // settled or the account has changed.
    QCoro::Task<bool> reading = waitUntil(
        filter, &ContentFilterService::changed,
        [filter, account] {
            return filter->synced() || filter->asked() || filter->userId() != std::optional(account);
        },
        kWaitMs, clock);
    co_await std::move(reading);
    // Without a sync a choice made on another device may still be unknown, so the question is left
    // for a later call.
    if (!screen || !filter->synced() || filter->asked() || filter->userId() != std::optional(account)) {
        co_return;
    }
    // An entry whose screen is gone does not count; the code goes on and a new question replaces
    // it.
    if (const auto open = openQuestions().constFind(account);
        open != openQuestions().cend() && open->screen) {
        // Copied out of the table before the wait, because the entry is removed when the question
        // ends and the iterator is then no longer valid.
        const async::SharedResult<void> waiting = open->done;
        co_await waiting;
        co_return;
    }
    // The question makes sense only while the filter is on and may be turned off. If it is already
    // off, or the user is known to be under 18, the account is marked as asked without a dialog.
    if (filter->enabled() && !filter->knownUnder18()) {
        const async::SharedResult<void> question = async::shared(openAndForget(screen, account));
        // The task starts running at once and may have ended already, having removed its entry
        // before one was inserted. Inserting it now would leave an entry that nothing removes.
        if (!question.isReady()) {
            openQuestions().insert(account, OpenQuestion{screen, question});
        }
        co_await question;
    } else {
        QCoro::Task<void> marking = filter->markAsked();
        co_await std::move(marking);
    }
}

// Creates the three buttons once and without texts; build() fills them in and chooses which are
// visible, so they have to exist before it runs. Closing with false means that the filter stays
// on.
ContentFilterChoiceDialog::ContentFilterChoiceDialog(ContentFilterService& filter, QWidget* parent)
    : AppAlertDialog(parent), filter_(filter) {
    setObjectName(u"content_filter_choice"_s);
    setIcon(Glyph::filterList);
    keepOn_ = addAction(QString(), Action::text, [this] { closeRoute(this, false); });
    keepOn_->setObjectName(u"content_filter_keep_on"_s);
    turnOff_ = addAction(QString(), Action::filled, [this] { async::detach(turnOff(), u"ContentFilterChoice"_s); });
    turnOff_->setObjectName(u"content_filter_turn_off"_s);
    close_ = addAction(QString(), Action::filled, [this] { closeRoute(this, false); });
    close_->setObjectName(u"content_filter_refused_ok"_s);
    build();
    // The question, or the refusal that took its place, in the language of the moment.
    followLanguageChanges(
        this, [this] { build(); }, "question");
}

const AppLocalizations& ContentFilterChoiceDialog::l10n() const {
    return AppLocalizations::of(parentWidget() ? static_cast<const QObject*>(parentWidget()) : this);
}

// The refusal is kept as a pointer to the text's accessor and not as a string, so each rebuild
// reads it in the current language.
std::optional<QString> ContentFilterChoiceDialog::refusal() const {
    if (!refusalText_) {
        return std::nullopt;
    }
    return (l10n().*refusalText_)();
}

// Runs at the start, after a refusal and on a change of language. A refusal swaps the question and
// its two buttons for one text and a close button.
void ContentFilterChoiceDialog::build() {
    const AppLocalizations& l10n = this->l10n();
    keepOn_->setText(l10n.contentFilterKeepOn());
    turnOff_->setText(l10n.contentFilterTurnOff());
    close_->setText(l10n.close());
    const std::optional<QString> refusal = this->refusal();
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (refusal) {
        setTitle(l10n.contentFilter());
        column->addWidget(dialogText(*refusal, body));
    } else {
        setTitle(l10n.contentFilterChoiceTitle());
        column->addWidget(dialogText(l10n.contentFilterChoiceBody(), body));
        column->addWidget(dialogText(l10n.contentFilterChoiceAge(), body, true));
        column->addWidget(dialogText(l10n.contentFilterChoiceFooter(), body, true));
    }
    setContent(body);
    keepOn_->setVisible(!refusal);
    turnOff_->setVisible(!refusal);
    close_->setVisible(refusal.has_value());
    // The default moves with the visible buttons, so Enter never goes to a hidden one.
    close_->setDefault(refusal.has_value());
    turnOff_->setDefault(!refusal);
}

// The close button is left out because it is visible only once a refusal is shown.
void ContentFilterChoiceDialog::setBusy(bool busy) {
    busy_ = busy;
    keepOn_->setEnabled(!busy);
    turnOff_->setEnabled(!busy);
}

// Settles the age before touching the switch: a store flag refuses at once, a stored birthdate is
// judged as it stands, and only without one is the user asked for a date. A refusal keeps the
// dialog open and changes its content.
QCoro::Task<> ContentFilterChoiceDialog::turnOff() {
    const QPointer<ContentFilterChoiceDialog> self(this);
    // A second press while the first is still working would open another picker or send the change
    // twice.
    if (busy_) {
        co_return;
    }
    setBusy(true);
    const Refusal under18 = &AppLocalizations::contentFilterUnder18;
    const Refusal under13 = &AppLocalizations::contentFilterUnder13;
    ContentFilterService* filter = &filter_;
    if (filter->storeUnder18() || filter->serverStoreUnder18()) {
        refusalText_ = under18;
        build();
    } else if (filter->birthdate()) {
        if (filter->canDisableFilter()) {
            QCoro::Task<bool> turning = filter->setEnabled(false);
            const bool done = co_await std::move(turning);
            if (self) {
                // Passes on what the service reported, so a push it refused closes the dialog as
                // "keep on" and no notice of turning off appears.
                closeRoute(this, done);
            }
        } else {
            refusalText_ = under18;
            build();
        }
    } else {
        QCoro::Task<std::optional<QDate>> picking = showBirthdatePicker(this, std::nullopt);
        const std::optional<QDate> picked = co_await std::move(picking);
        if (!self) {
            co_return;
        }
        // A cancelled picker changes nothing; the question stays and its buttons are enabled again
        // below.
        if (picked) {
            QCoro::Task<int> storing = filter->setBirthdate(*picked);
            const int age = co_await std::move(storing);
            if (!self) {
                co_return;
            }
            if (age >= 18) {
                QCoro::Task<bool> turning = filter->setEnabled(false);
                const bool done = co_await std::move(turning);
                if (self) {
                    closeRoute(this, done);
                }
            } else {
                // An age of 15 gets the text for under 18, an age of 12 the one for under 13.
                refusalText_ = age >= 13 ? under18 : under13;
                build();
            }
        }
    }
    if (self) {
        setBusy(false);
    }
}

BirthdateTile::BirthdateTile(QWidget* parent) : QWidget(parent), filter_(filterOrNull()) {
    setObjectName(u"profile_birthdate"_s);
    setCursor(Qt::PointingHandCursor);
    const auto theme = ThemeScope::of(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(16);
    row->addWidget(new GlyphIcon(Glyph::cakeOutline, 24, theme->scheme.onSurfaceVariant, this), 0,
                   Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = new QLabel(this);
    texts->addWidget(title_);
    // The second lines in the size of every settings row's subtitle.
    value_ = settingsSubtitleLabel(QString(), this);
    value_->setObjectName(u"profile_birthdate_value"_s);
    texts->addWidget(value_);
    storeNote_ = settingsSubtitleLabel(QString(), this);
    storeNote_->setObjectName(u"profile_birthdate_store_note"_s);
    texts->addWidget(storeNote_);
    row->addLayout(texts, 1);
    spinner_ = new ProgressSpinner(24, 2, std::nullopt, this);
    row->addWidget(spinner_, 0, Qt::AlignVCenter);
    change_ = new QPushButton(this);
    change_->setObjectName(u"profile_birthdate_change"_s);
    change_->setProperty(ZtStyle::kButtonKind, u"text"_s);
    change_->setCursor(Qt::PointingHandCursor);
    row->addWidget(change_, 0, Qt::AlignVCenter);
    followRole(value_, QPalette::WindowText, theme->scheme.onSurfaceVariant);
    followRole(storeNote_, QPalette::WindowText, theme->scheme.onSurfaceVariant);
    connect(change_, &QPushButton::clicked, this, [this] { async::detach(change(), u"BirthdateTile"_s); });
    // The row follows each change of the filter, including those from a sync or another account,
    // without being told by its screen.
    if (filter_) {
        connect(filter_, &ContentFilterService::changed, this, &BirthdateTile::refresh);
    }
    refresh();
    // The date in the language's own pattern, the words in its words.
    followLanguageChanges(
        this, [this] { refresh(); }, "tile");
}

// Sets visibility first and texts last, because the texts need a localization scope that is
// missing until the row is placed.
void BirthdateTile::refresh() {
    if (!filter_ || !filter_->userId()) {
        setVisible(false);
        return;
    }
    setVisible(true);
    change_->setVisible(!busy_);
    spinner_->setVisible(busy_);
    const std::optional<int> age = filter_->age();
    const bool storeSays = filter_->storeUnder18() || filter_->serverStoreUnder18();
    // The note explains a limit that the birthdate does not show: it appears for an age of 35 or
    // an unknown age, but not for 15, where the date already says it.
    storeNote_->setVisible(storeSays && !(age && *age < 18));
    if (!LocalizationScope::nearest(this)) {
        return;  // the texts follow once the row is placed in a window
    }
    const AppLocalizations& l10n = AppLocalizations::of(this);
    title_->setText(l10n.birthdateTitle());
    const std::optional<QDate> birthdate = filter_->birthdate();
    // The formatter takes a date with a time; midnight only fills that place, since the pattern
    // has no time fields.
    value_->setText(birthdate ? dateFormat(abbreviatedDatePattern(l10n.localeName()), l10n.localeName())
                                    .format(QDateTime(*birthdate, QTime(0, 0)))
                              : l10n.birthdateNotEntered());
    storeNote_->setText(l10n.birthdateStoreUnder18());
    change_->setText(birthdate ? l10n.birthdateChange() : l10n.add());
}

void BirthdateTile::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Placed in a window: the texts can be read now (a change of language re-runs refresh itself).
    if (event->type() == QEvent::ParentChange) {
        refresh();
    }
}

void BirthdateTile::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // When an ancestor is placed in a window, this row gets no ParentChange of its own. An empty
    // title shows that the texts were never set, so they are filled in on the first show.
    if (title_->text().isEmpty()) {
        refresh();
    }
}

void BirthdateTile::setBusy(bool busy) {
    busy_ = busy;
    refresh();
}

// The whole row acts as a button. The release must fall inside it, so dragging away cancels, and
// the change button handles its own clicks.
void BirthdateTile::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && !busy_) {
        async::detach(change(), u"BirthdateTile"_s);
    }
}

QCoro::Task<> BirthdateTile::change() {
    const QPointer<BirthdateTile> self(this);
    if (busy_ || !filter_) {
        co_return;
    }
    ContentFilterService* filter = filter_;
    const std::optional<QDate> stored = filter->birthdate();
    QCoro::Task<std::optional<QDate>> picking = showBirthdatePicker(this, stored);
    const std::optional<QDate> picked = co_await std::move(picking);
    // Nothing is sent when the picker was cancelled, the row is gone or the same date was picked
    // again.
    if (!picked || !self || (stored && *stored == *picked)) {
        co_return;
    }
    // The spinner covers only the request, not the time the picker is open.
    setBusy(true);
    QCoro::Task<BirthdateChange> changing = filter->changeBirthdate(*picked);
    const BirthdateChange result = co_await std::move(changing);
    if (!self) {
        co_return;
    }
    setBusy(false);
    const AppLocalizations& l10n = AppLocalizations::of(this);
    // Only the age limit gets a message of its own; a refusal and an unreachable service look the
    // same to the user.
    switch (result) {
        case BirthdateChange::saved:
            showTopSuccessSnackBar(this, l10n.birthdateSaved());
            break;
        case BirthdateChange::under13:
            showTopErrorSnackBar(this, l10n.contentFilterUnder13());
            break;
        case BirthdateChange::refused:
        case BirthdateChange::unavailable:
            showTopErrorSnackBar(this, l10n.somethingWentWrong());
            break;
    }
}

}  // namespace zt

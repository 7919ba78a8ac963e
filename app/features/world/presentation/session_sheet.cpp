#include "features/world/presentation/session_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "core/navigation/overlays.h"
#include "core/navigation/route.h"
#include "core/purchases/slot_purchase_sheet.h"
#include "core/services/credits_service.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/date_picker.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "features/world/presentation/world_sheet_parts.h"
#include "features/world/world_services.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// Our own time picker: hours and minutes in an in-window dialog.
QCoro::Task<std::optional<QTime>> pickTimeInWindow(QWidget* context, QTime initial) {
    const AppLocalizations& texts = AppLocalizations::of(context);
    const QString title = texts.sessionScheduleTitle();
    const QString ok = texts.ok();
    const QString cancel = texts.cancel();
    auto picked = std::make_shared<QTime>(initial);
    async::SharedResult<QVariant> shown = showAppDialog(
        context,
        [=] {
            auto* dialog = new AppAlertDialog;
            dialog->setObjectName(u"session-time-picker"_s);
            dialog->setTitle(title);
            auto* edit = new QTimeEdit(initial);
            edit->setObjectName(u"session-time-edit"_s);
            edit->setDisplayFormat(u"HH:mm"_s);
            QObject::connect(edit, &QTimeEdit::timeChanged, edit, [picked](QTime t) { *picked = t; });
            dialog->setContent(edit);
            dialog->addAction(cancel, AppAlertDialog::Action::text, [dialog] { closeRoute(dialog, false); });
            dialog->addAction(ok, AppAlertDialog::Action::filled, [dialog] { closeRoute(dialog, true); });
            return dialog;
        },
        true, u"session-time-picker"_s);
    const QVariant answer = co_await shown;
    if (!answer.toBool()) {
        co_return std::nullopt;
    }
    co_return QTime(picked->hour(), picked->minute());
}

QCoro::Task<bool> confirmCancelInWindow(QWidget* context) {
    const AppLocalizations& texts = AppLocalizations::of(context);
    const QString title = texts.sessionCancelConfirmTitle();
    const QString body = texts.sessionCancelConfirmBody();
    const QString keep = texts.sessionKeepIt();
    const QString yes = texts.sessionCancel();
    async::SharedResult<QVariant> shown = showAppDialog(
        context,
        [=] {
            auto* dialog = new AppAlertDialog;
            dialog->setObjectName(u"session-cancel-dialog"_s);
            dialog->setTitle(title);
            auto* text = new QLabel(body);
            text->setWordWrap(true);
            text->setTextFormat(Qt::PlainText);
            dialog->setContent(text);
            dialog->addAction(keep, AppAlertDialog::Action::text, [dialog] { closeRoute(dialog, false); });
            dialog->addAction(yes, AppAlertDialog::Action::filled, [dialog] { closeRoute(dialog, true); });
            return dialog;
        },
        true, u"session-cancel-dialog"_s);
    const QVariant answer = co_await shown;
    co_return answer.toBool();
}

}  // namespace

SessionSheetServices SessionSheetServices::fromLocator() {
    locator::Locator& registry = locator::locator();
    SessionSheetServices services;
    if (registry.isRegistered<WorldService>()) {
        services.world = &registry.get<WorldService>();
    }
    if (registry.isRegistered<CreditsService>()) {
        services.credits = &registry.get<CreditsService>();
    }
    if (registry.isRegistered<PaywallEntry>()) {
        services.paywall = registry.get<PaywallEntry>().show;
    }
    return services;
}

QDateTime SessionSheet::defaultStart(const QDateTime& now) {
    const QDateTime later = now.addSecs(3600);
    return QDateTime(later.date(), QTime(later.time().hour(), 0)).addSecs(3600);
}

std::optional<QString> SessionSheet::problem(const AppLocalizations& texts, const DiscoveryScore& score,
                                             const QDateTime& start, const QDateTime& now) {
    if (start < now.addSecs(score.sessionMinLeadSecs)) {
        return texts.sessionTooSoon(score.sessionMinLeadSecs / 60);
    }
    if (start > now.addSecs(score.sessionMaxLeadSecs)) {
        return texts.sessionTooFar(score.sessionMaxLeadSecs / 86'400);
    }
    return std::nullopt;
}

SessionSheet::SessionSheet(QString chatId, SessionSheetServices services, QWidget* parent)
    : QWidget(parent), chatId_(std::move(chatId)), services_(std::move(services)) {
    setObjectName(u"session-sheet"_s);
    if (!services_.pickDate) {
        services_.pickDate = [](QWidget* context, QDate initial, QDate first,
                                QDate last) -> QCoro::Task<std::optional<QDate>> {
            DatePickerOptions options{initial, first, last, QString()};
            QCoro::Task<std::optional<QDate>> picking = DatePicker::current().pick(context, options);
            std::optional<QDate> day = co_await std::move(picking);
            co_return day;
        };
    }
    if (!services_.pickTime) {
        services_.pickTime = pickTimeInWindow;
    }
    if (!services_.confirmCancel) {
        services_.confirmCancel = confirmCancelInWindow;
    }
    start_ = defaultStart(now());
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(24, 0, 24, 16);
    column_->setSpacing(12);
    const AppLocalizations& texts = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this);
    QLabel* title = followMadeText(worldLabel(texts.sessionScheduleTitle(), 22, QFont::Bold,
                                              zt(parent ? parent : this).colors.ink, this),
                                   &AppLocalizations::sessionScheduleTitle);
    title->setObjectName(u"session-title"_s);
    column_->addWidget(title);
    rebuild();
    async::detach(load(), u"SessionSheet"_s);
}

SessionSheet::~SessionSheet() = default;

QCoro::Task<bool> SessionSheet::show(QWidget* context, QString chatId, SessionSheetServices services) {
    QPointer<QWidget> parent(context);
    QCoro::Task<bool> shown = showOutcomeSheet<bool>(
        context, u"session-sheet"_s,
        [chatId = std::move(chatId), services = std::move(services),
         parent](std::shared_ptr<bool> outcome) mutable {
            auto* sheet = new SessionSheet(std::move(chatId), std::move(services), parent.data());
            sheet->outcome_ = std::move(outcome);
            return sheet;
        });
    const bool changed = co_await std::move(shown);
    co_return changed;
}

QDateTime SessionSheet::now() const {
    return (services_.clock ? *services_.clock : async::defaultClock()).now();
}

bool SessionSheet::showsScheduled() const {
    return score_ && score_->sessionAt && now() < score_->sessionAt->addSecs(kListedForSecs);
}

QString SessionSheet::dateText() const {
    return QLocale(AppLocalizations::of(this).localeName()).toString(start_.date(), u"ddd, MMM d, yyyy"_s);
}

QString SessionSheet::timeText() const {
    return QLocale(AppLocalizations::of(this).localeName()).toString(start_.time(), QLocale::ShortFormat);
}

void SessionSheet::retry() {
    async::detach(load(), u"SessionSheet"_s);
}

QCoro::Task<void> SessionSheet::load() {
    QPointer<SessionSheet> self(this);
    loading_ = true;
    failed_ = false;
    rebuild();
    std::optional<DiscoveryScore> score;
    try {
        if (services_.world) {
            QCoro::Task<DiscoveryScore> asked = services_.world->getDiscoveryScore(chatId_);
            score = co_await std::move(asked);
        }
    } catch (...) {
    }
    if (!self) {
        co_return;
    }
    loading_ = false;
    if (score) {
        score_ = score;
    } else {
        failed_ = true;
    }
    rebuild();
}

void SessionSheet::pickDate() {
    if (busy_ || !services_.pickDate) {
        return;
    }
    QPointer<SessionSheet> self(this);
    const QDateTime at = now();
    const qint64 maxLead = score_ ? score_->sessionMaxLeadSecs : DiscoveryScore().sessionMaxLeadSecs;
    // Everything goes in as parameters: the closure ends with this function, the detached task does not.
    auto run = [](QPointer<SessionSheet> self, QDateTime at, qint64 maxLead, SessionSheetServices services,
                  QDateTime start) -> QCoro::Task<void> {
        QCoro::Task<std::optional<QDate>> picking =
            services.pickDate(self, start.date(), at.date(), at.addSecs(maxLead).date());
        const std::optional<QDate> day = co_await std::move(picking);
        if (self && day) {
            self->start_ = QDateTime(*day, self->start_.time());
            self->rebuild();
        }
    };
    async::detach(run(self, at, maxLead, services_, start_), u"SessionSheet"_s);
}

void SessionSheet::pickTime() {
    if (busy_ || !services_.pickTime) {
        return;
    }
    QPointer<SessionSheet> self(this);
    auto run = [](QPointer<SessionSheet> self, SessionSheetServices services,
                  QDateTime start) -> QCoro::Task<void> {
        QCoro::Task<std::optional<QTime>> picking = services.pickTime(self, start.time());
        const std::optional<QTime> time = co_await std::move(picking);
        if (self && time) {
            self->start_ = QDateTime(self->start_.date(), QTime(time->hour(), time->minute()));
            self->rebuild();
        }
    };
    async::detach(run(self, services_, start_), u"SessionSheet"_s);
}

QCoro::Task<void> SessionSheet::schedule(bool isRetry) {
    QPointer<SessionSheet> self(this);
    if (busy_ || !score_) {
        co_return;
    }
    const AppLocalizations& texts = AppLocalizations::of(this);
    if (const std::optional<QString> why = problem(texts, *score_, start_, now())) {
        showTopErrorSnackBar(this, *why);
        co_return;
    }
    const qint64 cost = score_->sessionCostCredits;
    CreditsService* credits = services_.credits;
    const auto paywall = services_.paywall;
    const auto stillHere = [self] { return !self.isNull(); };
    QCoro::Task<bool> covering = worldCreditsCover(credits, paywall, this, cost, stillHere);
    const bool covered = co_await std::move(covering);
    if (!covered) {
        co_return;
    }
    busy_ = true;
    rebuild();
    std::optional<ScheduledSession> scheduled;
    std::optional<WorldException> refused;
    try {
        QCoro::Task<ScheduledSession> asked = services_.world->scheduleSession(chatId_, start_);
        scheduled = co_await std::move(asked);
    } catch (const WorldException& e) {
        refused = e;
    }
    if (!self) {
        co_return;
    }
    busy_ = false;
    if (scheduled) {
        worldRefreshBalance(credits, u"SessionSheet"_s);
        showTopSuccessSnackBar(this, AppLocalizations::of(this).sessionScheduled(sessionWhen(
                                         AppLocalizations::of(this), scheduled->sessionAt, now())));
        finish();
        co_return;
    }
    rebuild();
    const AppLocalizations& words = AppLocalizations::of(this);
    switch (refused->kind()) {
        case WorldErrorKind::insufficientCredits:
            if (!isRetry) {
                QCoro::Task<void> paying =
                    worldPayThenRetry(paywall, this, cost, stillHere, [this] { return schedule(true); });
                co_await std::move(paying);
                co_return;
            }
            showTopErrorSnackBar(this, words.somethingWentWrong());
            co_return;
        case WorldErrorKind::conflict:
            showTopErrorSnackBar(this, words.sessionAlreadyScheduled());
            async::detach(load(), u"SessionSheet"_s);
            co_return;
        case WorldErrorKind::offline:
            showTopErrorSnackBar(this, words.noInternetConnectionPleaseCheck());
            co_return;
        case WorldErrorKind::rateLimited:
            showTopErrorSnackBar(this, words.worldRateLimited());
            co_return;
        default:
            showTopErrorSnackBar(this, words.somethingWentWrong());
    }
}

QCoro::Task<void> SessionSheet::cancel() {
    QPointer<SessionSheet> self(this);
    if (busy_ || !services_.confirmCancel) {
        co_return;
    }
    QCoro::Task<bool> asking = services_.confirmCancel(this);
    const bool yes = co_await std::move(asking);
    if (!yes || !self) {
        co_return;
    }
    busy_ = true;
    rebuild();
    std::optional<WorldException> refused;
    try {
        QCoro::Task<void> done = services_.world->cancelSession(chatId_);
        co_await std::move(done);
    } catch (const WorldException& e) {
        refused = e;
    }
    if (!self) {
        co_return;
    }
    busy_ = false;
    if (!refused) {
        showTopInfoSnackBar(this, AppLocalizations::of(this).sessionCancelled());
        finish();
        co_return;
    }
    rebuild();
    const AppLocalizations& words = AppLocalizations::of(this);
    showTopErrorSnackBar(this, refused->kind() == WorldErrorKind::offline
                                   ? words.noInternetConnectionPleaseCheck()
                                   : words.somethingWentWrong());
}

void SessionSheet::finish() {
    if (outcome_) {
        *outcome_ = true;
    }
    Q_EMIT changed();
    closeRoute(this, true);
}

void SessionSheet::rebuild() {
    if (body_) {
        column_->removeWidget(body_);
        body_->hide();
        body_->deleteLater();
    }
    schedule_ = nullptr;
    body_ = new QWidget(this);
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    QWidget* b = body_;
    const AppLocalizations& texts = AppLocalizations::of(this);
    const ZtTokens& tokens = zt(this);
    if (loading_) {
        auto* spinner = new ProgressSpinner(28, 3, tokens.colors.primary, b);
        spinner->setObjectName(u"session-loading"_s);
        column->addWidget(spinner, 0, Qt::AlignHCenter);
    } else if (failed_ || !score_) {
        QLabel* error =
            followMadeText(worldLabel(texts.somethingWentWrong(), 14, QFont::Normal, tokens.colors.ink, b),
                           &AppLocalizations::somethingWentWrong);
        error->setAlignment(Qt::AlignHCenter);
        column->addWidget(error);
        QPushButton* again =
            followMadeText(worldButton(texts.retry(), WorldButton::outlined, b), &AppLocalizations::retry);
        again->setObjectName(u"session-retry"_s);
        connect(again, &QPushButton::clicked, this, [this] { retry(); });
        column->addWidget(again, 0, Qt::AlignHCenter);
    } else if (showsScheduled()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(16);
        row->addWidget(new GlyphIcon(Glyph::event, 24, tokens.colors.primary, b), 0, Qt::AlignVCenter);
        auto* lines = new QVBoxLayout;
        QLabel* when = worldLabel(sessionWhen(texts, *score_->sessionAt, now()), 16, QFont::DemiBold,
                                  tokens.colors.ink, b);
        when->setObjectName(u"session-when"_s);
        lines->addWidget(when);
        QLabel* going = followMadeText(
            worldLabel(texts.sessionGoing(score_->sessionRsvps), 13, QFont::Normal, tokens.colors.inkMuted,
                       b),
            [a = score_->sessionRsvps](const AppLocalizations& t) { return t.sessionGoing(a); });
        going->setObjectName(u"session-going"_s);
        lines->addWidget(going);
        row->addLayout(lines, 1);
        column->addLayout(row);
        column->addWidget(followMadeText(
            worldLabel(texts.sessionListedNote(), 12, QFont::Normal, tokens.colors.inkMuted, b),
            &AppLocalizations::sessionListedNote));
        QPushButton* cancelButton = followMadeText(
            worldButton(texts.sessionCancel(), WorldButton::outlined, b), &AppLocalizations::sessionCancel);
        cancelButton->setObjectName(u"session-cancel"_s);
        setThemedStyleSheet(cancelButton, [](const ZtTokens& t) {
            return u"QPushButton { color: %1; }"_s.arg(t.colors.danger.name());
        });
        cancelButton->setEnabled(!busy_);
        cancelButton->setFixedHeight(44);
        connect(cancelButton, &QPushButton::clicked, this,
                [this] { async::detach(cancel(), u"SessionSheet"_s); });
        column->addWidget(cancelButton);
    } else {
        column->addWidget(
            followMadeText(worldLabel(texts.sessionScheduleBody(), 14, QFont::Normal, tokens.colors.ink, b),
                           &AppLocalizations::sessionScheduleBody));
        auto* pickers = new QHBoxLayout;
        pickers->setSpacing(12);
        QPushButton* date = worldButton(dateText(), WorldButton::outlined, b);
        date->setObjectName(u"session-date"_s);
        setThemedIcon(date, Glyph::event, &ThemeColors::primary, 18);
        date->setEnabled(!busy_);
        connect(date, &QPushButton::clicked, this, [this] { pickDate(); });
        QPushButton* time = worldButton(timeText(), WorldButton::outlined, b);
        time->setObjectName(u"session-time"_s);
        setThemedIcon(time, Glyph::history, &ThemeColors::primary, 18);
        time->setEnabled(!busy_);
        connect(time, &QPushButton::clicked, this, [this] { pickTime(); });
        pickers->addWidget(date, 1);
        pickers->addWidget(time, 1);
        column->addLayout(pickers);
        const std::optional<QString> why = problem(texts, *score_, start_, now());
        if (why) {
            QLabel* note = worldLabel(*why, 12, QFont::Normal, tokens.colors.danger, b);
            note->setObjectName(u"session-problem"_s);
            column->addWidget(note);
        }
        schedule_ = worldButton(busy_ ? QString() : texts.sessionScheduleFor(score_->sessionCostCredits),
                                WorldButton::filled, b);
        schedule_->setObjectName(u"session-schedule"_s);
        schedule_->setFixedHeight(48);
        schedule_->setEnabled(!busy_ && !why);
        if (busy_) {
            auto* spin = new QHBoxLayout(schedule_);
            spin->addWidget(new ProgressSpinner(18, 2, tokens.colors.onPrimary, schedule_), 0,
                            Qt::AlignCenter);
        }
        connect(schedule_, &QPushButton::clicked, this,
                [this] { async::detach(schedule(), u"SessionSheet"_s); });
        column->addWidget(schedule_);
    }
    column_->addWidget(body_);
}

}  // namespace zt

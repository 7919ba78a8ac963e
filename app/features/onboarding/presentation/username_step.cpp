/*
 * Offers a new user the suggested username to keep or change. showUsernameStepIfDue asks the
 * service whether to show the step, showUsernameStep pushes the page as a route and waits for it
 * to close, and the service is then told the step is complete. On the page, keep() and save() both
 * lead to the finished signal, whose value travels through the navigator's pop() back to the
 * waiting coroutine. The flags done_ and saving_ keep a page from finishing twice or starting two
 * updates.
 */
#include "features/onboarding/presentation/username_step.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include "core/analytics/analytics.h"
#include "core/errors/app_exception.h"
#include "core/layout/content_box.h"
#include "core/layout/window_class.h"
#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/text_rules.h"
#include "core/utils/username_rules.h"
#include "core/widgets/adaptive_button_row.h"
#include "core/widgets/theme_follow.h"
#include "features/auth/presentation/widgets/auth_form.h"
#include "features/onboarding/presentation/first_run_tour.h"
#include "features/onboarding/presentation/username_step_service.h"
#include "features/profile/presentation/username_texts.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/async/timeout.h"

namespace zt {

namespace {

// The plain round avatar: the first letter of the name on the primary colour ("U" without one).
class InitialAvatar : public QWidget {
public:
    InitialAvatar(QString name, QWidget* parent) : QWidget(parent), name_(std::move(name)) {
        setFixedSize(96, 96);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ZtTokens tokens = zt(this);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tokens.colors.primaryContainer);
        painter.drawEllipse(QRectF(rect()));
        QFont font = this->font();
        font.setPixelSize(40);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(tokens.colors.onPrimaryContainer);
        const QString initial = name_.isEmpty() ? QStringLiteral("U") : name_.left(1).toUpper();
        painter.drawText(rect(), Qt::AlignCenter, initial);
    }

private:
    QString name_;
};

}  // namespace

UsernameStep::UsernameStep(QString suggestion, std::optional<QString> picture, UpdateUsername update,
                           QWidget* parent)
    : QWidget(parent), suggestion_(std::move(suggestion)), update_(std::move(update)) {
    Q_UNUSED(picture);
    setObjectName(QStringLiteral("username_step"));
    setAutoFillBackground(true);
    const AppLocalizations& texts = AppLocalizations::of(this);
    const ZtTokens tokens = zt(this);
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(20, 8, 20, 16);
    layout->setSpacing(0);
    layout->addStretch(1);
    layout->addWidget(new InitialAvatar(suggestion_, column), 0, Qt::AlignHCenter);
    layout->addSpacing(20);
    auto* title = followMadeText(authHeading(texts.usernameStepTitle(), 24, column),
                                 &AppLocalizations::usernameStepTitle);
    title->setAccessibleDescription(QStringLiteral("heading"));
    layout->addWidget(title);
    layout->addSpacing(8);
    auto* body = followMadeText(authParagraph(texts.usernameStepBody(), 16, 1.0, column),
                                &AppLocalizations::usernameStepBody);
    setThemedStyleSheet(
        body, [](const ZtTokens& t) { return QStringLiteral("color: %1;").arg(t.colors.inkMuted.name()); });
    layout->addWidget(body);
    layout->addSpacing(24);
    field_ =
        followMadeText(new AuthField(texts.username(), AuthIcon::at, column), &AppLocalizations::username);
    field_->setObjectName(QStringLiteral("username_step_field"));
    field_->setHint(texts.enterYourUsername());
    field_->setText(suggestion_);
    field_->edit()->setMaxLength(50);
    // An error goes away as soon as the text changes, since it was about the earlier text.
    connect(field_, &AuthField::textChanged, this, [this] { field_->setErrorText(QString()); });
    // Submitting from the field and pressing the button share one slot, so save() itself has to
    // guard against repeats.
    connect(field_, &AuthField::submitted, this, &UsernameStep::save);
    layout->addWidget(field_);
    layout->addSpacing(4);
    auto* later = new QLabel(column);
    followText(later, [](const AppLocalizations& t) {
        return t.usernameStepLater(t.profile(), t.customizeProfile());
    });
    later->setWordWrap(true);
    setThemedStyleSheet(
        later, [](const ZtTokens& t) { return QStringLiteral("color: %1;").arg(t.colors.inkMuted.name()); });
    layout->addWidget(later);
    layout->addSpacing(24);

    // Side by side at equal widths when both labels fit, else stacked.
    auto* buttons = new AdaptiveButtonRow(12, 10);
    // With no suggestion there is no name to show on the button, so it reads as a skip; both
    // labels lead to keep().
    keep_ = new AuthButton(suggestion_.isEmpty() ? texts.skip() : texts.usernameStepKeep(suggestion_),
                           AuthButton::Kind::outlined, column);
    keep_->setObjectName(QStringLiteral("username_step_keep"));
    keep_->setMinimumSize(64, 48);
    connect(keep_, &QPushButton::clicked, this, &UsernameStep::keep);
    save_ = followMadeText(new AuthButton(texts.usernameStepSave(), AuthButton::Kind::filled, column),
                           &AppLocalizations::usernameStepSave);
    save_->setObjectName(QStringLiteral("username_step_save"));
    save_->setMinimumSize(64, 48);
    connect(save_, &QPushButton::clicked, this, &UsernameStep::save);
    buttons->addWidget(keep_);
    buttons->addWidget(save_);
    layout->addLayout(buttons);
    layout->addStretch(1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The same bar as the tour that follows it: the app icon and the product name, no Skip.
    outer->addWidget(new FirstRunTopBar({}, this));
    outer->addWidget(new ContentBox(560, column, this), 1);
}

// Ignored during an update, because that update may still succeed and the page would then have
// reported the wrong result.
void UsernameStep::keep() {
    if (done_ || saving_) {
        return;
    }
    // Set before the signal, so a second click or Escape while the page is closing can't pop
    // another route.
    done_ = true;
    Analytics::usernameStepKept();
    Q_EMIT finished(UsernameStepResult::kept);
}

void UsernameStep::save() {
    if (done_ || saving_) {
        return;
    }
    const QString name = TextRules::tidy(field_->text());
    // Both sides are tidied the same way, so a difference that tidying removes does not count as a
    // change and sends no update. An empty field with an empty suggestion also counts as kept. The
    // comparison comes before the rules, so an unchanged suggestion is not held to them.
    if (name == TextRules::tidy(suggestion_)) {
        keep();
        return;
    }
    if (const auto problem = UsernameRules::problemWith(name)) {
        field_->setErrorText(usernameProblemText(*problem, AppLocalizations::of(this)));
        return;
    }
    // Locks the page before the update starts, so another submit returns at the guard above.
    setSaving(true);
    field_->setErrorText(QString());
    async::detach(runSave(QPointer<UsernameStep>(this), update_, name), QStringLiteral("UsernameStep"));
}

// Takes its arguments by value, so they live in the coroutine even if the page is destroyed while
// the update runs. The page is reached only through `self`, which turns null in that case.
QCoro::Task<void> UsernameStep::runSave(QPointer<UsernameStep> self, UpdateUsername update, QString name) {
    std::optional<QString> failure;
    try {
        co_await update(name);
    } catch (...) {
        const std::exception& e = caughtException();
        // The message needs the page's language. If the page is gone the empty text is never
        // shown, because the next check returns first.
        failure = self ? usernameSaveErrorText(e, AppLocalizations::of(self)) : QString();
    }
    // Nothing is reported for a destroyed page, even if the update itself went through.
    if (!self) {
        co_return;
    }
    if (failure) {
        // Unlocks the page with the typed name still in the field, so the user can correct it or
        // try again.
        self->setSaving(false);
        self->field_->setErrorText(*failure);
        co_return;
    }
    self->done_ = true;  // saving stays set: both buttons stay disabled while the page leaves
    Analytics::usernameStepSaved();
    // Comes last because a receiver may pop the page; nothing after it may touch `self` without
    // checking it again.
    Q_EMIT self->finished(UsernameStepResult::saved);
}

// Locks the field, both buttons and the route together. Blocking dismissal keeps the page in place
// until the result of the update is known. The route is null when the page is shown outside a
// navigator, and then only the controls change.
void UsernameStep::setSaving(bool saving) {
    saving_ = saving;
    field_->edit()->setEnabled(!saving);
    keep_->setEnabled(!saving);
    save_->setLoading(saving);
    if (Route* route = Route::of(this)) {
        route->setDismissible(!saving);
    }
}

void UsernameStep::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        keep();
        // Accepted even when keep() ignores the key during an update, so Escape does not travel on
        // to a parent widget that might act on it.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Answers nothing when there is no navigator or when the route closes without a value; otherwise
// the button's result.
QCoro::Task<std::optional<UsernameStepResult>> showUsernameStep(QWidget* context, QString suggestion,
                                                                std::optional<QString> picture,
                                                                UsernameStep::UpdateUsername update) {
    Navigator* navigator = Navigator::of(context);
    if (!navigator) {
        co_return std::nullopt;
    }
    // The root navigator: the step covers the whole window.
    while (Navigator* outer = Navigator::of(navigator->parentWidget())) {
        navigator = outer;
    }
    const QPointer<QWidget> host = navigator;
    auto route = std::make_unique<PageRoute>(
        RouteSettings{QStringLiteral("username_step"), {}}, [host, suggestion, picture, update] {
            auto* page = new UsernameStep(suggestion, picture, update, host);
            // The page is also the context object, so the connection ends with it. The navigator
            // is looked up when the signal arrives, and the result travels as an int inside the
            // QVariant.
            QObject::connect(page, &UsernameStep::finished, page, [page](UsernameStepResult result) {
                if (Navigator* nav = Navigator::of(page)) {
                    nav->pop(QVariant::fromValue(static_cast<int>(result)));
                }
            });
            return page;
        });
    const auto closed = navigator->push(std::move(route));
    const QVariant result = co_await closed;
    // An invalid value means the route was closed by something other than the finished signal, so
    // there is no choice to report.
    if (!result.isValid()) {
        co_return std::nullopt;
    }
    co_return static_cast<UsernameStepResult>(result.toInt());
}

// `service` is a plain pointer used again after the step closes, so it has to outlive this
// coroutine.
QCoro::Task<std::optional<UsernameStepResult>> showUsernameStepIfDue(
    QWidget* context, UsernameStepService* service, QString currentName, std::function<void()> onSaved,
    std::optional<QString> picture, QString userId, UsernameStep::UpdateUsername update) {
    if (!service) {
        co_return std::nullopt;
    }
    // `context` may be destroyed while the service is answering, so it is held by a guarded
    // pointer and checked again before the page is shown.
    const QPointer<QWidget> guard(context);
    const auto pending = async::shared(service->isDue(userId));
    // The wait is bounded, and no answer in time counts as not due, so a slow service can't hold
    // up the start of the app.
    const std::optional<bool> answer = co_await async::waitAtMost(async::defaultClock(), 4'000, pending);
    const bool due = answer.value_or(false);
    if (!due || !guard) {
        co_return std::nullopt;
    }
    const std::optional<UsernameStepResult> result =
        co_await showUsernameStep(guard, sanitizeUsername(currentName, QString()), picture, update);
    // Runs for each outcome of the step, kept and closed without a choice included. It is awaited
    // before onSaved, so the step is already marked complete when the caller reacts to the new
    // name.
    co_await service->complete(userId);
    if (result == UsernameStepResult::saved && onSaved) {
        onSaved();
    }
    co_return result;
}

}  // namespace zt

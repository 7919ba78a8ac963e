#include "features/onboarding/presentation/username_step.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QScrollArea>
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
#include "core/widgets/clamped_text.h"
#include "core/widgets/theme_follow.h"
#include "core/widgets/user_profile_avatar.h"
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

// Lines enough for any of the texts at any width the page takes.
constexpr int kUnclamped = 100;

}  // namespace

UsernameStep::UsernameStep(QString suggestion, std::optional<QString> picture, UpdateUsername update,
                           QWidget* parent)
    : QWidget(parent), suggestion_(std::move(suggestion)), update_(std::move(update)) {
    setObjectName(QStringLiteral("username_step"));
    setAutoFillBackground(true);
    const AppLocalizations& texts = AppLocalizations::of(this);
    const ZtTokens tokens = zt(this);
    auto* column = new QWidget;
    column_ = new QVBoxLayout(column);
    column_->setContentsMargins(20, 8, 20, 16);
    column_->setSpacing(0);
    column_->addStretch(1);
    avatar_ = new UserProfileAvatar(AvatarSize::extraLarge, column);
    avatar_->setUser(suggestion_, picture);
    column_->addWidget(avatar_, 0, Qt::AlignHCenter);
    column_->addSpacing(20);
    auto* title = followMadeText(authHeading(texts.usernameStepTitle(), 24, column),
                                 &AppLocalizations::usernameStepTitle);
    QFont titleFont = title->font();
    titleFont.setWeight(QFont::ExtraBold);
    title->setFont(titleFont);
    title->setAccessibleDescription(QStringLiteral("heading"));
    column_->addWidget(title);
    column_->addSpacing(8);
    // Both explanations wrap freely, in the muted ink at line height 1.4.
    auto* body = followMadeText(new ClampedText(texts.usernameStepBody(), kUnclamped, 16, QFont::Normal,
                                                tokens.colors.inkMuted, column),
                                &AppLocalizations::usernameStepBody);
    body->setObjectName(QStringLiteral("username_step_body"));
    body->setLineHeight(1.4);
    body->setAlignment(Qt::AlignHCenter);
    column_->addWidget(body);
    column_->addSpacing(24);
    field_ =
        followMadeText(new AuthField(texts.username(), AuthIcon::at, column), &AppLocalizations::username);
    field_->setObjectName(QStringLiteral("username_step_field"));
    field_->setHint(texts.enterYourUsername());
    field_->setText(suggestion_);
    field_->edit()->setMaxLength(50);
    connect(field_, &AuthField::textChanged, this, [this] { field_->setErrorText(QString()); });
    connect(field_, &AuthField::submitted, this, &UsernameStep::save);
    column_->addWidget(field_);
    column_->addSpacing(4);
    auto* later = new ClampedText(QString(), kUnclamped, 12, QFont::Normal, tokens.colors.inkMuted, column);
    later->setObjectName(QStringLiteral("username_step_later"));
    later->setLineHeight(1.4);
    followText(later, [](const AppLocalizations& t) {
        return t.usernameStepLater(t.profile(), t.customizeProfile());
    });
    column_->addWidget(later);
    column_->addSpacing(24);
    buttonsAt_ = column_->count();
    column_->addStretch(1);

    // Side by side at equal widths when both labels fit, else stacked.
    buttons_ = new QWidget;
    buttons_->setObjectName(QStringLiteral("username_step_buttons"));
    auto* row = new AdaptiveButtonRow(12, 10, buttons_);
    keep_ = new AuthButton(QString(), AuthButton::Kind::outlined, buttons_);
    followText(keep_, [suggestion = suggestion_](const AppLocalizations& t) {
        return suggestion.isEmpty() ? t.skip() : t.usernameStepKeep(suggestion);
    });
    keep_->setObjectName(QStringLiteral("username_step_keep"));
    keep_->setMinimumSize(64, 48);
    connect(keep_, &QPushButton::clicked, this, &UsernameStep::keep);
    save_ = followMadeText(new AuthButton(texts.usernameStepSave(), AuthButton::Kind::filled, buttons_),
                           &AppLocalizations::usernameStepSave);
    save_->setObjectName(QStringLiteral("username_step_save"));
    save_->setMinimumSize(64, 48);
    connect(save_, &QPushButton::clicked, this, &UsernameStep::save);
    row->addWidget(keep_);
    row->addWidget(save_);

    // The middle scrolls when the window is too low for it; the bar of a narrow window stays below.
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    column->setAutoFillBackground(false);
    scroll->setWidget(column);
    auto* content = new QWidget;
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    contentColumn->addWidget(scroll, 1);
    bottom_ = new QVBoxLayout;
    bottom_->setContentsMargins(20, 4, 20, 16);
    contentColumn->addLayout(bottom_);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The same bar as the tour that follows it: the app icon and the product name, no Skip.
    outer->addWidget(new FirstRunTopBar({}, this));
    outer->addWidget(new ContentBox(560, content, this), 1);
    placeButtons();
}

bool UsernameStep::buttonsBelow() const {
    return buttons_->parentWidget() != nullptr && bottom_->indexOf(buttons_) >= 0;
}

void UsernameStep::placeButtons() {
    // A wide window keeps the buttons under the text; a narrow one pins them to the bottom.
    const bool below = !isWideLayout(this);
    if (buttons_->parentWidget() != nullptr && below == buttonsBelow()) {
        return;
    }
    if (buttons_->parentWidget() != nullptr) {
        (below ? static_cast<QLayout*>(column_) : bottom_)->removeWidget(buttons_);
    }
    if (below) {
        bottom_->addWidget(buttons_);
    } else {
        column_->insertWidget(buttonsAt_, buttons_);
    }
    buttons_->show();
}

void UsernameStep::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeButtons();
}

void UsernameStep::keep() {
    if (done_ || saving_) {
        return;
    }
    done_ = true;
    Analytics::usernameStepKept();
    Q_EMIT finished(UsernameStepResult::kept);
}

void UsernameStep::save() {
    if (done_ || saving_) {
        return;
    }
    const QString name = TextRules::tidy(field_->text());
    if (name == TextRules::tidy(suggestion_)) {
        keep();
        return;
    }
    if (const auto problem = UsernameRules::problemWith(name)) {
        field_->setErrorText(usernameProblemText(*problem, AppLocalizations::of(this)));
        return;
    }
    setSaving(true);
    field_->setErrorText(QString());
    async::detach(runSave(QPointer<UsernameStep>(this), update_, name), QStringLiteral("UsernameStep"));
}

QCoro::Task<void> UsernameStep::runSave(QPointer<UsernameStep> self, UpdateUsername update, QString name) {
    std::optional<QString> failure;
    try {
        co_await update(name);
    } catch (...) {
        const std::exception& e = caughtException();
        failure = self ? usernameSaveErrorText(e, AppLocalizations::of(self)) : QString();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        self->setSaving(false);
        self->field_->setErrorText(*failure);
        co_return;
    }
    self->done_ = true;  // saving stays set: both buttons stay disabled while the page leaves
    Analytics::usernameStepSaved();
    Q_EMIT self->finished(UsernameStepResult::saved);
}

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
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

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
            QObject::connect(page, &UsernameStep::finished, page, [page](UsernameStepResult result) {
                if (Navigator* nav = Navigator::of(page)) {
                    nav->pop(QVariant::fromValue(static_cast<int>(result)));
                }
            });
            return page;
        });
    const auto closed = navigator->push(std::move(route));
    const QVariant result = co_await closed;
    if (!result.isValid()) {
        // Left without keep or save (back, closing the page): that keeps the name too.
        Analytics::usernameStepKept();
        co_return std::nullopt;
    }
    co_return static_cast<UsernameStepResult>(result.toInt());
}

QCoro::Task<std::optional<UsernameStepResult>> showUsernameStepIfDue(
    QWidget* context, UsernameStepService* service, QString currentName, std::function<void()> onSaved,
    std::optional<QString> picture, QString userId, UsernameStep::UpdateUsername update) {
    if (!service) {
        co_return std::nullopt;
    }
    const QPointer<QWidget> guard(context);
    const auto pending = async::shared(service->isDue(userId));
    const std::optional<bool> answer = co_await async::waitAtMost(async::defaultClock(), 4'000, pending);
    const bool due = answer.value_or(false);
    if (!due || !guard) {
        co_return std::nullopt;
    }
    const std::optional<UsernameStepResult> result =
        co_await showUsernameStep(guard, sanitizeUsername(currentName, QString()), picture, update);
    co_await service->complete(userId);
    if (result == UsernameStepResult::saved && onSaved) {
        onSaved();
    }
    co_return result;
}

}  // namespace zt

/*
 * Lays a cover over the app's content while the lock asks for it and removes it afterwards.
 * `AppLockGate` compares what the lock wants with what is on screen at every `changed`, then
 * creates, updates or drops the cover to match. The cover decides nothing itself: it shows the
 * state handed to it and reports a press of its button. That press and the automatic prompt both
 * end in the lock's `unlock`, whose signals lead back to `rebuild`.
 */
#include "core/app_lock/app_lock_gate.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/brand_badge.h"
#include "core/widgets/centred_label.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/theme_follow.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"

namespace zt {

namespace {

constexpr int kMaxWidth = 560;

// The lock drawn on the brand square: a rounded padlock, the shackle and the body.
void drawPadlock(QPainter& painter, const ZtTokens& tokens) {
    const QColor ink = tokens.colors.onPrimary;
    painter.setPen(QPen(ink, 4, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree, so this is the upper half of the ellipse. Its ends lie
    // at the rectangle's middle height, 22 + 13 = 35, exactly where the two straight lines begin;
    // these run to 42, two units into the body that starts at 40, so no gap shows.
    painter.drawArc(QRectF(32, 22, 24, 26), 0, 180 * 16);
    painter.drawLine(QPointF(32, 35), QPointF(32, 42));
    painter.drawLine(QPointF(56, 35), QPointF(56, 42));
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawRoundedRect(QRectF(24, 40, 40, 28), 6, 6);
}

void setInk(QWidget* widget, const QColor& colour) {
    followRole(widget, QPalette::WindowText, colour);
}

}  // namespace

AppLockScreen::AppLockScreen(std::function<void()> onUnlock, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("app-lock-cover"));
    // Promises Qt that every pixel is painted, which `paintEvent` keeps by filling the whole
    // rectangle. Without that fill, the content beneath could show through.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    auto* centre = new QVBoxLayout(this);
    centre->setContentsMargins(32, 32, 32, 32);
    auto* column = new QWidget(this);
    column->setMaximumWidth(kMaxWidth);
    centre->addStretch(1);
    centre->addWidget(column, 0, Qt::AlignHCenter);
    centre->addStretch(1);
    auto* stack = new QVBoxLayout(column);
    stack->setSpacing(16);
    badge_ = new BrandBadge(88, 24, drawPadlock, column);
    stack->addWidget(badge_, 0, Qt::AlignHCenter);
    title_ = centredTitle(column, 1.3);
    stack->addWidget(title_);
    body_ = centredLabel(column);
    stack->addWidget(body_);
    unlock_ = new QPushButton(column);
    unlock_->setObjectName(QStringLiteral("app-lock-unlock"));
    unlock_->setProperty(ZtStyle::kButtonKind, QStringLiteral("filled"));
    unlock_->setMinimumHeight(44);
    unlock_->setMinimumWidth(280);
    // `onUnlock` is called without a test, so it must hold a callable.
    connect(unlock_, &QPushButton::clicked, this, [onUnlock = std::move(onUnlock)] { onUnlock(); });
    stack->addWidget(unlock_);
    problem_ = new QLabel(column);
    problem_->setObjectName(QStringLiteral("app-lock-problem"));
    problem_->setAlignment(Qt::AlignCenter);
    problem_->setWordWrap(true);
    stack->addWidget(problem_);
    // Once: the texts follow the language and the inks the theme from here on.
    const ZtTokens tokens = zt(this);
    followText(title_, &AppLocalizations::appLockLockedTitle);
    followText(body_, &AppLocalizations::appLockLockedBody);
    followText(unlock_, &AppLocalizations::appLockUnlock);
    setInk(title_, tokens.colors.ink);
    setInk(body_, tokens.colors.inkMuted);
    setInk(problem_, tokens.colors.danger);
    setState(true, false, std::nullopt);
}

// Covered but not locked, as when the app only lost the front, leaves just the badge on a plain
// surface: there is nothing to unlock. The button is disabled during a check because a second
// `unlock` would be ignored.
void AppLockScreen::setState(bool locked, bool checking, std::optional<AppLockProblem> problem) {
    title_->setVisible(locked);
    body_->setVisible(locked);
    unlock_->setVisible(locked);
    unlock_->setEnabled(!checking);
    // Captures the problem by value, since the text is worked out again when the language changes,
    // long after this call.
    const CatalogueText text = [problem](const AppLocalizations& l10n) {
        return !problem                             ? QString()
               : *problem == AppLockProblem::failed ? l10n.appLockFailed()
                                                    : l10n.appLockTooManyTries();
    };
    followText(problem_, text);
    followAccessibleName(problem_, text);  // announced as it appears
    problem_->setVisible(locked && problem.has_value());
}

QString AppLockScreen::problemText() const {
    // Asks for visibility relative to the cover, so the answer is right even while the cover
    // itself is not on screen.
    return problem_->isVisibleTo(this) ? problem_->text() : QString();
}

void AppLockScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), zt(this).colors.surface);
}

void AppLockScreen::keyPressEvent(QKeyEvent* event) {
    // Nothing beneath reacts to keys while the cover stands.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        QWidget::keyPressEvent(event);
        return;
    }
    // An accepted key goes no further; an ignored one would be offered to the parent widget.
    event->accept();
}

// With a null lock the gate is a plain container around the child and never covers it.
AppLockGate::AppLockGate(AppLock* lock, QWidget* child, QWidget* parent)
    : QWidget(parent), lock_(lock), child_(child) {
    setObjectName(QStringLiteral("AppLockGate"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child_);
    if (lock) {
        connect(lock, &AppLock::changed, this, &AppLockGate::rebuild);
    }
    // An enabled lock is engaged from construction, before it has emitted anything, so the first
    // cover cannot wait for a signal.
    rebuild();
}

AppLockTexts AppLockGate::unlockTexts() const {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    return {l10n.appLockReasonUnlock(), l10n.cancel()};
}

void AppLockGate::rebuild() {
    if (!lock_) {
        return;
    }
    const bool covering = lock_->covering();
    if (covering && !screen_) {
        // Turns null when the gate is destroyed, so a late press does nothing.
        QPointer<AppLockGate> self(this);
        screen_ = new AppLockScreen(
            [self] {
                if (self && self->lock_) {
                    async::detach(self->lock_->unlock(self->unlockTexts()), QStringLiteral("AppLock"));
                }
            },
            this);
        // The cover is not in the layout, which would place it below the child instead of over it;
        // its size is set by hand here and again on each resize.
        screen_->setGeometry(rect());
        screen_->show();
        screen_->raise();
        // Takes the keyboard away from whatever field in the content had it.
        screen_->setFocus();
    } else if (!covering && screen_) {
        screen_->hide();
        // Not deleted at once: a check that answers immediately releases the lock while the
        // cover's own button is still handling its click. Clearing the pointer now lets the next
        // `rebuild` make a new cover.
        screen_->deleteLater();
        screen_ = nullptr;
    }
    if (screen_) {
        screen_->setState(lock_->locked(), lock_->checking(), lock_->problem());
    }
    if (child_) {
        // Follows `locked`, not `covering`: a cover shown only because the app is not in front
        // leaves the content enabled.
        child_->setEnabled(!lock_->locked());
    }
    // Several signals in one turn of the event loop share a single timer. Naming the gate as the
    // timer's context cancels the call if the gate is gone by then.
    if (lock_->promptDue() && !promptScheduled_) {
        // After this turn, like after the frame: the prompt opens once per engagement.
        promptScheduled_ = true;
        QTimer::singleShot(0, this, [this] {
            promptScheduled_ = false;
            promptIfDue();
        });
    }
}

void AppLockGate::promptIfDue() {
    // Asked again because the lock may have been released, or a check started by the button, since
    // the timer was set.
    if (lock_ && lock_->promptDue()) {
        async::detach(lock_->unlock(unlockTexts()), QStringLiteral("AppLock"));
    }
}

void AppLockGate::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (screen_) {
        screen_->setGeometry(rect());
    }
}

}  // namespace zt

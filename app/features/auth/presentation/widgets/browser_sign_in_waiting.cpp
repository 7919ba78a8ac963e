/*
 * Stacks a centred, wrapping label over a flat button and keeps both in step with language and
 * theme. Neither gets its text directly: followText binds each to the localizations. Colour comes
 * from recolour(), which runs at the end of construction, on the app-wide theme signal and on
 * palette or parent changes. A click goes straight to the SocialAuthService, which is held by
 * reference and so has to outlive this widget.
 */
#include "features/auth/presentation/widgets/browser_sign_in_waiting.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/services/auth/social_auth_service.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/theme_follow.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"

namespace zt {

BrowserSignInWaiting::BrowserSignInWaiting(SocialProvider provider, SocialAuthService& social,
                                           QWidget* parent)
    : QWidget(parent),
      provider_(provider),
      social_(social),
      message_(new QLabel(this)),
      cancel_(new QPushButton(this)) {
    setObjectName(QStringLiteral("browser-sign-in-waiting"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 16, 0, 0);
    column->setSpacing(4);

    message_->setObjectName(QStringLiteral("browser-sign-in-message"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    QFont body = message_->font();
    body.setPixelSize(14);
    message_->setFont(body);
    column->addWidget(message_);

    cancel_->setObjectName(QStringLiteral("browser-sign-in-cancel"));
    cancel_->setFlat(true);
    cancel_->setCursor(Qt::PointingHandCursor);
    column->addWidget(cancel_, 0, Qt::AlignHCenter);
    connect(cancel_, &QPushButton::clicked, this, [this] { social_.cancelBrowserSignIn(); });

    // Both follow the language of the page from here on.
    followText(message_, [a = displayName(provider_)](const AppLocalizations& t) {
        return t.finishSignInInBrowser(a);
    });
    followText(cancel_, &AppLocalizations::cancel);
    connect(&ThemeScope::app(), &ThemeScope::appThemeChanged, this, &BrowserSignInWaiting::recolour);
    recolour();
}

void BrowserSignInWaiting::recolour() {
    const auto theme = ThemeScope::of(this);
    // A scheme may leave onSurfaceVariant unset; an invalid QColor is no usable text colour, so
    // onSurface steps in.
    const QColor muted =
        theme->scheme.onSurfaceVariant.isValid() ? theme->scheme.onSurfaceVariant : theme->scheme.onSurface;
    followRole(message_, QPalette::WindowText, muted);
}

void BrowserSignInWaiting::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The theme is looked up from this widget, so a new parent can put it under a different one
    // even when the app's theme stays the same.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) {
        recolour();
    }
}

}  // namespace zt

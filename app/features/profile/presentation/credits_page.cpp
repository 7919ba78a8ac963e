/*
 * Supplies what the credits pages share: their services, a frame with a back button and title, and
 * the dialog after a purchase. The frame's constructor builds the bar first, and addAction() and
 * setBody() then fill the same bar and column. Colours are mostly bound to theme roles, and the
 * dialog's amounts are passed as functions that make the text, so an open page or dialog can
 * follow a change of theme or language.
 */
#include "features/profile/presentation/credits_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/layout/content_box.h"
#include "core/navigation/navigator.h"
#include "core/navigation/overlays.h"
#include "core/services/connectivity_service.h"
#include "core/services/iap_service.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/theme_follow.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/locator/locator.h"

namespace zt {

namespace {

// A rounded chip in the warning colour.
class BonusChip : public QLabel {
public:
    BonusChip(const QString& text, QWidget* parent) : QLabel(text, parent) {
        setObjectName(QStringLiteral("credits-bonus-chip"));
        setContentsMargins(10, 4, 10, 4);
        const ZtTokens tokens = zt(parent);
        paintRole(this, QPalette::WindowText, &ThemeColors::warning);
        QFont f = font();
        f.setBold(true);
        setFont(f);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Read at each paint, so the fill takes the current theme's colour on the next repaint.
        QColor fill = zt(this).colors.warning;
        fill.setAlphaF(0.15);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        // A radius of half the height makes the ends half circles: a chip 28 px high gets corners
        // of 14 px.
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        // Ended before the base class paints the text, because a widget can have just one active
        // painter at a time. The fill has to come first or it would cover the text.
        painter.end();
        QLabel::paintEvent(event);
    }
};

QLabel* label(const QString& text, QWidget* parent, const QColor& colour, int pointSize = 0,
              bool bold = false) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignCenter);
    followRole(l, QPalette::WindowText, colour);
    QFont f = l->font();
    // A size of 0 keeps the label's own font size; Qt does not accept a point size of zero or
    // less.
    if (pointSize > 0) {
        f.setPointSizeF(pointSize);
    }
    f.setBold(bold);
    l->setFont(f);
    return l;
}

}  // namespace

CreditsScreenServices CreditsScreenServices::fromLocator() {
    locator::Locator& registry = locator::locator();
    CreditsScreenServices services;
    // Fetched without a check, so CreditsService must be registered before this is called. The
    // services below are optional and keep their default when they are absent.
    services.credits = &registry.get<CreditsService>();
    if (registry.isRegistered<IapService>()) {
        services.iap = &registry.get<IapService>();
    }
    if (registry.isRegistered<ConnectivityService>()) {
        services.connectivity = &registry.get<ConnectivityService>();
    }
    // A browser of its own when one is registered (whole-app tests); else the external browser.
    if (registry.isRegistered<UrlLauncher>()) {
        services.launcher = registry.get<UrlLauncher>();
    }
    return services;
}

CreditsPageFrame::CreditsPageFrame(const QString& title, QWidget* parent) : QWidget(parent) {
    // Needed for the Window colour set below to be painted; a plain child widget otherwise shows
    // its parent's background.
    setAutoFillBackground(true);
    const ZtTokens tokens = zt(parent ? parent : this);
    paintRole(this, QPalette::Window, &ThemeColors::bg);

    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    bar_ = new QWidget;
    bar_->setObjectName(QStringLiteral("credits-app-bar"));
    auto* row = new QHBoxLayout(bar_);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    auto* back = new QToolButton(bar_);
    back->setObjectName(QStringLiteral("credits-back"));
    back->setAutoRaise(true);
    back->setIconSize(QSize(24, 24));
    setThemedIcon(back, Glyph::arrowBack, &ThemeColors::ink, 24);
    back->setFixedSize(40, 40);
    back->setCursor(Qt::PointingHandCursor);
    connect(back, &QToolButton::clicked, this, [this] {
        // Looked up at the click and not in the constructor, when the frame may not be inside a
        // navigator yet. With none found the click does nothing.
        if (Navigator* navigator = Navigator::of(this)) {
            navigator->pop();
        }
    });
    row->addWidget(back);
    title_ = new QLabel(title, bar_);
    title_->setObjectName(QStringLiteral("credits-title"));
    QFont f = title_->font();
    // Scaled from the current font, so the title keeps its proportion: 10 pt becomes 13.5 pt.
    f.setPointSizeF(f.pointSizeF() * 1.35);
    f.setBold(true);
    title_->setFont(f);
    paintRole(title_, QPalette::WindowText, &ThemeColors::ink);
    // The stretch gives the title the spare width, which pushes buttons added later by addAction()
    // to the far end of the bar.
    row->addWidget(title_, 1);
    column_->addWidget(new ContentAppBar(kMaxContentWidth, bar_, tokens.colors.bg));
}

QToolButton* CreditsPageFrame::addAction(Glyph glyph, const QString& tooltip,
                                         std::function<void()> onPressed) {
    auto* button = new QToolButton(bar_);
    button->setAutoRaise(true);
    button->setIconSize(QSize(24, 24));
    setThemedIcon(button, glyph, &ThemeColors::ink, 24);
    button->setToolTip(tooltip);
    // The button shows an icon and no text, so a screen reader gets its name from here.
    button->setAccessibleName(tooltip);
    button->setFixedSize(40, 40);
    button->setCursor(Qt::PointingHandCursor);
    // The callback must not be empty: calling an empty std::function throws.
    connect(button, &QToolButton::clicked, this, [onPressed = std::move(onPressed)] { onPressed(); });
    // The cast relies on the constructor having given the bar a QHBoxLayout. Buttons appear in the
    // order they were added.
    static_cast<QHBoxLayout*>(bar_->layout())->addWidget(button);
    return button;
}

void CreditsPageFrame::setBody(QWidget* body) {
    if (body_) {
        // Taken out of the layout at once so that the old and new body do not share the space. The
        // deletion waits for the event loop, because the call may come from a signal handler
        // inside the old body.
        column_->removeWidget(body_);
        body_->deleteLater();
    }
    // body_ holds the wrapper and not the widget passed in, so the next call removes and deletes
    // the wrapper.
    body_ = new ContentBox(kMaxContentWidth, body);
    column_->addWidget(body_, 1);
}

QLabel* bonusChip(const QString& text, QWidget* parent) {
    return new BonusChip(text, parent);
}

void showPurchaseSuccessDialog(QWidget* context, const PurchaseResult& result) {
    // The builder and the text functions capture this copy or single amounts from it, so they do
    // not depend on how long the caller keeps its result.
    const PurchaseResult shown = result;
    QPointer<QWidget> parent(context);
    showAppDialog(
        context,
        [shown, parent]() -> QWidget* {
            const AppLocalizations& l10n = AppLocalizations::of(parent.data());
            const ZtTokens tokens = zt(parent.data());
            auto* dialog = new AppAlertDialog(parent.data());
            dialog->setObjectName(QStringLiteral("purchase-success-dialog"));
            // The check above the title, as every alert carries its icon.
            dialog->setIcon(Glyph::checkCircle, 48, tokens.colors.success);
            followTitle(dialog, &AppLocalizations::purchaseSuccessful);
            dialog->titleLabel()->setAlignment(Qt::AlignCenter);
            auto* body = new QWidget;
            auto* column = new QVBoxLayout(body);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(12);
            // The label starts with the finished text, and the function keeps the amount so that
            // the sentence can be made again in another language.
            QLabel* added = followMadeText(
                label(l10n.plusCredits(shown.creditsAdded), body, tokens.colors.primary, 18, true),
                [a = shown.creditsAdded](const AppLocalizations& t) { return t.plusCredits(a); });
            added->setObjectName(QStringLiteral("purchase-success-added"));
            column->addWidget(added);
            // A purchase without a bonus gets no chip, instead of one that speaks of zero credits.
            if (shown.bonusCredits > 0) {
                column->addWidget(
                    followMadeText(new BonusChip(l10n.includesBonusCredits(shown.bonusCredits), body),
                                   [a = shown.bonusCredits](const AppLocalizations& t) {
                                       return t.includesBonusCredits(a);
                                   }),
                    0, Qt::AlignHCenter);
            }
            QLabel* balance =
                followMadeText(label(l10n.newBalance(shown.newBalance), body, tokens.colors.inkMuted),
                               [a = shown.newBalance](const AppLocalizations& t) { return t.newBalance(a); });
            balance->setObjectName(QStringLiteral("purchase-success-balance"));
            column->addWidget(balance);
            dialog->setContent(body);
            // The action can hold the plain dialog pointer because its button is part of that
            // dialog.
            followMadeText(dialog->addAction(l10n.done(), AppAlertDialog::Action::filled,
                                             [dialog] { closeRoute(dialog); }),
                           &AppLocalizations::done);
            return dialog;
        },
        true, QStringLiteral("purchase_success"));
}

}  // namespace zt

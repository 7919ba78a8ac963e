#include "features/shop/presentation/insufficient_credits_dialog.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/analytics/analytics.h"
#include "core/navigation/overlays.h"
#include "core/services/credits_service.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "features/profile/presentation/purchase_credits_screen.h"
#include "features/shop/commerce_services.h"
#include "l10n/app_localizations.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

PaywallServices PaywallServices::fromLocator() {
    locator::Locator& registry = locator::locator();
    PaywallServices services;
    if (registry.isRegistered<CreditsService>()) {
        services.credits = &registry.get<CreditsService>();
    }
    if (registry.isRegistered<RewardsService>()) {
        services.rewards = &registry.get<RewardsService>();
    }
    if (registry.isRegistered<AdRewardService>()) {
        services.ads = &registry.get<AdRewardService>();
    }
    services.openPurchase = [](QWidget* context) { return PurchaseCreditsScreen::open(context); };
    return services;
}

InsufficientCreditsDialog::InsufficientCreditsDialog(qint64 cost, PaywallServices services, QWidget* parent)
    : AppAlertDialog(parent), cost_(cost), services_(std::move(services)) {
    setObjectName(u"insufficient-credits"_s);
    const AppLocalizations& l10n = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this);
    const ZtTokens tokens = zt(parent ? parent : this);
    setIcon(Glyph::diamondOutline);
    setTitle(l10n.notEnoughCredits());
    titleLabel()->setAlignment(Qt::AlignCenter);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* costs = new QLabel(
        l10n.actionCostsCredits(cost, services_.credits ? services_.credits->balance().value_or(0) : 0),
        body);
    costs->setObjectName(u"paywall-costs"_s);
    costs->setWordWrap(true);
    costs->setAlignment(Qt::AlignCenter);
    QPalette p = costs->palette();
    p.setColor(QPalette::WindowText, tokens.colors.ink);
    costs->setPalette(p);
    column->addWidget(costs);
    buy_ = new QPushButton(glyphIcon(Glyph::cart, tokens.colors.onPrimary, 18), l10n.buyCredits(), body);
    buy_->setObjectName(u"paywall-buy-credits"_s);
    buy_->setProperty(ZtStyle::kButtonKind, u"filled"_s);
    buy_->setCursor(Qt::PointingHandCursor);
    connect(buy_, &QPushButton::clicked, this, [this] { async::detach(openPurchaseScreen(), u"Paywall"_s); });
    column->addWidget(buy_);
    // Rewarded ads never show while the ad service is disabled (every desktop build); the earn
    // button waits for a rewards state that says the user can still earn.
    if (services_.ads && services_.ads->enabled() && AdsAvailability::offeredNow()) {
        auto* ad = new QPushButton(glyphIcon(Glyph::play, tokens.colors.primary, 18),
                                   l10n.watchAdForCredits(15), body);
        ad->setObjectName(u"paywall-watch-ad"_s);
        ad->setProperty(ZtStyle::kButtonKind, u"outlined"_s);
        ad_ = ad;
        column->addWidget(ad);
    }
    setContent(body);
    addAction(l10n.cancel(), Action::text, [this] { closeRoute(this, false); });
    // The region's earn button of a later build fits here (`_rewards` with `canEarnMore`).
    earn_ = nullptr;
}

void InsufficientCreditsDialog::showEvent(QShowEvent* event) {
    AppAlertDialog::showEvent(event);
    if (started_) {
        return;
    }
    started_ = true;
    QPointer<InsufficientCreditsDialog> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->isVisible()) {
            return;
        }
        if (self->services_.ads) {
            self->services_.ads->prepareAd();
        }
    });
}

QCoro::Task<void> InsufficientCreditsDialog::openPurchaseScreen() {
    QPointer<InsufficientCreditsDialog> self(this);
    CreditsService* credits = services_.credits;
    const qint64 cost = cost_;
    if (services_.openPurchase) {
        co_await services_.openPurchase(this);
    }
    if (!self || !credits) {
        co_return;
    }
    const qint64 balance = co_await credits->getBalance();
    if (self && self->isVisible() && balance >= cost) {
        closeRoute(self, true);
    }
}

QCoro::Task<bool> showInsufficientCreditsDialog(QWidget* context, qint64 cost) {
    const bool enough = co_await showInsufficientCreditsDialog(context, cost, PaywallServices::fromLocator());
    co_return enough;
}

QCoro::Task<bool> showInsufficientCreditsDialog(QWidget* context, qint64 cost, PaywallServices services) {
    Analytics::paywallShown();
    QPointer<QWidget> parent(context);
    async::SharedResult<QVariant> shown = showAppDialog(
        context, [cost, services, parent] { return new InsufficientCreditsDialog(cost, services, parent); },
        true, u"insufficient-credits"_s);
    const QVariant answer = co_await shown;
    co_return answer.isValid() && answer.toBool();
}

}  // namespace zt

#include "moc_insufficient_credits_dialog.cpp"

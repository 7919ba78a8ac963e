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
#include "core/widgets/theme_follow.h"
#include "features/profile/presentation/purchase_credits_screen.h"
#include "features/rewards/presentation/earn_credits_screen.h"
#include "features/shop/commerce_services.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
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
    services.openEarn = [](QWidget* context) { return EarnCreditsScreen::open(context); };
    return services;
}

InsufficientCreditsDialog::InsufficientCreditsDialog(qint64 cost, PaywallServices services, QWidget* parent)
    : AppAlertDialog(parent), cost_(cost), services_(std::move(services)) {
    setObjectName(u"insufficient-credits"_s);
    const AppLocalizations& l10n = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this);
    const ZtTokens tokens = zt(parent ? parent : this);
    setIcon(Glyph::diamondOutline, 40, tokens.colors.danger);
    setTitle(l10n.notEnoughCredits());
    titleLabel()->setAlignment(Qt::AlignCenter);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* costs = new QLabel(body);
    followText(costs, [a1 = cost, a2 = services_.credits ? services_.credits->balance().value_or(0) : 0](
                          const AppLocalizations& t) { return t.actionCostsCredits(a1, a2); });
    costs->setObjectName(u"paywall-costs"_s);
    costs->setWordWrap(true);
    costs->setAlignment(Qt::AlignCenter);
    paintRole(costs, QPalette::WindowText, &ThemeColors::ink);
    column->addWidget(costs);
    buy_ = new QPushButton(glyphIcon(Glyph::cart, tokens.colors.onPrimary, 18), l10n.buyCredits(), body);
    setThemedIcon(buy_, Glyph::cart, &ThemeColors::onPrimary, 18);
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
        setThemedIcon(ad, Glyph::play, &ThemeColors::primary, 18);
        ad->setObjectName(u"paywall-watch-ad"_s);
        ad->setProperty(ZtStyle::kButtonKind, u"outlined"_s);
        ad_ = ad;
        column->addWidget(ad);
    }
    if (services_.rewards) {
        auto* earn =
            new QPushButton(glyphIcon(Glyph::gift, tokens.colors.primary, 18), l10n.earnCreditsTitle(), body);
        setThemedIcon(earn, Glyph::gift, &ThemeColors::primary, 18);
        earn->setObjectName(u"paywall-earn-credits"_s);
        earn->setProperty(ZtStyle::kButtonKind, u"outlined"_s);
        earn->setCursor(Qt::PointingHandCursor);
        connect(earn, &QPushButton::clicked, this, [this] { async::detach(openEarnPage(), u"Paywall"_s); });
        earn_ = earn;
        column->addWidget(earn);
        connect(services_.rewards, &RewardsService::changed, this, &InsufficientCreditsDialog::followRewards);
        followRewards();
    }
    setContent(body);
    addAction(l10n.cancel(), Action::text, [this] { closeRoute(this, false); });
}

void InsufficientCreditsDialog::followRewards() {
    const std::optional<RewardsState>& state = services_.rewards->state();
    earn_->setVisible(state && state->canEarnMore());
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
        if (self->services_.rewards && !self->services_.rewards->state()) {
            async::detach(self->services_.rewards->refresh(), u"Paywall"_s);
        }
    });
}

QCoro::Task<void> InsufficientCreditsDialog::openPurchaseScreen() {
    co_await afterPage(services_.openPurchase);
}

QCoro::Task<void> InsufficientCreditsDialog::openEarnPage() {
    co_await afterPage(services_.openEarn);
}

// The page returns here; only then is the balance asked again.
QCoro::Task<void> InsufficientCreditsDialog::afterPage(std::function<QCoro::Task<void>(QWidget*)> page) {
    QPointer<InsufficientCreditsDialog> self(this);
    CreditsService* credits = services_.credits;
    const qint64 cost = cost_;
    if (page) {
        co_await page(this);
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

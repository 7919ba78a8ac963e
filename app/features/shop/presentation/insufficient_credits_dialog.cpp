/*
 * Shows the dialog for an action the user cannot afford and turns what happens there into a bool
 * for the waiting caller. The buttons start detached coroutines that open a page or play an ad,
 * then fetch a new balance and close the dialog with true if it reaches the cost. The dialog may
 * be destroyed while such a coroutine is suspended, so each copies what it needs into locals first
 * and checks a QPointer before touching a member again. The ad button is redrawn from the
 * service's status and watching_ together.
 */
#include "features/shop/presentation/insufficient_credits_dialog.h"

#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/analytics/analytics.h"
#include "core/navigation/overlays.h"
#include "core/services/ad_reward_service.h"
#include "core/services/ads/ad_failure_message.h"
#include "core/services/credits_service.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/progress_spinner.h"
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

// A service that is not registered stays null, and the dialog then leaves out what depends on it.
// Without credits the shown balance is 0 and no button can close the dialog with true.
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

// Which optional buttons exist is settled here once: ad_ and earn_ stay null for the dialog's life
// if their conditions fail. The signals that lead to followAds and followRewards are connected
// only after those widgets exist, so neither method tests for null.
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
    // The balance is read once, as the lambda is made, so every later call of it repeats the same
    // two numbers. An unknown balance counts as 0: a cost of 50 then gives actionCostsCredits(50,
    // 0).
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
        ad_ = new QPushButton(body);
        ad_->setObjectName(u"paywall-watch-ad"_s);
        ad_->setProperty(ZtStyle::kButtonKind, u"outlined"_s);
        ad_->setCursor(Qt::PointingHandCursor);
        // The spinner stands where the icon does while an ad loads or its reward is checked.
        adSpinner_ = new ProgressSpinner(16, 2, tokens.colors.primary, ad_);
        // The spinner is a child lying on the button, so mouse events over it must go to the
        // button as if it were not there.
        adSpinner_->setAttribute(Qt::WA_TransparentForMouseEvents);
        adSpinner_->hide();
        connect(ad_, &QPushButton::clicked, this, [this] { async::detach(watchAd(), u"Paywall"_s); });
        connect(services_.ads, &AdRewardService::statusChanged, this, &InsufficientCreditsDialog::followAds);
        // followAds sets both the text and the icon, so a change of language or of theme needs
        // nothing more than another call.
        followLanguageChanges(ad_, [this] { followAds(); });
        followTheme(ad_, [this](const ZtTokens&) { followAds(); });
        // The layout sizes the button later, and the spinner's place depends on that size; the
        // filter moves it on each resize.
        ad_->installEventFilter(this);
        column->addWidget(ad_);
        followAds();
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
        // The state may already be known, so visibility is set now instead of waiting for the next
        // change.
        followRewards();
    }
    setContent(body);
    addAction(l10n.cancel(), Action::text, [this] { closeRoute(this, false); });
}

// The order of the tests matters. Verifying and capped come before watching, so while this
// dialog's own ad is being checked the text is verifyingReward, not loadingAd. With watching false
// and status idle, the result is the play glyph, the text for 15 credits and an enabled button.
PaywallAdLook adLookFor(AdRewardStatus status, bool watching, const AppLocalizations& l10n) {
    PaywallAdLook look;
    if (status == AdRewardStatus::verifying) {
        look.spinner = true;
        look.text = l10n.verifyingReward();
    } else if (status == AdRewardStatus::capped) {
        look.glyph = Glyph::block;
        look.text = l10n.dailyLimitReachedShort();
    } else if (watching || status == AdRewardStatus::loading || status == AdRewardStatus::showing) {
        look.spinner = true;
        look.text = l10n.loadingAd();
    } else {
        look.text = l10n.watchAdForCredits(InsufficientCreditsDialog::kAdCredits);
    }
    // Status ready with watching true gives a disabled button, which keeps a second tap from
    // starting another ad while the first is awaited. Error stays enabled so the user can try
    // again.
    look.enabled = !watching && (status == AdRewardStatus::ready || status == AdRewardStatus::error ||
                                 status == AdRewardStatus::idle);
    return look;
}

void InsufficientCreditsDialog::followAds() {
    const PaywallAdLook look = adLookFor(services_.ads->status(), watching_, AppLocalizations::of(this));
    ad_->setText(look.text);
    ad_->setEnabled(look.enabled);
    if (look.spinner) {
        // An empty icon of the glyph's size keeps the text where it stands with an icon.
        QPixmap room(QSize(18, 18) * devicePixelRatioF());
        // At a ratio of 2 the pixmap has 36 by 36 device pixels, and this makes it count as 18 by
        // 18.
        room.setDevicePixelRatio(devicePixelRatioF());
        room.fill(Qt::transparent);
        ad_->setIcon(QIcon(room));
    } else {
        ad_->setIcon(glyphIcon(look.glyph, zt(this).colors.primary, 18));
    }
    adSpinner_->setVisible(look.spinner);
    // Comes last because the position is worked out from the new text and icon.
    placeAdSpinner();
}

// Over the empty icon, left of the text: the icon and the text stand centred together.
void InsufficientCreditsDialog::placeAdSpinner() {
    const int textWidth = ad_->fontMetrics().horizontalAdvance(ad_->text());
    // With a button 300 wide, text of 150 and an icon of 18, x is (300 - 150 - 18 - 4) / 2 = 64,
    // and a spinner 16 wide lands at 65. Text too wide for the button would make x negative, so it
    // stops at 4.
    const int x = std::max(4, (ad_->width() - textWidth - ad_->iconSize().width() - 4) / 2);
    adSpinner_->move(x + (ad_->iconSize().width() - adSpinner_->width()) / 2,
                     (ad_->height() - adSpinner_->height()) / 2);
}

bool InsufficientCreditsDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ad_ && event->type() == QEvent::Resize) {
        placeAdSpinner();
    }
    // The event is only observed, and the base class decides whether it goes on to the button.
    return AppAlertDialog::eventFilter(watched, event);
}

QCoro::Task<void> InsufficientCreditsDialog::watchAd() {
    QPointer<InsufficientCreditsDialog> self(this);
    AdRewardService* ads = services_.ads;
    CreditsService* credits = services_.credits;
    const qint64 cost = cost_;
    // Set before the first await, so the button is already disabled when the ad is requested.
    watching_ = true;
    followAds();
    const std::optional<qint64> gained = co_await ads->showAd();
    // watching_ belongs to the dialog, so it may be reset only once the dialog is known to exist.
    if (!self) {
        co_return;
    }
    watching_ = false;
    followAds();
    // No reward leaves the dialog open, with a message only if the service recorded a failure.
    if (!gained) {
        if (ads->lastFailure()) {
            showAdFailure(this, *ads->lastFailure());
        }
        co_return;
    }
    qint64 balance = 0;
    if (credits) {
        balance = co_await credits->getBalance();
    }
    // The ad's page covers the dialog while it plays: covered is not closed.
    if (!isMounted(self)) {
        co_return;
    }
    showTopSuccessSnackBar(self, AppLocalizations::of(self.data()).earnedCredits(*gained));
    // With a cost of 50, a new balance of 55 closes the dialog; 45 leaves it open for another way
    // to get credits.
    if (credits && balance >= cost) {
        closeRouteWhenOnTop(self, true);
    }
}

void InsufficientCreditsDialog::followRewards() {
    const std::optional<RewardsState>& state = services_.rewards->state();
    earn_->setVisible(state && state->canEarnMore());
}

void InsufficientCreditsDialog::showEvent(QShowEvent* event) {
    AppAlertDialog::showEvent(event);
    // A widget can be shown more than once; started_ limits the service calls to the first time.
    if (started_) {
        return;
    }
    started_ = true;
    QPointer<InsufficientCreditsDialog> self(this);
    // A zero timer runs after the current show event has been handled, and its context object
    // drops the call if the dialog is destroyed first.
    QTimer::singleShot(0, this, [self] {
        if (!isMounted(self)) {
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
    // The function is passed by value, so the copy lives in the coroutine even if the dialog goes
    // while the page is open.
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
    // An empty function skips the page and goes straight to the balance.
    if (page) {
        co_await page(this);
    }
    if (!self || !credits) {
        co_return;
    }
    const qint64 balance = co_await credits->getBalance();
    // Fetching the balance suspends again, so the dialog must be checked a second time.
    if (isMounted(self) && balance >= cost) {
        closeRouteWhenOnTop(self, true);
    }
}

QCoro::Task<bool> showInsufficientCreditsDialog(QWidget* context, qint64 cost) {
    const bool enough = co_await showInsufficientCreditsDialog(context, cost, PaywallServices::fromLocator());
    co_return enough;
}

QCoro::Task<bool> showInsufficientCreditsDialog(QWidget* context, qint64 cost, PaywallServices services) {
    Analytics::paywallShown();
    // The builder lambda may run after the context is gone; the parent is then null, which the
    // constructor accepts.
    QPointer<QWidget> parent(context);
    async::SharedResult<QVariant> shown = showAppDialog(
        context, [cost, services, parent] { return new InsufficientCreditsDialog(cost, services, parent); },
        true, u"insufficient-credits"_s);
    const QVariant answer = co_await shown;
    // An answer without a value counts as false, the same as cancel.
    co_return answer.isValid() && answer.toBool();
}

}  // namespace zt

#include "moc_insufficient_credits_dialog.cpp"

#pragma once
// The one paywall: what the wanted action costs, what the user has, and the ways to get credits
// (buy them; an advertisement where ads are offered; the earn page while the user can still earn).
// Answers true only when a balance fetched after buying, earning or an ad reaches the cost; false
// when the user cancels or dismisses it (a tap outside, Escape).
//
//     if (balance < cost && !co_await showInsufficientCreditsDialog(this, cost)) co_return;
//
// The rewarded-ad button appears only while the ad service is enabled and ads are offered (never on
// the desktop) and follows the ad service's status (`adLookFor`); an ad that gives credits shows what
// it gave and closes the dialog when the balance now covers the cost, one that gives nothing shows
// the ad service's failure. The earn button shows while the rewards state says the user can earn
// more; the dialog asks for that state when it has none yet and follows its changes.

#include <qcoro/qcorotask.h>

#include <QWidget>
#include <functional>

#include "core/widgets/alert_dialog.h"
#include "core/widgets/glyphs.h"

namespace zt {

class AdRewardService;
class AppLocalizations;
class ProgressSpinner;
enum class AdRewardStatus;
class CreditsService;
class RewardsService;

struct PaywallServices {
    CreditsService* credits = nullptr;
    RewardsService* rewards = nullptr;  // none: no earn button, no refresh
    AdRewardService* ads = nullptr;     // none or disabled: no ad button
    // Opens the purchase screen over `context` and settles when it is left.
    std::function<QCoro::Task<void>(QWidget* context)> openPurchase;
    // Opens the earn page over `context` and settles when it is left.
    std::function<QCoro::Task<void>(QWidget* context)> openEarn;

    static PaywallServices fromLocator();
};

QCoro::Task<bool> showInsufficientCreditsDialog(QWidget* context, qint64 cost);
QCoro::Task<bool> showInsufficientCreditsDialog(QWidget* context, qint64 cost, PaywallServices services);

// How the ad button looks for an ad status: a small spinner or a glyph, its text, and whether it
// takes a tap (only while ready, failed or idle, and no ad of this dialog is under way).
struct PaywallAdLook {
    bool spinner = false;
    Glyph glyph = Glyph::play;
    QString text;
    bool enabled = false;
    bool operator==(const PaywallAdLook&) const = default;
};
PaywallAdLook adLookFor(AdRewardStatus status, bool watching, const AppLocalizations& l10n);

class InsufficientCreditsDialog : public AppAlertDialog {
    Q_OBJECT
public:
    static constexpr qint64 kAdCredits = 15;

    InsufficientCreditsDialog(qint64 cost, PaywallServices services, QWidget* parent = nullptr);

    QPushButton* buyButton() const { return buy_; }
    QWidget* earnButton() const { return earn_; }
    QPushButton* adButton() const { return ad_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<void> openPurchaseScreen();
    QCoro::Task<void> openEarnPage();
    QCoro::Task<void> afterPage(std::function<QCoro::Task<void>(QWidget*)> page);
    QCoro::Task<void> watchAd();
    void followRewards();
    void followAds();
    void placeAdSpinner();

    qint64 cost_;
    PaywallServices services_;
    QPushButton* buy_ = nullptr;
    QWidget* earn_ = nullptr;
    QPushButton* ad_ = nullptr;
    ProgressSpinner* adSpinner_ = nullptr;
    bool watching_ = false;
    bool started_ = false;
};

}  // namespace zt

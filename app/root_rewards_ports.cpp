/*
 * Connects the invite and earning entries of RoutingPorts to the rewards and credits services and
 * to the pages they open. fillRewardsPorts installs small lambdas; those needing several steps
 * hand over to the coroutines above it, which translate a claim's outcome, open the sign-up page
 * or show a dialog. The lambdas keep raw service pointers, so the services must outlive the ports.
 * The navigator is held as a look-up function and asked for when a port runs, since there may be
 * none at that moment.
 */
#include "root_rewards_ports.h"

#include <QLabel>

#include "core/navigation/navigator.h"
#include "core/navigation/navigator_utils.h"
#include "core/navigation/overlays.h"
#include "core/services/credits_service.h"
#include "core/widgets/alert_dialog.h"
#include "features/auth/presentation/sign_up_screen.h"
#include "features/rewards/presentation/earn_credits_screen.h"
#include "features/rewards/rewards_service.h"
#include "l10n/localizations.h"
#include "libs/async/detach.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// Translates the service's outcome into routing's types: a RewardsException becomes an
// InviteRefusal carrying the same reason, and an empty result stays empty, which the caller takes
// as nothing to report.
QCoro::Task<std::optional<InviteClaim>> claimKept(RewardsService* rewards) {
    std::optional<QString> refused;
    std::optional<ClaimResult> result;
    try {
        std::optional<ClaimResult> claimed = co_await rewards->claimKeptInvite();
        result = claimed;
    } catch (const RewardsException& e) {
        // Noted here and thrown below, so the InviteRefusal starts outside this handler.
        refused = e.reason();
    }
    if (refused) {
        throw InviteRefusal{*refused};
    }
    if (!result) {
        co_return std::nullopt;
    }
    InviteClaim claim{result->credits, result->inviterName, result->kept};
    co_return claim;
}

QCoro::Task<void> openInviteSignUp(RewardsService* rewards, RewardsPortsContext context, QString code) {
    const InviteOffer offer = co_await rewards->inviteOffer(code);
    // An offer that is no longer open drops the kept code, yet the page still opens and receives
    // that offer.
    if (!offer.open()) {
        co_await rewards->forgetInviteCode();
    }
    // Asked after the awaits, because the user may have signed in or the navigator may have gone
    // while the offer was loading.
    Navigator* navigator = context.navigator ? context.navigator() : nullptr;
    if (!navigator || (context.signedIn && context.signedIn())) {
        co_return;
    }
    const AuthScreenServices services = context.authServices ? context.authServices() : AuthScreenServices{};
    // The guarded pointer reads as null if the navigator is destroyed before the builder runs.
    QPointer<Navigator> host(navigator);
    NavigatorUtils::pushReplacingSame(navigator, u"SignUpScreen"_s, [services, offer, host] {
        return new SignUpScreen(services, offer, host);
    });
}

QCoro::Task<void> inviteOnlyNew(std::function<Navigator*()> navigatorOf, QString title, QString text,
                                QString button) {
    Navigator* navigator = navigatorOf ? navigatorOf() : nullptr;
    if (!navigator) {
        co_return;
    }
    QPointer<Navigator> host(navigator);
    async::SharedResult<QVariant> shown = showAppDialog(
        navigator,
        [host, title, text, button] {
            auto* dialog = new AppAlertDialog(host);
            dialog->setObjectName(u"invite-only-new"_s);
            dialog->setTitle(title);
            auto* words = new QLabel(text);
            words->setWordWrap(true);
            // Plain text keeps characters such as < in the message from being read as markup.
            words->setTextFormat(Qt::PlainText);
            dialog->setContent(words);
            dialog->addAction(button, AppAlertDialog::Action::filled, [dialog] { closeRoute(dialog); });
            return dialog;
        },
        true, u"invite-only-new"_s);
    co_await shown;
}

}  // namespace

void fillRewardsPorts(RoutingPorts& ports, RewardsPortsContext context) {
    RewardsService* rewards = context.rewards;
    if (!rewards) {
        return;
    }
    ports.keepInviteCode = [rewards](QString code) { return rewards->keepInviteCode(std::move(code)); };
    ports.keptInviteCode = [rewards] { return rewards->keptInviteCode(); };
    ports.claimInvite = [rewards] { return claimKept(rewards); };
    LocalizationScope* localization = context.localization;
    // The localizations are fetched per call, not captured, so the scope must be set and alive
    // whenever a refusal is worded.
    ports.refusalText = [localization](const QString& code) {
        return rewardsRefusal(localization->localizations(), code);
    };
    ports.openInviteSignUp = [rewards, context](QString code) {
        return openInviteSignUp(rewards, context, code);
    };
    std::function<Navigator*()> navigatorOf = context.navigator;
    ports.inviteOnlyNewDialog = [navigatorOf](QString title, QString text, QString button) {
        return inviteOnlyNew(navigatorOf, title, text, button);
    };
    ports.openEarnCredits = [navigatorOf] {
        if (Navigator* navigator = navigatorOf ? navigatorOf() : nullptr) {
            async::detach(EarnCreditsScreen::open(navigator), u"EarnCredits"_s);
        }
    };
    CreditsService* credits = context.credits;
    // Both refreshes run detached, so the caller does not wait for them; the balance is skipped
    // without a credits service.
    ports.refreshRewards = [rewards, credits] {
        async::detach(rewards->refresh(), u"Rewards"_s);
        if (credits) {
            async::detach(credits->getBalance(), u"Balance"_s);
        }
    };
}

}  // namespace zt

/*
 * Runs a credit purchase from the shop as a coroutine that may outlive the widget it was started
 * from. Both purchases take the same path: fill in the default dialogs, check the balance, then
 * loop over unlock requests until one succeeds or a refusal ends the operation. The widget is held
 * through a QPointer that has to be tested again after each wait before anything is shown on it.
 * Refusals arrive as exceptions, are copied out of the catch block and are then turned into a
 * snackbar, a dialog or another round of the loop.
 */
#include "features/shop/presentation/shop_purchase.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "core/analytics/analytics.h"
#include "core/navigation/overlays.h"
#include "core/services/credits_service.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/theme_follow.h"
#include "features/shop/presentation/insufficient_credits_dialog.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/locator/locator.h"

namespace zt {

namespace {

bool gone(const QPointer<QWidget>& context) {
    return context.isNull();
}

// True when the purchase may go ahead: the balance covers `credits`, or the paywall topped it up.
QCoro::Task<bool> enough(QPointer<QWidget> context, ShopPurchaseServices services, int credits) {
    // Without a credits service the balance stays 0, so any price above 0 leads to the paywall.
    qint64 balance = 0;
    if (services.credits) {
        // Never fails: on a failed request it answers the last known balance (0 when none).
        QCoro::Task<qint64> asking = services.credits->getBalance();
        balance = co_await std::move(asking);
    }
    // The widget can be destroyed while the balance is fetched, and the paywall below needs a live
    // one as its parent.
    if (gone(context)) {
        co_return false;
    }
    // A balance equal to the price is enough. With 40 credits and a price of 100 the paywall is
    // given the full 100, not the missing 60.
    if (balance < credits) {
        QCoro::Task<bool> paywall = services.paywall(context.data(), credits);
        const bool topped = co_await std::move(paywall);
        // The paywall's answer is taken as it is and the balance is not read again. Callers test
        // the widget again themselves, since it may have gone while the paywall was open.
        co_return topped;
    }
    co_return true;
}

}  // namespace

// A service that isn't registered stays null: without a shop the purchase answers false, without
// credits the balance counts as 0. The two dialogs are left empty here and get their defaults in
// the purchase functions.
ShopPurchaseServices ShopPurchaseServices::fromLocator() {
    locator::Locator& registry = locator::locator();
    ShopPurchaseServices services;
    if (registry.isRegistered<CosmeticsShopService>()) {
        services.shop = &registry.get<CosmeticsShopService>();
    }
    if (registry.isRegistered<CreditsService>()) {
        services.credits = &registry.get<CreditsService>();
    }
    return services;
}

QCoro::Task<bool> askNewShopPrice(QWidget* context, int credits) {
    const async::SharedResult<QVariant> shown = showAppDialog(
        context,
        [context, credits] {
            const AppLocalizations& l10n = AppLocalizations::of(context);
            auto* dialog = new AppAlertDialog;
            dialog->setObjectName(QStringLiteral("shop-price-changed"));
            dialog->setIcon(Glyph::tag, 32);
            followTitle(dialog, &AppLocalizations::shopPriceChangedTitle);
            auto* body = new QLabel();
            // The amount is captured by value because the text function is kept for later use,
            // after this builder has returned.
            followText(body, [a = credits](const AppLocalizations& t) { return t.shopPriceChangedBody(a); });
            body->setWordWrap(true);
            dialog->setContent(body);
            followMadeText(dialog->addAction(l10n.cancel(), AppAlertDialog::Action::text,
                                             [dialog] { closeRoute(dialog, false); }),
                           &AppLocalizations::cancel);
            QPushButton* buy =
                followMadeText(dialog->addAction(l10n.shopBuyFor(credits), AppAlertDialog::Action::filled,
                                                 [dialog] { closeRoute(dialog, true); }),
                               [a = credits](const AppLocalizations& t) { return t.shopBuyFor(a); });
            buy->setObjectName(QStringLiteral("shop-price-changed-buy"));
            setThemedIcon(buy, Glyph::diamond, &ThemeColors::onPrimary, 18);
            return dialog;
        },
        true, QStringLiteral("shop-price-changed"));
    const QVariant answer = co_await shown;
    // The buttons close the route with true or false. A dialog that ends without such an answer
    // gives an invalid variant, which counts as a refusal.
    co_return answer.isValid() && answer.toBool();
}

QCoro::Task<bool> buyShopItem(QWidget* context, ShopItemEntry entry) {
    QCoro::Task<bool> buying = buyShopItem(context, std::move(entry), ShopPurchaseServices::fromLocator());
    const bool bought = co_await std::move(buying);
    co_return bought;
}

// The entry and the services are taken by value so that they live in the coroutine's frame;
// references could dangle after the first wait.
QCoro::Task<bool> buyShopItem(QWidget* context, ShopItemEntry entry, ShopPurchaseServices services) {
    // From here on only the guard is used, not the raw pointer, because the guard turns null when
    // the widget is destroyed.
    QPointer<QWidget> guard(context);
    if (!services.paywall) {
        services.paywall = [](QWidget* at, qint64 cost) { return showInsufficientCreditsDialog(at, cost); };
    }
    if (!services.shop || gone(guard)) {
        co_return false;
    }
    // The price serves the balance check, the paywall and the event. The unlock request carries
    // only the id.
    const int price = entry.price;
    QCoro::Task<bool> checking = enough(guard, services, price);
    const bool mayBuy = co_await std::move(checking);
    if (!mayBuy || gone(guard)) {
        co_return false;
    }
    const QString id = entry.item.id;
    const QString kind = wireName(entry.item.kind);
    const QString name = entry.item.name;
    bool retried = false;
    // Each round sends one unlock request. Only a shortfall followed by a top-up starts another
    // round, and only once, so an item gets at most two calls from here.
    while (true) {
        std::optional<CosmeticUnlockFailure> failure;
        try {
            QCoro::Task<void> unlocking = services.shop->unlock(id);
            co_await std::move(unlocking);
        } catch (const CosmeticUnlockException& e) {
            // Only the reason is kept, because co_await is not allowed inside a catch block and
            // the handling below has to wait for dialogs and refreshes.
            failure = e.failure();
        }
        if (!failure) {
            // The item is already bought at this point, so the answer is true even though there is
            // no widget left to show it on.
            if (gone(guard)) {
                co_return true;
            }
            Analytics::shopItemBought(id, kind, price);
            showTopSnackBar(guard.data(), AppLocalizations::of(guard.data()).cosmeticUnlocked(name));
            co_return true;
        }
        if (gone(guard)) {
            co_return false;
        }
        const AppLocalizations& l10n = AppLocalizations::of(guard.data());
        switch (*failure) {
            case CosmeticUnlockFailure::insufficientCredits: {
                if (retried) {
                    co_return false;
                }
                QCoro::Task<bool> paywall = services.paywall(guard.data(), price);
                const bool topped = co_await std::move(paywall);
                if (!topped || gone(guard)) {
                    co_return false;
                }
                retried = true;
                // Inside the switch this continues the while loop, so the unlock is sent again
                // with the same id.
                continue;
            }
            case CosmeticUnlockFailure::notForSale: {
                showTopErrorSnackBar(guard.data(), l10n.shopItemNotForSale());
                // So that the listing drops the item.
                QCoro::Task<void> refreshing = services.shop->refresh();
                co_await std::move(refreshing);
                co_return false;
            }
            case CosmeticUnlockFailure::offline:
                showTopErrorSnackBar(guard.data(), l10n.networkErrorPleaseCheckYour());
                co_return false;
            case CosmeticUnlockFailure::generic:
                showTopErrorSnackBar(guard.data(), l10n.cosmeticUnlockFailed());
                co_return false;
        }
        // Reached only for a failure value outside the cases above, as each of them returns or
        // continues.
        co_return false;
    }
}

QCoro::Task<bool> buyShopPack(QWidget* context, ShopPackEntry entry) {
    QCoro::Task<bool> buying = buyShopPack(context, std::move(entry), ShopPurchaseServices::fromLocator());
    const bool bought = co_await std::move(buying);
    co_return bought;
}

QCoro::Task<bool> buyShopPack(QWidget* context, ShopPackEntry entry, ShopPurchaseServices services) {
    QPointer<QWidget> guard(context);
    if (!services.paywall) {
        services.paywall = [](QWidget* at, qint64 cost) { return showInsufficientCreditsDialog(at, cost); };
    }
    if (!services.askNewPrice) {
        services.askNewPrice = [](QWidget* at, int credits) { return askNewShopPrice(at, credits); };
    }
    if (!services.shop || gone(guard)) {
        co_return false;
    }
    if (!entry.quote.priced) {
        // No price to send as the expected cost: asking with a made-up one would be a wrong purchase.
        showTopErrorSnackBar(guard.data(), AppLocalizations::of(guard.data()).shopPackFailed());
        co_return false;
    }
    // Not constant, unlike an item's price: a price change replaces it, and later rounds send the
    // new one.
    int price = entry.quote.price;
    QCoro::Task<bool> checking = enough(guard, services, price);
    const bool mayBuy = co_await std::move(checking);
    if (!mayBuy || gone(guard)) {
        co_return false;
    }
    const QString id = entry.pack.id;
    const QString name = entry.pack.name;
    bool retried = false;
    while (true) {
        // The whole exception is kept, not just its reason, because a price change also carries
        // the new credits.
        std::optional<PackUnlockException> failure;
        QStringList granted;
        try {
            // The price goes along as the expected cost, so a pack that costs something else by
            // now is refused as changed and not charged at a price the user hasn't seen.
            QCoro::Task<QStringList> unlocking = services.shop->unlockPack(id, price);
            granted = co_await std::move(unlocking);
        } catch (const PackUnlockException& e) {
            failure = e;
        }
        if (!failure) {
            if (gone(guard)) {
                co_return true;
            }
            const AppLocalizations& l10n = AppLocalizations::of(guard.data());
            // The event is sent only when pieces were granted, with their number and the price of
            // the last request.
            if (!granted.isEmpty()) {
                Analytics::shopPackBought(id, int(granted.size()), price);
                showTopSnackBar(guard.data(), l10n.shopPackBought(name));
            } else {
                // The service had nothing left to grant.
                showTopSnackBar(guard.data(), l10n.shopOwnEveryPiece());
            }
            co_return true;
        }
        if (gone(guard)) {
            co_return false;
        }
        const AppLocalizations& l10n = AppLocalizations::of(guard.data());
        switch (failure->failure()) {
            case PackUnlockFailure::priceChanged: {
                if (!failure->credits()) {
                    showTopErrorSnackBar(guard.data(), l10n.shopPackFailed());
                    co_return false;
                }
                // Set before asking, so the dialog, the balance check, the next request and the
                // event all use one number. If 125 was sent and the service wants 140, the user is
                // offered 140 and a balance of 130 then opens the paywall for 140.
                price = *failure->credits();
                QCoro::Task<bool> asking = services.askNewPrice(guard.data(), price);
                const bool accepted = co_await std::move(asking);
                if (!accepted || gone(guard)) {
                    // So that the tile and the page show the price the service asks now.
                    QCoro::Task<void> refreshing = services.shop->refresh();
                    co_await std::move(refreshing);
                    co_return false;
                }
                // The first check covered only the old price. This one leaves the retry flag
                // alone, so a later shortfall reported by the service can still open the paywall
                // once.
                QCoro::Task<bool> again = enough(guard, services, price);
                const bool stillMay = co_await std::move(again);
                if (!stillMay || gone(guard)) {
                    co_return false;
                }
                continue;
            }
            case PackUnlockFailure::insufficientCredits: {
                // The flag lasts for the whole operation, price changes included, so the service's
                // shortfalls open the paywall from here at most once.
                if (retried) {
                    co_return false;
                }
                QCoro::Task<bool> paywall = services.paywall(guard.data(), price);
                const bool topped = co_await std::move(paywall);
                if (!topped || gone(guard)) {
                    co_return false;
                }
                retried = true;
                continue;
            }
            case PackUnlockFailure::notForSale:
                // The service has already started a refresh.
                showTopErrorSnackBar(guard.data(), l10n.shopPackNotForSale());
                co_return false;
            case PackUnlockFailure::offline:
                showTopErrorSnackBar(guard.data(), l10n.networkErrorPleaseCheckYour());
                co_return false;
            case PackUnlockFailure::generic:
                showTopErrorSnackBar(guard.data(), l10n.shopPackFailed());
                co_return false;
        }
        co_return false;
    }
}

}  // namespace zt

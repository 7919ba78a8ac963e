/*
 * Asks for consent to buy cosmetics and then buys them, as two separate coroutines that share no
 * state beyond the shop service. `confirmUnlockToSave` only shows prices and returns the answer;
 * `unlockCosmetics` does the buying without asking for that consent itself, so the caller must run
 * it second. Ownership and prices are read from the service each time they are needed, so a total
 * worked out after a partial run covers just what is left. Each wait may outlive the calling
 * widget, which is why the buying run checks the widget again before using it.
 */
#include "features/cosmetics/presentation/unlock_to_save.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/cosmetics/cosmetics_shop_service.h"
#include "core/navigation/overlays.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/theme_follow.h"
#include "features/cosmetics/presentation/credit_price.h"
#include "features/shop/presentation/insufficient_credits_dialog.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/locator/locator.h"

namespace zt {

namespace {

// Asks `isRegistered` before `get`, so a missing service becomes null, which both coroutines
// answer with false.
CosmeticsShopService* shopOrNull() {
    locator::Locator& registry = locator::locator();
    return registry.isRegistered<CosmeticsShopService>() ? &registry.get<CosmeticsShopService>() : nullptr;
}

// Covered by a page (the purchase screen the paywall opened, a notification) is still shown.
bool stillShown(const QPointer<QWidget>& widget) {
    return isMounted(widget);
}

// The box keeps its 44 × 44 size even when `preview` is empty or returns null, so the names in all
// rows start at the same x position.
QWidget* itemRow(const CosmeticItem& item, const CosmeticsShopService& shop, const CosmeticPreview& preview) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("unlock-item-") + item.id);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(14);
    auto* box = new QWidget;
    box->setFixedSize(44, 44);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    if (QWidget* shown = preview ? preview(item) : nullptr) {
        boxLayout->addWidget(shown, 0, Qt::AlignCenter);
    }
    layout->addWidget(box);
    auto* name = new QLabel(item.name);
    QFont titleFont = name->font();
    titleFont.setWeight(QFont::DemiBold);
    name->setFont(titleFont);
    layout->addWidget(name, 1);
    layout->addWidget(new CreditPrice(shop.priceOf(item.id)));
    return row;
}

}  // namespace

// With prices 50, 80 and 30 and the 80 one owned, the result is 50 + 30 = 80; an empty or fully
// owned list gives 0.
int priceOfUnowned(const CosmeticsShopService& shop, const QList<CosmeticItem>& items) {
    int total = 0;
    for (const CosmeticItem& item : items) {
        if (!shop.isOwned(item.id)) {
            total += shop.priceOf(item.id);
        }
    }
    return total;
}

QCoro::Task<bool> confirmUnlockToSave(QWidget* context, QList<CosmeticItem> items, CosmeticPreview preview,
                                      std::optional<QString> body) {
    CosmeticsShopService* shop = shopOrNull();
    if (shop == nullptr || context == nullptr) {
        co_return false;
    }
    // Fixed before the dialog opens: the button shows this number for as long as the dialog lives.
    const int total = priceOfUnowned(*shop, items);
    const async::SharedResult<QVariant> shown = showAppDialog(
        context,
        [context, items, preview, body, shop, total] {
            const AppLocalizations& l10n = AppLocalizations::of(context);
            auto* dialog = new AppAlertDialog;
            dialog->setObjectName(QStringLiteral("unlock-to-save"));
            dialog->setIcon(Glyph::autoAwesomeOutline, 32);
            followTitle(dialog, &AppLocalizations::unlockToSaveTitle);
            auto* content = new QWidget;
            auto* column = new QVBoxLayout(content);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(0);
            auto* text = new QLabel(body.value_or(l10n.unlockToSaveBody()));
            text->setObjectName(QStringLiteral("unlock-to-save-body"));
            text->setWordWrap(true);
            text->setAlignment(Qt::AlignHCenter);
            column->addWidget(text);
            column->addSpacing(16);
            for (const CosmeticItem& item : items) {
                column->addWidget(itemRow(item, *shop, preview));
            }
            dialog->setContent(content);
            followMadeText(dialog->addAction(l10n.cancel(), AppAlertDialog::Action::text,
                                             [dialog] { closeRoute(dialog, false); }),
                           &AppLocalizations::cancel);
            // The text maker carries its own copy of the total, since this label needs an argument
            // that a plain member pointer, as used for Cancel, could not supply.
            QPushButton* unlock =
                followMadeText(dialog->addAction(l10n.unlockAndSave(total), AppAlertDialog::Action::filled,
                                                 [dialog] { closeRoute(dialog, true); }),
                               [a = total](const AppLocalizations& t) { return t.unlockAndSave(a); });
            unlock->setObjectName(QStringLiteral("unlock-and-save"));
            setThemedIcon(unlock, Glyph::diamondOutline, &ThemeColors::onPrimary, 18);
            return dialog;
        },
        true, QStringLiteral("unlock-to-save"));
    const QVariant answer = co_await shown;
    // An answer without a value counts as a no, so only the unlock button's explicit true lets the
    // purchase start.
    co_return answer.isValid() && answer.toBool();
}

// `items` is taken by value so that the list lives in the coroutine frame across every wait.
QCoro::Task<bool> unlockCosmetics(QWidget* context, QList<CosmeticItem> items) {
    CosmeticsShopService* shop = shopOrNull();
    QPointer<QWidget> guard(context);
    if (shop == nullptr || !guard) {
        co_return false;
    }
    for (const CosmeticItem& item : items) {
        // Ownership, not the return of `unlock`, ends this loop: after a call without a failure
        // the condition is tested again before the next item's turn.
        while (!shop->isOwned(item.id)) {
            // Carried out of the handler because C++ forbids `co_await` inside a catch block, and
            // the credits dialog below has to be awaited.
            std::optional<CosmeticUnlockFailure> failure;
            try {
                QCoro::Task<void> unlocking = shop->unlock(item.id);
                co_await std::move(unlocking);
            } catch (const CosmeticUnlockException& e) {
                failure = e.failure();
            }
            if (!failure) {
                continue;
            }
            if (!stillShown(guard)) {
                co_return false;
            }
            const AppLocalizations& l10n = AppLocalizations::of(guard.data());
            switch (*failure) {
                case CosmeticUnlockFailure::insufficientCredits: {
                    // Summed afresh on each shortage. For items at 100, 200 and 300 with the first
                    // already bought, the dialog is given 500, not 600 or 200.
                    QCoro::Task<bool> asking =
                        showInsufficientCreditsDialog(guard.data(), priceOfUnowned(*shop, items));
                    const bool enough = co_await std::move(asking);
                    if (!enough || !stillShown(guard)) {
                        co_return false;
                    }
                    // Leaves the switch only; the surrounding while then retries this item.
                    break;  // the same item again
                }
                case CosmeticUnlockFailure::offline:
                    showTopErrorSnackBar(guard.data(), l10n.networkErrorPleaseCheckYour());
                    co_return false;
                case CosmeticUnlockFailure::notForSale:
                case CosmeticUnlockFailure::generic:
                    showTopErrorSnackBar(guard.data(), l10n.cosmeticUnlockFailed());
                    co_return false;
            }
        }
    }
    // Also reached when nothing had to be bought. If the widget went away during the last
    // purchase, the result is false although the items are owned.
    if (!stillShown(guard)) {
        co_return false;
    }
    // The message names a single item, so longer lists finish without one, as does an empty list,
    // which returns true.
    if (items.size() == 1) {
        showTopSnackBar(guard.data(),
                        AppLocalizations::of(guard.data()).cosmeticUnlocked(items.first().name));
    }
    co_return true;
}

}  // namespace zt

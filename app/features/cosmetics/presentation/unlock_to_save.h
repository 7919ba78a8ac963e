#pragma once
// Saving a style that uses cosmetics the user does not own yet buys them first.
//
//     if (!co_await confirmUnlockToSave(this, items, preview)) co_return;   // asks once
//     const bool owned = co_await unlockCosmetics(this, items);             // buys one by one
//     if (owned) save();
//
// `unlockCosmetics` unlocks the items in order, skipping owned ones; short of credits it opens the
// insufficient-credits dialog for everything still missing and tries the same item again once the
// user has enough. Any other failure ends the run with one message and false; items unlocked before
// stay unlocked. Both take the calling widget for dialogs and messages and look the shop service up
// in the service locator; a widget that went away answers false.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "core/cosmetics/cosmetics_catalog.h"

class QWidget;

namespace zt {

class CosmeticsShopService;

// The sum of `priceOf` over the items that are not owned.
int priceOfUnowned(const CosmeticsShopService& shop, const QList<CosmeticItem>& items);

// A small view of an item for its 44 × 44 box.
using CosmeticPreview = std::function<QWidget*(const CosmeticItem&)>;

// The dialog "unlock-to-save": true when the user chose "Unlock and save"; `body` replaces the
// standard text.
QCoro::Task<bool> confirmUnlockToSave(QWidget* context, QList<CosmeticItem> items, CosmeticPreview preview,
                                      std::optional<QString> body = std::nullopt);

// True when every item is owned and the widget is still shown.
QCoro::Task<bool> unlockCosmetics(QWidget* context, QList<CosmeticItem> items);

}  // namespace zt

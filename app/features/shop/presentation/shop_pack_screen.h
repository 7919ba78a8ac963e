#pragma once
// The page of one pack: its pieces worn together on the user's look (the first piece of each kind),
// the pieces with their prices or owned marks, the sum of what the missing pieces cost one by one
// against the pack price, and the buy button. Follows every new listing while open: a completed pack
// shows "You own every piece", a pack that leaves the shop the "isn't on sale" text.
//
//     openShopPack(this, u"pack.frost"_s);
//
// Laid out as the item page (the split at 840 px). One purchase runs at a time.

#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "features/shop/domain/shop_listing.h"
#include "features/shop/presentation/my_look_preview.h"

namespace zt {

class Navigator;
class ShopListingBuilder;
class ShopPageFrame;

class ShopPackScreen : public QWidget {
    Q_OBJECT
public:
    explicit ShopPackScreen(QString id, QWidget* parent = nullptr);

    const QString& id() const { return id_; }
    bool busy() const { return busy_; }
    bool viewed() const { return viewed_; }
    void buy();
    // Replaces the purchase (tests); default buyShopPack.
    std::function<QCoro::Task<bool>(QWidget*, ShopPackEntry)> purchase;

    // What the previews wear: the first piece of each kind, in pack order.
    static LookWear wearOf(const ShopPackEntry& entry);

private:
    void present(const ShopListing& listing);
    QWidget* details(const ShopPackEntry& entry);
    QCoro::Task<void> runPurchase(ShopPackEntry entry);

    QString id_;
    ShopPageFrame* frame_;
    ShopListingBuilder* builder_ = nullptr;
    std::optional<ShopPackEntry> entry_;
    bool busy_ = false;
    bool viewed_ = false;
};

// Pushes the pack page; settles when it is left.
QCoro::Task<void> openShopPack(QWidget* context, QString id);
// The event link's page: "pack.christmas" as the only page above the root.
void openShopPackFrom(Navigator& navigator);

}  // namespace zt

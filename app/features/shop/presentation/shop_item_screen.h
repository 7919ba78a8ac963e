#pragma once
// The page of one cosmetic in the shop: the item worn by the user on a stage, its name, kind and
// season, whether it is new, and the action that fits (buy it, or wear it in Customize once owned),
// then the packs that hold it. The page follows every new listing while open: an item that leaves
// the shop shows the "isn't on sale" text, and comes back without a second view report. Also the
// small parts the pack page shares: ShopStage, ShopMeta, ShopNote and ShopGone.
//
//     openShopItem(this, u"border.frost"_s);
//
// From 840 px the stage stands in a 440-wide column on the left of the details; narrower, one list
// holds the stage and then the details. One purchase runs at a time.

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "features/shop/domain/shop_listing.h"

class QScrollArea;

namespace zt {

class ShopListingBuilder;
class ShopPageFrame;
class ShopTag;

// Where the pages go from the shop: the root or another area fills what it owns.
struct ShopLinks {
    // Pushes the customize screen opened on a kind; empty: the wear button does nothing.
    static std::function<void(QWidget* context, CosmeticKind kind)>& openCustomize();
    // Opens the dice theme studio; empty: the dice link does nothing.
    static std::function<void(QWidget* context)>& openDiceStudio();
};

// The panel under a preview.
class ShopStage : public QWidget {
    Q_OBJECT
public:
    explicit ShopStage(QWidget* child, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One wrapping line: the tag first when given, then the texts in the muted ink colour.
class ShopMeta : public QWidget {
    Q_OBJECT
public:
    ShopMeta(const QStringList& texts, ShopTag* tag, QWidget* parent = nullptr);
};

QWidget* shopNote(const QString& text, QWidget* parent = nullptr);
// The text centred on the page with a margin of 24.
QWidget* shopGone(const QString& text, QWidget* parent = nullptr);

// The page's two columns from 840 px, one list below.
class ShopSplit : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSplitWidth = 840;
    static constexpr int kStageColumn = 440;

    ShopSplit(QWidget* stage, QWidget* details, const QString& detailsKey, QWidget* parent = nullptr);
    bool split() const { return split_; }
    QScrollArea* detailsArea() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(bool split);

    QWidget* stage_;
    QWidget* details_;
    QString key_;
    bool split_ = false;
    bool arranged_ = false;
    QWidget* shown_ = nullptr;
};

class ShopItemScreen : public QWidget {
    Q_OBJECT
public:
    explicit ShopItemScreen(QString id, QWidget* parent = nullptr);

    const QString& id() const { return id_; }
    bool busy() const { return busy_; }
    bool viewed() const { return viewed_; }
    // Presses the buy button's action (what a click does).
    void buy();
    // Replaces the purchase (tests); default buyShopItem.
    std::function<QCoro::Task<bool>(QWidget*, ShopItemEntry)> purchase;

private:
    void present(const ShopListing& listing);
    QWidget* details(const ShopListing& listing, const ShopItemEntry& entry);
    QCoro::Task<void> runPurchase(ShopItemEntry entry);

    QString id_;
    ShopPageFrame* frame_;
    ShopListingBuilder* builder_ = nullptr;
    std::optional<ShopItemEntry> entry_;
    bool busy_ = false;
    bool viewed_ = false;
};

// Pushes the item page; settles when it is left.
QCoro::Task<void> openShopItem(QWidget* context, QString id);

// "Part of the … pack" with the pack's saving; opens the pack. Key "shop-item-pack-" + id.
QString shopPackOfferLine(const QWidget* context, const ShopPackEntry& entry);

}  // namespace zt

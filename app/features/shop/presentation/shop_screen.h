#pragma once
// The landing page of the cosmetics shop: the seasonal pack's banner, the year-round packs, the
// newest items and one row per kind (its ten most owned live offers), each row leading to the
// browse screen, then the links to the app themes and the dice sets. Rebuilt from every new
// listing; rows keep their scroll positions by name for the life of the page.
//
//     async::detach(ShopScreen::open(this, u"profile"_s), u"Shop"_s);
//
// Opening logs "shop_opened" with `via` and starts a refresh of the shop answer and of the balance
// without waiting for either.

#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>
#include <functional>

#include "features/shop/domain/shop_listing.h"

class QScrollArea;
class QVBoxLayout;

namespace zt {

class ShopListingBuilder;
class ShopPageFrame;

// A row's title (a heading) and its "See all" button.
class ShopRowHeading : public QWidget {
    Q_OBJECT
public:
    ShopRowHeading(const QString& title, std::function<void()> onSeeAll, QWidget* parent = nullptr);
};

// A horizontal strip of 148-wide tiles, 10 apart, 16 at both ends, one tile height tall; its scroll
// position is kept under "shop-row-" + name.
class ShopTileRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTileWidth = 148;
    static constexpr int kSpacing = 10;
    static constexpr int kEnds = 16;

    ShopTileRow(const QList<QWidget*>& tiles, const QString& name, QWidget* parent = nullptr);
    QScrollArea* area() const { return area_; }

private:
    QScrollArea* area_;
};

class ShopScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowLimit = 10;

    explicit ShopScreen(QString via, QWidget* parent = nullptr);

    static QCoro::Task<void> open(QWidget* context, QString via);
    // Opens the app theme shop over `context` (the root fills it; default: the theme shop screen).
    static std::function<void(QWidget* context)>& openThemes();

private:
    void present(const ShopListing& listing);

    QString via_;
    ShopPageFrame* frame_;
    ShopListingBuilder* builder_ = nullptr;
};

}  // namespace zt

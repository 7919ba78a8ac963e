#pragma once
// Everything on one shelf of the shop, with a text search, a sort order and the motion and
// ownership filters (the filtering and sorting are ShopListing::browse). One painted list holds the
// whole body: the chips, search and menus as its first row, then the tiles as grid rows (as many
// columns as fit tiles of at most 190 px, 10 apart, 16 at the sides), or the "Nothing matches" note.
//
//     async::detach(openShopBrowse(this, ShopShelf::of(CosmeticKind::border)), u"ShopBrowse"_s);
//
// The choices live as long as the screen; every change of them, every edit of the search text and
// every new listing rebuilds the results. Opening asks for a refresh of the shop answer.

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "features/shop/domain/shop_listing.h"

class QMenu;
class QPushButton;

namespace zt {

class PaintedList;
class PaintedListModel;
class SearchField;
class ShopListingBuilder;
class ShopPageFrame;

class ShopBrowseScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMaxTileWidth = 190;
    static constexpr double kSpacing = 10;
    static constexpr double kSides = 16;
    enum RowKind { headerKind = 1, gridKind = 2, noteKind = 3 };

    ShopBrowseScreen(ShopShelf shelf, ShopSort sort, QWidget* parent = nullptr);
    ~ShopBrowseScreen() override;

    const ShopShelf& shelf() const { return shelf_; }
    ShopSort sort() const { return sort_; }
    ShopMotion motion() const { return motion_; }
    ShopOwnership ownership() const { return ownership_; }
    QString query() const;
    // The results as last shown.
    const QList<ShopEntry>& results() const { return results_; }
    PaintedList* list() const { return list_; }
    PaintedListModel* model() const { return model_; }

    void setShelf(const ShopShelf& shelf);
    void setSort(ShopSort sort);
    void setMotion(ShopMotion motion);
    void setOwnership(ShopOwnership ownership);
    void setQuery(const QString& text);

    // As many columns as fit tiles of at most 190 px in `width` (the sides taken off).
    static int columnsFor(double width);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildHeader();
    void refreshHeader();
    void present();
    void fill();

    ShopShelf shelf_;
    ShopSort sort_;
    ShopMotion motion_ = ShopMotion::any;
    ShopOwnership ownership_ = ShopOwnership::any;
    ShopPageFrame* frame_;
    QPointer<QWidget> header_;
    SearchField* search_ = nullptr;
    QList<QPushButton*> chips_;
    QPushButton* sortButton_ = nullptr;
    QPushButton* motionButton_ = nullptr;
    QPushButton* ownershipButton_ = nullptr;
    PaintedList* list_ = nullptr;
    PaintedListModel* model_ = nullptr;
    ShopListingBuilder* builder_ = nullptr;
    QList<ShopEntry> results_;
    int columns_ = 0;
    int fills_ = 0;
};

QCoro::Task<void> openShopBrowse(QWidget* context, ShopShelf shelf = ShopShelf::all(),
                                 ShopSort sort = ShopSort::featured);

// The label a menu shows for each value.
QString shopSortLabel(const QWidget* context, ShopSort sort);
QString shopMotionLabel(const QWidget* context, ShopMotion motion);
QString shopOwnershipLabel(const QWidget* context, ShopOwnership ownership);

}  // namespace zt

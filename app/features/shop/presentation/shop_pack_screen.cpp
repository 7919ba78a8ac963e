/*
 * Shows one pack as a page whose body is thrown away and built again from each listing given to
 * present(). That method looks the pack up, keeps it in entry_ and puts the preview column and
 * details() into the frame. The buy button leads through buy() to runPurchase(), which flips busy_
 * and calls present() with the builder's current listing, so the button is made anew in the right
 * state. Widgets in the body last until the next present(), while entry_, busy_ and viewed_ stay
 * with the screen.
 */
#include "features/shop/presentation/shop_pack_screen.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/analytics/analytics.h"
#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/theme_follow.h"
#include "features/shop/presentation/shop_item_screen.h"
#include "features/shop/presentation/shop_listing_builder.h"
#include "features/shop/presentation/shop_page_frame.h"
#include "features/shop/presentation/shop_parts.h"
#include "features/shop/presentation/shop_purchase.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// The scale multiplies the size the label starts with: 1.7 on a 10 pt font gives 17 pt. Wrapping
// is switched on here, so text that must keep to one line, such as the amounts in sumBox(),
// switches it off afterwards.
QLabel* textLabel(const QString& text, QWidget* parent, bool bold = false, double scale = 1.0,
                  bool muted = false) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    QFont f = label->font();
    f.setBold(bold);
    f.setPointSizeF(f.pointSizeF() * scale);
    label->setFont(f);
    followRole(label, QPalette::WindowText, muted ? zt(parent).colors.inkMuted : zt(parent).colors.ink);
    return label;
}

// A bordered rounded box (the sum and the piece rows).
class Bordered : public QWidget {
public:
    Bordered(double radius, QWidget* parent) : QWidget(parent), radius_(radius) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Read at each paint instead of being stored, so a repaint after a theme change picks up
        // the new colours and radius.
        const ZtTokens tokens = zt(this);
        painter.setPen(QPen(tokens.colors.line, 1));
        painter.setBrush(tokens.colors.surface);
        const qreal r = tokens.borderRadius(radius_);
        // A 1 px pen is centred on its path, so the half pixel inset keeps the whole stroke inside
        // the widget: a 100 by 40 box is outlined from (0.5, 0.5) to (99.5, 39.5).
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    }

private:
    double radius_;
};

// One piece: thumbnail, name, kind (and "Still"), the owned tag or the price; opens the item.
class Piece : public Bordered {
public:
    // Keeps just the id for the click. Price and owned state are read once here, so a change in
    // them shows through a new Piece from the next details().
    Piece(const ShopItemEntry& piece, QWidget* parent) : Bordered(12, parent), id_(piece.item.id) {
        setObjectName(u"shop-piece-"_s + piece.item.id);
        setCursor(Qt::PointingHandCursor);
        const AppLocalizations& l10n = AppLocalizations::of(parent);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 8, 12, 8);
        row->setSpacing(12);
        auto* thumbBox = new QWidget(this);
        thumbBox->setFixedSize(76, 56);
        auto* thumb = new CosmeticThumb(piece.item, 76, thumbBox);
        const QSize natural = thumb->sizeHint();
        // Fits the thumbnail into 76 by 56 without ever enlarging it. A natural size of 76 by 112
        // gives min(1, 1, 0.5) = 0.5, so it is shown as 38 by 56 and placed at x = 19, y = 0. The
        // lower bound of 1 keeps an empty size hint from dividing by zero.
        const double scale =
            std::min({1.0, 76.0 / std::max(1, natural.width()), 56.0 / std::max(1, natural.height())});
        const QSize shown(int(natural.width() * scale), int(natural.height() * scale));
        thumb->setGeometry(QRect(QPoint((76 - shown.width()) / 2, (56 - shown.height()) / 2), shown));
        row->addWidget(thumbBox);
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        column->addWidget(textLabel(piece.item.name, this, true));
        QString kind = shopKindName(l10n, piece.item.kind);
        if (piece.still()) {
            kind += u" · "_s + l10n.shopStill();
        }
        column->addWidget(textLabel(kind, this, false, 0.9, true));
        row->addLayout(column, 1);
        if (piece.owned) {
            row->addWidget(followMadeText(new ShopTag(l10n.shopOwned(), ShopTone::owned, this),
                                          &AppLocalizations::shopOwned));
        } else {
            row->addWidget(new ShopPrice(piece.price, std::nullopt, this));
        }
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Acts on the release and only while the pointer is still inside the row, so dragging off
        // before letting go opens nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            async::detach(openShopItem(this, id_), u"ShopItem"_s);
        }
    }

private:
    QString id_;
};

// Used while pieces are still missing. The discount amount is the difference of the two quoted
// numbers, not worked out from the percentage, so the column adds up: 400 one by one and a pack
// price of 300 give 400, -100 and 300.
QWidget* sumBox(const ShopPackEntry& entry, QWidget* parent) {
    const AppLocalizations& l10n = AppLocalizations::of(parent);
    auto* box = new Bordered(12, parent);
    box->setObjectName(u"shop-pack-sum"_s);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(14, 12, 14, 12);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    const int missing = int(entry.quote.missing.size());
    // With no piece owned yet the label speaks of the whole pack; otherwise it names how many are
    // left, for example 2 when 3 of 5 are owned.
    const QString first =
        missing == entry.pieces.size() ? l10n.shopOneByOne() : l10n.shopRestOneByOne(missing);
    const auto line = [&](int at, const QString& label, const QString& value, bool total) {
        QLabel* left = textLabel(label, box, total, total ? 1.15 : 1.0, !total);
        left->setObjectName(u"shop-pack-sum-label-"_s + QString::number(at));
        QLabel* right = textLabel(value, box, total, total ? 1.15 : 1.0, false);
        right->setObjectName(u"shop-pack-sum-value-"_s + QString::number(at));
        right->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        right->setWordWrap(false);
        grid->addWidget(left, at, 0);
        grid->addWidget(right, at, 1);
    };
    line(0, first, QString::number(entry.quote.singleTotal), false);
    line(1, l10n.shopPackDiscount(entry.pack.discountPercent),
         u"-"_s + QString::number(entry.quote.singleTotal - entry.quote.price), false);
    auto* divider = new QFrame(box);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    followRole(divider, QPalette::WindowText, zt(parent).colors.line);
    grid->addWidget(divider, 2, 0, 1, 2);
    // Row 2 is taken by the divider, so the total sits in row 3 and its labels' object names end
    // in 3.
    line(3, l10n.shopYouPay(), QString::number(entry.quote.price), true);
    return box;
}

}  // namespace

// Pack order decides: a border, a bubble and then a second border give a look with the first
// border and the bubble.
LookWear ShopPackScreen::wearOf(const ShopPackEntry& entry) {
    LookWear wear;
    for (const ShopItemEntry& piece : entry.pieces) {
        wear.emplace(piece.item.kind, piece.item.id);  // a later piece of the same kind is not worn
    }
    return wear;
}

ShopPackScreen::ShopPackScreen(QString id, QWidget* parent) : QWidget(parent), id_(std::move(id)) {
    setObjectName(u"shop-pack-screen"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    frame_ = new ShopPageFrame(parent);
    layout->addWidget(frame_);
    purchase = [](QWidget* context, ShopPackEntry entry) { return buyShopPack(context, std::move(entry)); };
    // Must come last: the builder calls present() from its constructor, and that needs frame_.
    // During this first call builder_ is still null, so present() may use only its argument.
    builder_ = new ShopListingBuilder(this, [this](const ShopListing& listing) { present(listing); });
}

void ShopPackScreen::present(const ShopListing& listing) {
    // Replaced on each listing. While the pack is not for sale this is empty, which also makes
    // buy() do nothing.
    entry_ = listing.pack(id_);
    if (!entry_) {
        frame_->setBody(shopGone(AppLocalizations::of(this).shopPackNotForSale(), frame_));
        return;
    }
    // Set only once the pack has been found. A pack missing at first is reported when it appears,
    // and one that leaves and returns is not reported again.
    if (!viewed_) {
        viewed_ = true;
        Analytics::shopPackViewed(entry_->pack.id);
    }
    const LookWear wear = wearOf(*entry_);
    auto* left = new QWidget(this);
    auto* column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (entry_->pack.until) {
        column->addWidget(new SeasonBanner(*entry_, {}, left));
        column->addSpacing(12);
    }
    auto* previews = new QWidget(left);
    auto* stack = new QVBoxLayout(previews);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(16);
    // The card preview is shown for any pack; the bubble and backdrop previews below are added
    // only when the pack has a piece of that kind. All of them wear the same full look.
    auto* card = new MyLookPreview(wear, LookFocus::card, 420, previews);
    card->setObjectName(u"shop-pack-preview"_s);
    stack->addWidget(card);
    if (wear.count(CosmeticKind::bubble)) {
        stack->addWidget(new MyLookPreview(wear, LookFocus::bubble, 420, previews));
    }
    if (wear.count(CosmeticKind::nameplate)) {
        stack->addWidget(new MyLookPreview(wear, LookFocus::backdrop, 420, previews));
    }
    column->addWidget(new ShopStage(previews, left));
    // This deletes the previous body with its labels and buttons, so keep no plain pointers to
    // them across a present().
    frame_->setBody(new ShopSplit(left, details(*entry_), u"shop-pack"_s, frame_));
}

// Reads busy_ while building the buy button, so a change of busy_ becomes visible only through
// another present().
QWidget* ShopPackScreen::details(const ShopPackEntry& entry) {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QLabel* name =
        followMadeText(textLabel(l10n.shopPackName(entry.pack.name), box, true, 1.7),
                       [a = entry.pack.name](const AppLocalizations& t) { return t.shopPackName(a); });
    name->setObjectName(u"shop-pack-name"_s);
    column->addWidget(name);
    column->addSpacing(6);
    column->addWidget(new ShopMeta(
        {l10n.shopPieceCount(int(entry.pieces.size())), l10n.shopPercentOff(entry.pack.discountPercent)},
        nullptr, box));
    column->addSpacing(16);
    QLabel* inPack =
        followMadeText(textLabel(l10n.shopInThisPack(), box, true, 1.15), &AppLocalizations::shopInThisPack);
    inPack->setAccessibleDescription(u"heading"_s);
    column->addWidget(inPack);
    column->addSpacing(8);
    for (const ShopItemEntry& piece : entry.pieces) {
        // Starts as a child of the screen, but adding it to the column moves it under box, so it
        // is deleted together with the body. The same holds for the sum box below.
        column->addWidget(new Piece(piece, this));
        column->addSpacing(8);
    }
    column->addSpacing(4);
    if (entry.quote.complete()) {
        QPushButton* owned = shopOwnedButton(l10n.shopOwnEveryPiece(), box);
        owned->setObjectName(u"shop-pack-owned"_s);
        column->addWidget(owned);
    } else {
        column->addWidget(sumBox(entry, this));
        column->addSpacing(16);
        QPushButton* buyButton = shopBuyButton(l10n.shopBuyPack(entry.quote.price), busy_, box);
        buyButton->setObjectName(u"shop-buy-pack"_s);
        connect(buyButton, &QPushButton::clicked, this, &ShopPackScreen::buy);
        column->addWidget(buyButton);
    }
    if (entry.pack.until) {
        column->addSpacing(16);
        QString note = l10n.shopSeasonalPackNote(shopDate(this, *entry.pack.until));
        // Becomes true as soon as one piece has no offer of its own or an offer without an end
        // date; the note then gets its second sentence. If each piece has an end date, the first
        // sentence stands alone.
        bool others = false;
        for (const ShopItemEntry& piece : entry.pieces) {
            others = others || !piece.offer || !piece.offer->until;
        }
        if (others) {
            note += u" "_s + l10n.shopSeasonalPackOthers();
        }
        column->addWidget(shopNote(note, box));
    }
    return box;
}

void ShopPackScreen::buy() {
    // busy_ turns a second press away while a purchase runs.
    if (busy_ || !entry_) {
        return;
    }
    async::detach(runPurchase(*entry_), u"ShopPack"_s);
}

// Hands over a copy of the entry, so a listing that arrives during the purchase can replace entry_
// without changing what is being bought. Both functions are taken by value by the coroutine, so
// they outlive this call.
QCoro::Task<void> ShopPackScreen::runPurchase(ShopPackEntry entry) {
    const auto setBusy = [this](bool busy) {
        busy_ = busy;
        present(builder_->listing());
    };
    return runShopPurchase(this, setBusy, [this, entry] { return purchase(this, entry); });
}

QCoro::Task<void> openShopPack(QWidget* context, QString id) {
    return pushShopPage(context, u"shop_pack"_s,
                        [id](QWidget* parent) { return new ShopPackScreen(id, parent); });
}

void openShopPackFrom(Navigator& navigator) {
    // The route's build function holds a guarded pointer because it may run after this call has
    // returned.
    QPointer<Navigator> holder(&navigator);
    navigator.push(std::make_unique<PageRoute>(RouteSettings{u"shop_pack"_s, {}}, [holder] {
        return new ShopPackScreen(u"pack.christmas"_s, holder.data());
    }));
    // Only the new page stays above the root.
    const QList<Route*> routes = navigator.routes();
    // Works on a copy of the route list, so removing routes does not shift the indexes. With root,
    // shop, item and the new pack page, i takes 1 and 2 and the pack page at 3 stays. The push has
    // to come first, since the last entry is the one that is kept.
    for (qsizetype i = 1; i + 1 < routes.size(); ++i) {
        navigator.removeRoute(routes.at(i));
    }
}

}  // namespace zt

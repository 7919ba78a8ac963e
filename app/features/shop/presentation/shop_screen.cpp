/*
 * Builds the shop's landing page and the small widgets it is made of. The constructor puts up an
 * empty frame, starts its requests, and then creates a listing builder whose callback passes a
 * listing to present(). present() makes a whole new body for that listing and hands it to the
 * frame, so pointers to tiles or headings must not be kept from one listing to the next. Taps
 * travel the other way: a tile, heading or link runs a closure that checks the screen still exists
 * and then opens another page without waiting for it.
 */
#include "features/shop/presentation/shop_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/analytics/analytics.h"
#include "core/layout/text_scale.h"
#include "core/services/credits_service.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/theme_follow.h"
#include "features/shop/presentation/shop_browse_screen.h"
#include "features/shop/presentation/shop_item_screen.h"
#include "features/shop/presentation/shop_listing_builder.h"
#include "features/shop/presentation/shop_pack_screen.h"
#include "features/shop/presentation/shop_page_frame.h"
#include "features/shop/presentation/shop_parts.h"
#include "features/themes/presentation/theme_shop_screen.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// A card-like tile: the icon on a brand-gradient square, title and subtitle, a chevron.
class ShopLink : public QWidget {
public:
    // onTap may be empty; mouseReleaseEvent() then ignores the tap. The background, the square and
    // the glyph are drawn in paintEvent(), while the texts and the chevron are child widgets on
    // top of them.
    ShopLink(Glyph glyph, const QString& title, const QString& subtitle, std::function<void()> onTap,
             QWidget* parent)
        : QWidget(parent), glyph_(glyph), onTap_(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
        const ZtTokens tokens = zt(parent);
        auto* row = new QHBoxLayout(this);
        // The left margin of 64 keeps the texts clear of the painted square: it starts at 14 and
        // is 36 wide, so it ends at 50 and leaves a gap of 14. Change it together with the numbers
        // in paintEvent().
        row->setContentsMargins(64, 12, 12, 12);
        row->setSpacing(12);
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        auto* heading = new QLabel(title, this);
        QFont f = heading->font();
        f.setBold(true);
        heading->setFont(f);
        column->addWidget(heading);
        auto* hint = new QLabel(subtitle, this);
        paintRole(hint, QPalette::WindowText, &ThemeColors::inkMuted);
        column->addWidget(hint);
        row->addLayout(column, 1);
        row->addWidget(new GlyphIcon(Glyph::chevronRight, 20, tokens.colors.inkMuted, this));
        // At this least height the 36 px square has (64 - 36) / 2 = 14 px above and below it, the
        // same as at its left.
        setMinimumHeight(64);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The tokens are read again at each paint, so a repaint after a theme change uses the new
        // colours and corner radii.
        const ZtTokens tokens = zt(this);
        painter.setPen(QPen(tokens.colors.line, 1));
        painter.setBrush(tokens.colors.surface);
        const qreal r = tokens.borderRadius(14);
        // The half-pixel inset puts the centre of the 1 px outline in the middle of the edge
        // pixels. Without it half of the line would fall outside the widget and be cut off.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
        const QRectF square(14, (height() - 36) / 2.0, 36, 36);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tokens.brandGradient(square));
        painter.drawRoundedRect(square, tokens.borderRadius(10), tokens.borderRadius(10));
        // Taking 7 px off each side of the 36 px square leaves 22 px, the size the glyph is made
        // in, so the pixmap isn't scaled down to fit the square.
        painter.drawPixmap(square.toRect().adjusted(7, 7, -7, -7),
                           glyphIcon(glyph_, Qt::white, 22).pixmap(22));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A press that is dragged off the tile and let go outside it doesn't count as a tap, since
        // the release position must lie within the tile.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) {
            onTap_();
        }
    }

private:
    Glyph glyph_;
    std::function<void()> onTap_;
};

}  // namespace

ShopRowHeading::ShopRowHeading(const QString& title, std::function<void()> onSeeAll, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 8, 0);
    auto* heading = new QLabel(title, this);
    heading->setObjectName(u"shop-row-title"_s);
    heading->setAccessibleDescription(u"heading"_s);
    QFont f = heading->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.15);
    heading->setFont(f);
    row->addWidget(heading, 1);
    // The parent is optional, so the text is looked up through the heading itself when there is
    // none.
    auto* seeAll = new QPushButton(AppLocalizations::of(parent ? parent : this).shopSeeAll(), this);
    seeAll->setObjectName(u"shop-see-all"_s);
    seeAll->setProperty(ZtStyle::kButtonKind, u"text"_s);
    seeAll->setCursor(Qt::PointingHandCursor);
    // The closure keeps its own copy of onSeeAll, and an empty one makes the button do nothing.
    // With the heading as context object the connection ends when the heading goes.
    connect(seeAll, &QPushButton::clicked, this, [onSeeAll] {
        if (onSeeAll) {
            onSeeAll();
        }
    });
    row->addWidget(seeAll);
}

// The tiles may come with another parent: adding them to the strip's layout moves them under the
// strip, and setWidget() gives the strip to the scroll area, so they are destroyed together with
// this row.
ShopTileRow::ShopTileRow(const QList<QWidget*>& tiles, const QString& name, QWidget* parent)
    : QWidget(parent) {
    // Rounded up so that a fractional height never cuts the last pixel row of a tile: 185.4 at
    // text scale 1 becomes 186.
    const int height = int(std::ceil(ShopTileSize::height(TextScale::of(parent ? parent : this))));
    auto* strip = new QWidget;
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(kEnds, 0, kEnds, 0);
    row->setSpacing(kSpacing);
    for (QWidget* tile : tiles) {
        tile->setFixedSize(kTileWidth, height);
        row->addWidget(tile);
    }
    // The stretch takes up the spare width, so a row of two or three tiles stays at the left edge
    // with its normal spacing.
    row->addStretch(1);
    area_ = new QScrollArea(this);
    area_->setFrameShape(QFrame::NoFrame);
    area_->setWidgetResizable(true);
    area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area_->viewport()->setAutoFillBackground(false);
    strip->setAutoFillBackground(false);
    area_->setWidget(strip);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->addWidget(area_);
    const int bar = area_->horizontalScrollBar()->sizeHint().height();
    // The 8 is the layout's margins of 4 above and below. Room for the scroll bar is kept even
    // while none is shown, so the row is equally tall with few and with many tiles, and the bar
    // doesn't cover them.
    setFixedHeight(height + 8 + bar);
    ShopPageFrame::remember(area_->horizontalScrollBar(), u"shop-row-"_s + name, area_);
}

// Returns a reference to one function shared by the whole program, so assigning to the result
// replaces what the themes link does. Assigning an empty function turns the link off, because
// present() checks for that.
std::function<void(QWidget*)>& ShopScreen::openThemes() {
    static std::function<void(QWidget*)> open = [](QWidget* context) {
        async::detach(ThemeShopScreen::open(context), u"ThemeShop"_s);
    };
    return open;
}

ShopScreen::ShopScreen(QString via, QWidget* parent) : QWidget(parent), via_(std::move(via)) {
    setObjectName(u"shop-screen"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The frame has to exist before the builder below, because present() puts its body into it.
    // Adding it to the layout makes it a child of this screen.
    frame_ = new ShopPageFrame(parent);
    layout->addWidget(frame_);
    Analytics::shopOpened(via_);
    locator::Locator& registry = locator::locator();
    // Without a shop service there is nothing to refresh, and the page is still built.
    if (CosmeticsShopService* shop = ShopListingBuilder::shopOrNull()) {
        async::detach(shop->refresh(), u"CosmeticsShop"_s);
    }
    if (registry.isRegistered<CreditsService>()) {
        CreditsService* credits = &registry.get<CreditsService>();
        async::detach(
            [](CreditsService* service) -> QCoro::Task<void> { co_await service->getBalance(); }(credits),
            u"Balance"_s);
    }
    builder_ = new ShopListingBuilder(this, [this](const ShopListing& listing) { present(listing); });
}

// Runs once per listing and builds the sections from top to bottom. The column has no side
// margins, so the tile rows can scroll from edge to edge; every section therefore brings its own
// 16 px at the sides.
void ShopScreen::present(const ShopListing& listing) {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    // Built under the page so that every part finds the page's catalogue and theme at once.
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 16, 0, 32);
    column->setSpacing(8);
    // The closures below are copied into widgets and run later. The QPointer turns null when the
    // screen is destroyed, so a late call does nothing instead of using a dead object.
    QPointer<ShopScreen> self(this);
    // Works in two steps: called with an id while the page is built, it returns the closure
    // without arguments that a tile runs when tapped. The id is copied, since the listing it came
    // from is gone by then.
    const auto item = [self](const QString& id) {
        return [self, id] {
            if (self) {
                async::detach(openShopItem(self, id), u"ShopItem"_s);
            }
        };
    };
    const auto pack = [self](const QString& id) {
        return [self, id] {
            if (self) {
                async::detach(openShopPack(self, id), u"ShopPack"_s);
            }
        };
    };
    const auto browse = [self](ShopShelf shelf, ShopSort sort) {
        return [self, shelf, sort] {
            if (self) {
                async::detach(openShopBrowse(self, shelf, sort), u"ShopBrowse"_s);
            }
        };
    };
    // This doesn't return early: the sections below skip themselves when they have no entries, and
    // the links at the end are added in either case.
    if (listing.isEmpty()) {
        auto* empty = new QLabel(content);
        followText(empty, &AppLocalizations::shopEmpty);
        empty->setObjectName(u"shop-empty"_s);
        empty->setAlignment(Qt::AlignCenter);
        empty->setWordWrap(true);
        empty->setContentsMargins(24, 48, 24, 48);
        column->addWidget(empty);
    }
    if (const std::optional<ShopPackEntry> seasonal = listing.seasonal()) {
        auto* banner = new SeasonBanner(*seasonal, pack(seasonal->pack.id), content);
        auto* holder = new QHBoxLayout;
        holder->setContentsMargins(16, 0, 16, 8);
        holder->addWidget(banner);
        column->addLayout(holder);
    }
    const QList<ShopPackEntry> yearRound = listing.yearRound();
    if (!yearRound.isEmpty()) {
        // The heading is made with the current text, and followMadeText() gets the accessor of
        // that same text. The two must name the same string.
        auto* heading = followMadeText(
            new ShopRowHeading(l10n.shopPacks(), browse(ShopShelf::packShelf(), ShopSort::featured), content),
            &AppLocalizations::shopPacks);
        heading->setObjectName(u"shop-row-heading-packs"_s);
        column->addWidget(heading);
        QList<QWidget*> tiles;
        // Packs are not cut at kRowLimit, unlike the item rows below.
        for (const ShopPackEntry& entry : yearRound) {
            tiles.append(new ShopPackTile(entry, pack(entry.pack.id), content));
        }
        column->addWidget(new ShopTileRow(tiles, u"packs"_s, content));
    }
    const QList<ShopItemEntry> newest = listing.newest();
    if (!newest.isEmpty()) {
        auto* heading = followMadeText(
            new ShopRowHeading(l10n.featureBadgeNew(), browse(ShopShelf::all(), ShopSort::newest), content),
            &AppLocalizations::featureBadgeNew);
        heading->setObjectName(u"shop-row-heading-new"_s);
        column->addWidget(heading);
        QList<QWidget*> tiles;
        // mid() accepts a list shorter than the limit: of 12 entries it gives the first 10, of 4
        // it gives all 4.
        for (const ShopItemEntry& entry : newest.mid(0, kRowLimit)) {
            tiles.append(new ShopItemTile(entry, item(entry.item.id), content));
        }
        column->addWidget(new ShopTileRow(tiles, u"new"_s, content));
    }
    for (CosmeticKind kind : shopKindOrder()) {
        const QList<ShopItemEntry> row = listing.rowOf(kind);
        // A kind without offers gets neither a heading nor a row.
        if (row.isEmpty()) {
            continue;
        }
        auto* heading = new ShopRowHeading(shopKindPlural(l10n, kind),
                                           browse(ShopShelf::of(kind), ShopSort::featured), content);
        heading->setObjectName(u"shop-row-heading-"_s + wireName(kind));
        column->addWidget(heading);
        QList<QWidget*> tiles;
        for (const ShopItemEntry& entry : row.mid(0, kRowLimit)) {
            tiles.append(new ShopItemTile(entry, item(entry.item.id), content));
        }
        // The wire name also keys the row's scroll position, so it has to be different for each
        // row and the same from one listing to the next. The fixed names "packs" and "new" share
        // that set of keys.
        column->addWidget(new ShopTileRow(tiles, wireName(kind), content));
    }
    auto* links = new QVBoxLayout;
    links->setContentsMargins(16, 24, 16, 0);
    links->setSpacing(10);
    // The two nested calls cover the two texts of the link, the inner one its title and the outer
    // one its hint.
    auto* themes =
        followMadeText(followMadeText(new ShopLink(
                                          Glyph::palette, l10n.shopAppThemes(), l10n.shopAppThemesHint(),
                                          [self] {
                                              // The opener is looked up at the tap and not while
                                              // the page is built, so one replaced later also
                                              // works on a page already shown.
                                              if (self && openThemes()) {
                                                  openThemes()(self);
                                              }
                                          },
                                          content),
                                      &AppLocalizations::shopAppThemes),
                       &AppLocalizations::shopAppThemesHint);
    themes->setObjectName(u"shop-themes"_s);
    links->addWidget(themes);
    auto* dice =
        followMadeText(followMadeText(new ShopLink(
                                          Glyph::casino, l10n.shopDiceSets(), l10n.shopDiceSetsHint(),
                                          [self] {
                                              // An empty opener makes the tap do nothing; the link
                                              // itself is shown regardless.
                                              if (self && ShopLinks::openDiceStudio()) {
                                                  ShopLinks::openDiceStudio()(self);
                                              }
                                          },
                                          content),
                                      &AppLocalizations::shopDiceSets),
                       &AppLocalizations::shopDiceSetsHint);
    dice->setObjectName(u"shop-dice"_s);
    links->addWidget(dice);
    column->addLayout(links);
    // Keeps the sections together at the top when the window is taller than the page.
    column->addStretch(1);

    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    // The body takes the viewport's width and has no horizontal bar of its own; sideways scrolling
    // is left to the tile rows inside it.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    area->setWidget(content);
    frame_->setBody(area);
    ShopPageFrame::remember(area->verticalScrollBar(), u"shop-home"_s, area);
}

// Not a coroutine itself: it passes on the task of pushShopPage(). The factory holds its own copy
// of via, so it doesn't depend on this call's arguments.
QCoro::Task<void> ShopScreen::open(QWidget* context, QString via) {
    return pushShopPage(context, u"shop"_s, [via](QWidget* parent) { return new ShopScreen(via, parent); });
}

}  // namespace zt

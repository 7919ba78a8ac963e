/*
 * Keeps the chosen shelf, sort order and filters of the shop's browsing page, asks the listing for
 * the matching entries and lays them out as rows of one painted list. Entries flow from
 * ShopListingBuilder through present(), which stores results_, to fill(), which cuts them into
 * rows for the model. BrowseRows sizes those rows and embeds the live header and the tile widgets,
 * while the note is painted. A setter stores its choice, refreshes the header and calls present();
 * a resize goes straight to fill(), since the results stay the same. The header must exist before
 * the delegate that holds it.
 */
#include "features/shop/presentation/shop_browse_screen.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "core/layout/text_scale.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/painted_list_model.h"
#include "core/widgets/search_field.h"
#include "core/widgets/theme_follow.h"
#include "features/shop/presentation/shop_item_screen.h"
#include "features/shop/presentation/shop_listing_builder.h"
#include "features/shop/presentation/shop_pack_screen.h"
#include "features/shop/presentation/shop_page_frame.h"
#include "features/shop/presentation/shop_parts.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// One row of tiles. `columns` is the grid's column count, not the number of entries here, so a
// short final row keeps the tile width of the rows above it. `last` gives that final row a larger
// gap below.
struct GridRowData : PaintedRowData {
    QList<ShopEntry> entries;
    int columns = 1;
    bool last = false;
};

struct NoteData : PaintedRowData {
    QString text;
};

// The tiles of one grid row, rebuilt only when the row it is bound to changes.
class GridRowWidget : public QWidget {
public:
    explicit GridRowWidget(QWidget* parent) : QWidget(parent) {}

    // Skips the work when the same data object comes back at the same width, which keeps the tiles
    // alive over repeated binds. Data is compared by address and not by content, so a changed row
    // must arrive as a new object. The tile height is not compared, because the delegate passes
    // one fixed value.
    void bind(const std::shared_ptr<const PaintedRowData>& data, double width, double tileHeight) {
        if (data.get() == bound_.get() && width == width_) {
            return;
        }
        // Holding the shared pointer keeps the old row's memory in use, so a new row can't get the
        // same address and be taken for the one already bound.
        bound_ = data;
        width_ = width;
        // The old tiles go before new ones are laid over the same places. Direct children are
        // enough, as each tile deletes its own children.
        qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
        const auto& row = static_cast<const GridRowData&>(*data);
        // The gaps are taken off first and the rest is shared out: 800 px in 5 columns leaves 800
        // - 40 = 760, so 152 px a tile.
        const double cell =
            (width - ShopBrowseScreen::kSpacing * (row.columns - 1)) / std::max(1, row.columns);
        // The click handlers hold a guarded pointer to this row and their own copy of the id, so
        // they depend on neither the row data nor the row widget still being there.
        QPointer<QWidget> self(this);
        for (qsizetype i = 0; i < row.entries.size(); ++i) {
            QWidget* tile = nullptr;
            if (const auto* item = std::get_if<ShopItemEntry>(&row.entries.at(i))) {
                const QString id = item->item.id;
                tile = new ShopItemTile(
                    *item,
                    [self, id] {
                        if (self) {
                            async::detach(openShopItem(self, id), u"ShopItem"_s);
                        }
                    },
                    this);
            } else {
                const QString id = std::get<ShopPackEntry>(row.entries.at(i)).pack.id;
                tile = new ShopPackTile(
                    std::get<ShopPackEntry>(row.entries.at(i)),
                    [self, id] {
                        if (self) {
                            async::detach(openShopPack(self, id), u"ShopPack"_s);
                        }
                    },
                    this);
            }
            // Tiles are placed by hand, without a layout: with 152 px cells the third one (i = 2)
            // starts at 2 * 162 = 324. toAlignedRect() rounds outwards to whole pixels, so a
            // fractional cell is not cut off.
            tile->setGeometry(
                QRectF(i * (cell + ShopBrowseScreen::kSpacing), 0, cell, tileHeight).toAlignedRect());
            tile->show();
        }
    }

private:
    std::shared_ptr<const PaintedRowData> bound_;
    double width_ = -1;
};

// One delegate for all three row kinds. The header and the grid rows are embedded widgets, and the
// note is the one kind drawn by paint().
class BrowseRows : public PaintedRowDelegate {
public:
    BrowseRows(QPointer<QWidget> header, double tileHeight)
        : header_(std::move(header)), tileHeight_(tileHeight) {}

    std::shared_ptr<PaintedRowLayout> layout(const PaintedRow& row,
                                             const RowLayoutContext& context) const override {
        auto layout = std::make_shared<PaintedRowLayout>();
        switch (row.kind) {
            case ShopBrowseScreen::headerKind:
                // The height is asked of the live header widget, by width when it supports that,
                // so it follows what the header holds at the moment. A header that is already
                // destroyed gives a row of no height.
                layout->height = header_
                                     ? (header_->hasHeightForWidth() ? header_->heightForWidth(context.width)
                                                                     : header_->sizeHint().height())
                                     : 0;
                break;
            case ShopBrowseScreen::gridKind:
                // The gap below the tiles belongs to the row's height: 10 px between grid rows and
                // 32 px under the last one.
                layout->height =
                    tileHeight_ + (dataAs<GridRowData>(row).last ? 32 : ShopBrowseScreen::kSpacing);
                break;
            default:
                layout->height = 120;
                break;
        }
        return layout;
    }
    // layout() reads nothing from the context but the width, so the other values are fillers and
    // the estimate equals the real height at that width.
    double estimatedHeight(const PaintedRow& row, int width) const override {
        return layout(row, RowLayoutContext{width, nullptr, 1})->height;
    }
    void paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout&,
               const RowPaintContext& context) const override {
        if (row.kind != ShopBrowseScreen::noteKind) {
            return;
        }
        painter.setPen(context.tokens ? context.tokens->colors.inkMuted : QColor(Qt::gray));
        painter.drawText(QRectF(24, 0, context.width - 48, context.height),
                         Qt::AlignCenter | Qt::TextWordWrap, dataAs<NoteData>(row).text);
    }
    bool selectable(const PaintedRow&) const override { return false; }
    // The note has no widget, so it reports 0 in place of its row kind. The other kinds pass
    // through and come back as `kind` in createEmbed().
    int embedKind(const PaintedRow& row) const override {
        return row.kind == ShopBrowseScreen::noteKind ? 0 : row.kind;
    }
    QWidget* createEmbed(int kind, QWidget* parent) const override {
        if (kind == ShopBrowseScreen::headerKind) {
            // The one header: its search text and focus live across scrolling.
            if (header_) {
                header_->setParent(parent);
            }
            return header_;
        }
        return new GridRowWidget(parent);
    }
    QRectF bindEmbed(QWidget* widget, const PaintedRow& row, const PaintedRowLayout& layout,
                     double shownHeight) const override {
        // The width comes from the widget's parent, so createEmbed() must have given it one;
        // without a parent it counts as 0.
        const double width = widget->parentWidget() ? widget->parentWidget()->width() : 0;
        if (row.kind == ShopBrowseScreen::headerKind) {
            return QRectF(0, 0, width, shownHeight);
        }
        const double inner = width - 2 * ShopBrowseScreen::kSides;
        // The cast relies on createEmbed() making a GridRowWidget for every kind but the header.
        // The rectangle returned below has the tile height and not the row height, which leaves
        // the gap under the tiles uncovered.
        static_cast<GridRowWidget*>(widget)->bind(row.data, inner, tileHeight_);
        (void)layout;
        return QRectF(ShopBrowseScreen::kSides, 0, inner, tileHeight_);
    }

private:
    QPointer<QWidget> header_;
    double tileHeight_;
};

// Makes the button without text or menu; fillMenu() adds both, and does so again after each
// choice. The tooltip is set here once and does not follow the choice.
QPushButton* menuButton(const QString& key, Glyph glyph, const QString& tooltip, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(key);
    button->setProperty(ZtStyle::kButtonKind, u"outlined"_s);
    button->setToolTip(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    setThemedIcon(button, glyph, &ThemeColors::primary, 18);
    return button;
}

// Builds a complete new menu for `button` with `current` ticked and writes its label on the
// button. It runs after each choice, so ticks and labels come from the screen's state rather than
// from what was clicked. The actions are named after `key` and the value's own name.
template <typename T>
void fillMenu(QPushButton* button, const QString& key, const QList<T>& values, T current,
              const std::function<QString(T)>& labelOf, const std::function<void(T)>& choose) {
    auto* menu = new QMenu(button);
    menu->setObjectName(key + u"-menu"_s);
    auto* group = new QActionGroup(menu);
    group->setExclusive(true);
    for (T value : values) {
        QAction* action = menu->addAction(labelOf(value));
        action->setObjectName(key + u"-"_s + nameOf(value));
        action->setCheckable(true);
        action->setChecked(value == current);
        group->addAction(action);
        QObject::connect(action, &QAction::triggered, button, [choose, value] { choose(value); });
    }
    delete button->menu();
    button->setMenu(menu);
    // A label wider than 180 px in the button's font is cut with an ellipsis, which keeps one long
    // translation from pushing the other menus aside.
    const QFontMetrics metrics(button->font());
    button->setText(metrics.elidedText(labelOf(current), Qt::ElideRight, 180));
}

}  // namespace

QString shopSortLabel(const QWidget* context, ShopSort sort) {
    const AppLocalizations& l10n = AppLocalizations::of(context);
    switch (sort) {
        case ShopSort::featured:
            return l10n.shopSortFeatured();
        case ShopSort::newest:
            return l10n.shopSortNewest();
        case ShopSort::mostOwned:
            return l10n.shopSortMostOwned();
        case ShopSort::priceLow:
            return l10n.shopSortPriceLow();
        case ShopSort::priceHigh:
            return l10n.shopSortPriceHigh();
        case ShopSort::aToZ:
            return l10n.shopSortAToZ();
    }
    // Reached only by a value without a case above, which then shows as an empty label.
    return {};
}

QString shopMotionLabel(const QWidget* context, ShopMotion motion) {
    const AppLocalizations& l10n = AppLocalizations::of(context);
    switch (motion) {
        case ShopMotion::any:
            return l10n.shopMotionAny();
        case ShopMotion::animated:
            return l10n.shopAnimated();
        case ShopMotion::still:
            return l10n.shopStill();
    }
    return {};
}

QString shopOwnershipLabel(const QWidget* context, ShopOwnership ownership) {
    const AppLocalizations& l10n = AppLocalizations::of(context);
    switch (ownership) {
        case ShopOwnership::any:
            return l10n.shopOwnershipAny();
        case ShopOwnership::notOwned:
            return l10n.shopNotOwned();
        case ShopOwnership::owned:
            return l10n.shopOwned();
    }
    return {};
}

// Rounds up so that no tile gets wider than the limit. A width of 832 leaves 800 inside, and (800
// + 10) / 200 = 4.05 gives 5 columns of 152 px, while 4 columns would need 192.5 px each. The
// added spacing makes up for the last column having no gap after it. Zero or very small widths
// still give 1, so callers can divide by the result.
int ShopBrowseScreen::columnsFor(double width) {
    const double inner = width - 2 * kSides;
    return std::max(1, int(std::ceil((inner + kSpacing) / (kMaxTileWidth + kSpacing))));
}

ShopBrowseScreen::ShopBrowseScreen(ShopShelf shelf, ShopSort sort, QWidget* parent)
    : QWidget(parent), shelf_(shelf), sort_(sort) {
    setObjectName(u"shop-browse-screen"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    frame_ = new ShopPageFrame(parent);
    layout->addWidget(frame_);
    header_ = buildHeader();
    list_ = new PaintedList(async::defaultClock());
    model_ = new PaintedListModel(list_);
    // Measured once from the text scale at opening. Row heights and tile geometry both use this
    // one number, so they agree with each other.
    const double tileHeight = ShopTileSize::height(TextScale::of(parent ? parent : this));
    auto rows = std::make_shared<BrowseRows>(header_, tileHeight);
    list_->setDelegate(headerKind, rows);
    list_->setDelegate(gridKind, rows);
    list_->setDelegate(noteKind, rows);
    list_->setModel(model_);
    list_->setObjectName(u"shop-browse"_s);
    list_->setFrameShape(QFrame::NoFrame);
    frame_->setBody(list_);
    ShopPageFrame::remember(list_->verticalScrollBar(), u"shop-browse"_s, list_);
    // The page doesn't wait for the refresh: it shows the listing at hand, and a newer one arrives
    // through the builder's callback.
    if (CosmeticsShopService* shop = ShopListingBuilder::shopOrNull()) {
        async::detach(shop->refresh(), u"CosmeticsShop"_s);
    }
    // present() returns at once while builder_ is null, so a callback made during this
    // construction would show nothing. The explicit call on the next line makes the first fill.
    builder_ = new ShopListingBuilder(this, [this](const ShopListing&) { present(); });
    present();
}

ShopBrowseScreen::~ShopBrowseScreen() = default;

QWidget* ShopBrowseScreen::buildHeader() {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    auto* header = new QWidget(this);
    header->setObjectName(u"shop-browse-header"_s);
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(8);

    auto* strip = new QWidget;
    auto* chips = new QHBoxLayout(strip);
    chips->setContentsMargins(int(kSides), 0, int(kSides), 0);
    chips->setSpacing(8);
    // The two shelves that aren't a cosmetic kind come first, then one chip for each kind in the
    // shop's own order.
    QList<std::pair<ShopShelf, QString>> shelves{{ShopShelf::all(), l10n.shopAll()},
                                                 {ShopShelf::packShelf(), l10n.shopPacks()}};
    for (CosmeticKind kind : shopKindOrder()) {
        shelves.append({ShopShelf::of(kind), shopKindPlural(l10n, kind)});
    }
    for (const auto& [shelf, label] : shelves) {
        auto* chip = new QPushButton(label, strip);
        chip->setObjectName(u"shop-shelf-"_s + shelf.key());
        chip->setProperty(ZtStyle::kButtonKind, u"outlined"_s);
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        // The loop variable refers into a local list that is gone by the time of a click, so each
        // handler keeps its own copy of the shelf.
        const ShopShelf target = shelf;
        connect(chip, &QPushButton::clicked, this, [this, target] { setShelf(target); });
        chips_.append(chip);
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    auto* shelvesArea = new QScrollArea;
    shelvesArea->setObjectName(u"shop-shelves"_s);
    shelvesArea->setFrameShape(QFrame::NoFrame);
    shelvesArea->setWidgetResizable(true);
    shelvesArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    shelvesArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    shelvesArea->viewport()->setAutoFillBackground(false);
    strip->setAutoFillBackground(false);
    shelvesArea->setWidget(strip);
    // Room for one line of chips growing with the text scale, for example 56 px at scale 1 and 63
    // px at 1.5, plus the scroll bar's height, so that a bar that appears doesn't cover the chips.
    shelvesArea->setFixedHeight(int(std::ceil(14 * TextScale::of(this) + 42)) +
                                shelvesArea->horizontalScrollBar()->sizeHint().height());
    column->addWidget(shelvesArea);

    search_ = followMadeText(
        new SearchField(l10n.shopSearchHint(), QMargins(int(kSides), 0, int(kSides), 0), header),
        &AppLocalizations::shopSearchHint);
    followPlaceholder(search_->lineEdit(), &AppLocalizations::shopSearchHint);
    search_->setObjectName(u"shop-search"_s);
    search_->clearButton()->setToolTip(l10n.clear());
    search_->lineEdit()->setObjectName(u"shop-search-edit"_s);
    // Typing needs no refreshHeader(), as neither the chips nor the menus depend on the text.
    // Rebuilding the results leaves the field itself alone.
    search_->setOnChanged([this](const QString&) { present(); });
    column->addWidget(search_);

    auto* menus = new QHBoxLayout;
    menus->setContentsMargins(int(kSides), 0, int(kSides), 0);
    menus->setSpacing(8);
    sortButton_ = menuButton(u"shop-sort"_s, Glyph::sort, l10n.shopSortLabel(), header);
    motionButton_ = menuButton(u"shop-motion"_s, Glyph::autoAwesomeOutline, l10n.shopMotionAny(), header);
    ownershipButton_ =
        menuButton(u"shop-ownership"_s, Glyph::checkCircleOutline, l10n.shopOwnershipAny(), header);
    menus->addWidget(sortButton_);
    menus->addWidget(motionButton_);
    menus->addWidget(ownershipButton_);
    menus->addStretch(1);
    column->addLayout(menus);
    refreshHeader();
    return header;
}

// Makes the chips and menus match the stored choices. The chips toggle themselves and share no
// exclusive group, so clicking the selected one would leave it unchecked without this pass.
// setChecked() doesn't emit clicked, so it can't start setShelf() again.
void ShopBrowseScreen::refreshHeader() {
    for (QPushButton* chip : chips_) {
        chip->setChecked(chip->objectName() == u"shop-shelf-"_s + shelf_.key());
    }
    fillMenu<ShopSort>(
        sortButton_, u"shop-sort"_s,
        {ShopSort::featured, ShopSort::newest, ShopSort::mostOwned, ShopSort::priceLow, ShopSort::priceHigh,
         ShopSort::aToZ},
        sort_, [this](ShopSort s) { return shopSortLabel(this, s); }, [this](ShopSort s) { setSort(s); });
    fillMenu<ShopMotion>(
        motionButton_, u"shop-motion"_s, {ShopMotion::any, ShopMotion::animated, ShopMotion::still}, motion_,
        [this](ShopMotion m) { return shopMotionLabel(this, m); }, [this](ShopMotion m) { setMotion(m); });
    fillMenu<ShopOwnership>(
        ownershipButton_, u"shop-ownership"_s,
        {ShopOwnership::any, ShopOwnership::notOwned, ShopOwnership::owned}, ownership_,
        [this](ShopOwnership o) { return shopOwnershipLabel(this, o); },
        [this](ShopOwnership o) { setOwnership(o); });
}

// The field is the one place the search text is kept. Before buildHeader() has made it, the query
// is empty.
QString ShopBrowseScreen::query() const {
    return search_ ? search_->text() : QString();
}

// The choice is stored first, since refreshHeader() and present() both read it from the field. The
// other setters keep the same order.
void ShopBrowseScreen::setShelf(const ShopShelf& shelf) {
    shelf_ = shelf;
    refreshHeader();
    present();
}

void ShopBrowseScreen::setSort(ShopSort sort) {
    sort_ = sort;
    refreshHeader();
    present();
}

void ShopBrowseScreen::setMotion(ShopMotion motion) {
    motion_ = motion;
    refreshHeader();
    present();
}

void ShopBrowseScreen::setOwnership(ShopOwnership ownership) {
    ownership_ = ownership;
    refreshHeader();
    present();
}

// The explicit present() brings the results up to date whether or not the field reports text that
// was set from code.
void ShopBrowseScreen::setQuery(const QString& text) {
    search_->setText(text);
    present();
}

// Runs the query again with all current choices. The outcome is kept in results_, so that fill()
// can lay it out for another width without filtering and sorting again.
void ShopBrowseScreen::present() {
    if (!builder_) {
        return;
    }
    results_ = builder_->listing().browse(motion_, ownership_, query(), shelf_, sort_);
    fill();
}

void ShopBrowseScreen::fill() {
    ++fills_;
    // Before the list has been laid out its viewport may have no width, and the screen's own width
    // stands in. A wrong guess is put right by resizeEvent().
    columns_ = columnsFor(list_->viewport()->width() > 0 ? list_->viewport()->width() : width());
    // Each fill is a new set of rows: the generation in the keys makes every grid row rebind.
    const QString generation = QString::number(fills_);
    QList<PaintedRow> rows;
    rows.append({u"header"_s, headerKind, std::make_shared<PaintedRowData>()});
    if (results_.isEmpty()) {
        auto note = std::make_shared<NoteData>();
        note->text = AppLocalizations::of(this).shopNothingMatches();
        rows.append({u"shop-nothing-matches"_s, noteKind, note});
    }
    // Twelve results in 5 columns give rows starting at 0, 5 and 10; the third holds 2 entries and
    // is the last, because 10 + 5 >= 12. With no results the loop doesn't run and the note stands
    // alone under the header.
    for (qsizetype at = 0; at < results_.size(); at += columns_) {
        auto row = std::make_shared<GridRowData>();
        row->entries = results_.mid(at, columns_);
        row->columns = columns_;
        row->last = at + columns_ >= results_.size();
        rows.append({u"grid:"_s + generation + u":"_s + QString::number(at / columns_), gridKind, row});
    }
    model_->update(rows);
}

void ShopBrowseScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Only a changed column count needs new rows. Between 823 and 1022 px there are 5 columns
    // throughout, and within that range the existing rows are bound again at the new width. The
    // builder_ check covers a resize during construction.
    if (builder_ && columnsFor(list_->viewport()->width()) != columns_) {
        fill();
    }
}

// The shelf and sort order are copied into the factory, so it doesn't matter when the page is
// built.
QCoro::Task<void> openShopBrowse(QWidget* context, ShopShelf shelf, ShopSort sort) {
    return pushShopPage(context, u"shop_browse"_s,
                        [shelf, sort](QWidget* parent) { return new ShopBrowseScreen(shelf, sort, parent); });
}

}  // namespace zt

/*
 * Shows one cosmetic by its id, with a preview on the user's own look beside or above its name,
 * state and actions, and lets the user buy it. Each listing from ShopListingBuilder goes to
 * present(), which looks the item up again and replaces the whole body. ShopSplit arranges the
 * preview and the details by width and moves the same two widgets when that changes. Buying runs
 * through buy() and runPurchase(), which set busy_ and call present() again, so the button's state
 * comes from a rebuild and not from editing the button.
 */
#include "features/shop/presentation/shop_item_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/analytics/analytics.h"
#include "core/theme/theme_scope.h"
#include "core/theme/toolkit_theme.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/theme_follow.h"
#include "features/shop/presentation/my_look_preview.h"
#include "features/shop/presentation/shop_listing_builder.h"
#include "features/shop/presentation/shop_pack_screen.h"
#include "features/shop/presentation/shop_page_frame.h"
#include "features/shop/presentation/shop_parts.h"
#include "features/shop/presentation/shop_purchase.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// Word wrap is on by default here; ShopMeta turns it off for its single line. The colour is
// registered with followRole() rather than set once on the palette.
QLabel* mutedLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    followRole(label, QPalette::WindowText, zt(parent).colors.inkMuted);
    return label;
}

QLabel* heading(const QString& text, QWidget* parent, const QString& key) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(key);
    label->setWordWrap(true);
    QFont f = label->font();
    // The size is relative to the label's own font, so a 10 pt base gives 17 pt and a larger base
    // grows with it.
    f.setPointSizeF(f.pointSizeF() * 1.7);
    f.setBold(true);
    label->setFont(f);
    followRole(label, QPalette::WindowText, zt(parent).colors.ink);
    return label;
}

// A card that opens a pack: its name, the saving line and a chevron.
class PackOffer : public QWidget {
public:
    PackOffer(const ShopPackEntry& entry, QWidget* parent) : QWidget(parent), id_(entry.pack.id) {
        setObjectName(u"shop-item-pack-"_s + entry.pack.id);
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 12, 10, 12);
        auto* column = new QVBoxLayout;
        column->setSpacing(4);
        auto* title = new QLabel(this);
        followText(title, [a = entry.pack.name](const AppLocalizations& t) { return t.shopPartOfPack(a); });
        QFont f = title->font();
        f.setBold(true);
        title->setFont(f);
        column->addWidget(title);
        QLabel* line = mutedLabel(shopPackOfferLine(parent, entry), this);
        line->setObjectName(u"shop-item-pack-line"_s);
        column->addWidget(line);
        // The text column takes all spare width, which holds the chevron at the right edge.
        row->addLayout(column, 1);
        row->addWidget(new GlyphIcon(Glyph::chevronRight, 20, zt(parent).colors.inkMuted, this));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ZtTokens tokens = zt(this);
        painter.setPen(QPen(tokens.colors.line, 1));
        painter.setBrush(tokens.colors.surface);
        const qreal r = tokens.borderRadius(12);
        // A 1 px pen is centred on its path, so the half-pixel inset keeps the whole border inside
        // the widget and on full pixels.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    }
    // Opens on release and only with the pointer still over the card, so a press can be called off
    // by dragging away.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            async::detach(openShopPack(this, id_), u"ShopPack"_s);
        }
    }

private:
    QString id_;
};

QScrollArea* scrolling(QWidget* content, QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    area->setWidget(content);
    return area;
}

}  // namespace

// Returns a reference to one shared hook, created empty on the first call and filled by assigning
// to it. Callers must test it first, since calling an empty std::function throws.
std::function<void(QWidget*, CosmeticKind)>& ShopLinks::openCustomize() {
    static std::function<void(QWidget*, CosmeticKind)> open;
    return open;
}

std::function<void(QWidget*)>& ShopLinks::openDiceStudio() {
    static std::function<void(QWidget*)> open;
    return open;
}

// The layout takes over the child as its own. A null child is allowed and leaves an empty panel.
ShopStage::ShopStage(QWidget* child, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 16, 10, 16);
    layout->setSpacing(16);
    if (child) {
        layout->addWidget(child);
    }
}

void ShopStage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ZtTokens tokens = zt(this);
    const std::shared_ptr<const ToolkitTheme> theme = ThemeScope::of(this);
    // Uses the toolkit theme's surface colour when there is a theme, otherwise the muted token
    // colour. Either one is drawn at 45% opacity, so the page behind shows through.
    QColor panel = theme ? theme->scheme.surfaceContainerHighest : tokens.colors.surfaceMuted;
    panel.setAlphaF(0.45);
    painter.setPen(Qt::NoPen);
    painter.setBrush(panel);
    const qreal r = tokens.borderRadius(18);
    painter.drawRoundedRect(QRectF(rect()), r, r);
}

// The tag is optional and goes first. It may be made with another parent, as this row adopts it.
// The closing stretch keeps everything packed to the left.
ShopMeta::ShopMeta(const QStringList& texts, ShopTag* tag, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    if (tag) {
        tag->setParent(this);
        row->addWidget(tag);
    }
    for (const QString& text : texts) {
        QLabel* label = mutedLabel(text, this);
        label->setWordWrap(false);
        row->addWidget(label);
    }
    row->addStretch(1);
}

QWidget* shopNote(const QString& text, QWidget* parent) {
    QLabel* note = mutedLabel(text, parent);
    note->setObjectName(u"shop-note"_s);
    QFont f = note->font();
    f.setPointSizeF(f.pointSizeF() * 0.9);
    note->setFont(f);
    return note;
}

QWidget* shopGone(const QString& text, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(u"shop-gone"_s);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(24, 24, 24, 24);
    QLabel* label = mutedLabel(text, box);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label, 1);
    return box;
}

// The wording depends on what the user still lacks: if all pieces are missing it speaks of the
// whole pack, otherwise of the rest. The saving is the single total minus the pack price, so 1000
// against 800 gives 200.
QString shopPackOfferLine(const QWidget* context, const ShopPackEntry& entry) {
    const AppLocalizations& l10n = AppLocalizations::of(context);
    const int saving = entry.quote.singleTotal - entry.quote.price;
    const int missing = int(entry.quote.missing.size());
    if (missing == entry.pieces.size()) {
        return l10n.shopPackAllFor(int(entry.pieces.size()), entry.quote.price, saving);
    }
    return l10n.shopPackRestFor(missing, entry.quote.price, saving);
}

// ---- ShopSplit ----

ShopSplit::ShopSplit(QWidget* stage, QWidget* details, const QString& detailsKey, QWidget* parent)
    : QWidget(parent), stage_(stage), details_(details), key_(detailsKey) {
    stage_->setParent(this);
    details_->setParent(this);
    // This layout has to be in place before arrange(), which fetches it back and casts it to
    // QHBoxLayout.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The widget has no real width of its own yet, so the parent's width serves as the first
    // guess, or the stacked form without a parent. resizeEvent() corrects a wrong guess.
    arrange(parent ? parent->width() >= kSplitWidth : false);
}

QScrollArea* ShopSplit::detailsArea() const {
    return findChild<QScrollArea*>(key_);
}

// Rearranges only when the width crosses kSplitWidth. Other resizes are left to the layouts, so
// the scroll areas survive them.
void ShopSplit::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool wide = width() >= kSplitWidth;
    if (!arranged_ || wide != split_) {
        arrange(wide);
    }
}

// Builds a new holder for the wide or the stacked form and moves the existing stage and details
// into it. The two widgets are reused, so switching form doesn't rebuild the preview.
void ShopSplit::arrange(bool split) {
    arranged_ = true;
    split_ = split;
    auto* layout = static_cast<QHBoxLayout*>(this->layout());
    // Both widgets must leave the old holder before it is deleted, or they would be destroyed
    // along with it.
    stage_->setParent(this);
    details_->setParent(this);
    if (shown_) {
        // Deletion waits for the event loop, as this can run inside a resize event. Hiding the old
        // holder at once takes it out of the layout's space until then.
        shown_->deleteLater();
        shown_->hide();
        shown_ = nullptr;
    }
    auto* holder = new QWidget(this);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // In the wide form the stage has a column of fixed width and the details take the rest, and
    // each scrolls by itself.
    if (split) {
        auto* left = new QWidget;
        auto* leftColumn = new QVBoxLayout(left);
        leftColumn->setContentsMargins(16, 16, 8, 32);
        leftColumn->addWidget(stage_);
        leftColumn->addStretch(1);
        QScrollArea* leftArea = scrolling(left, holder);
        leftArea->setFixedWidth(kStageColumn);
        row->addWidget(leftArea);
        auto* right = new QWidget;
        auto* rightColumn = new QVBoxLayout(right);
        rightColumn->setContentsMargins(8, 16, 16, 32);
        rightColumn->addWidget(details_);
        rightColumn->addStretch(1);
        QScrollArea* rightArea = scrolling(right, holder);
        row->addWidget(rightArea, 1);
        // The scroll position is remembered for the details column here and for the single column
        // in the stacked form, both under the same key.
        ShopPageFrame::remember(rightArea->verticalScrollBar(), key_, rightArea);
    } else {
        auto* one = new QWidget;
        auto* column = new QVBoxLayout(one);
        column->setContentsMargins(16, 16, 16, 32);
        column->setSpacing(16);
        column->addWidget(stage_);
        column->addWidget(details_);
        column->addStretch(1);
        QScrollArea* area = scrolling(one, holder);
        row->addWidget(area, 1);
        ShopPageFrame::remember(area->verticalScrollBar(), key_, area);
    }
    layout->addWidget(holder);
    // A widget added to a parent that is already visible stays hidden until it is shown, which is
    // the case when the form changes on a resize.
    holder->show();
    shown_ = holder;
}

// ---- ShopItemScreen ----

ShopItemScreen::ShopItemScreen(QString id, QWidget* parent) : QWidget(parent), id_(std::move(id)) {
    setObjectName(u"shop-item-screen"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    frame_ = new ShopPageFrame(parent);
    layout->addWidget(frame_);
    // The purchase step is a replaceable member that starts as the ordinary buy flow.
    // runPurchase() looks it up when the purchase runs.
    purchase = [](QWidget* context, ShopItemEntry entry) { return buyShopItem(context, std::move(entry)); };
    // The frame must exist by now, because present() puts its body there. present() works from the
    // listing it is given and doesn't read builder_.
    builder_ = new ShopListingBuilder(this, [this](const ShopListing& listing) { present(listing); });
}

// Runs for each new listing and for each change of busy_. An item that has left the listing clears
// entry_, which shows the "not for sale" text and also makes buy() do nothing.
void ShopItemScreen::present(const ShopListing& listing) {
    entry_ = listing[id_];
    if (!entry_) {
        frame_->setBody(shopGone(AppLocalizations::of(this).shopItemNotForSale(), frame_));
        return;
    }
    // The view is reported once for each screen, the first time the item is found, however often
    // the page is rebuilt after that.
    if (!viewed_) {
        viewed_ = true;
        Analytics::shopItemViewed(entry_->item.id, wireName(entry_->item.kind));
    }
    const CosmeticKind kind = entry_->item.kind;
    // Bubbles and nameplates have scenes of their own, and every other kind is shown on the
    // profile card.
    const LookFocus focus = kind == CosmeticKind::bubble      ? LookFocus::bubble
                            : kind == CosmeticKind::nameplate ? LookFocus::backdrop
                                                              : LookFocus::card;
    auto* preview = new MyLookPreview({{kind, entry_->item.id}}, focus, 420, this);
    preview->setObjectName(u"shop-item-preview"_s);
    auto* stage = new ShopStage(preview, this);
    frame_->setBody(new ShopSplit(stage, details(listing, *entry_), u"shop-item"_s, frame_));
}

QWidget* ShopItemScreen::details(const ShopListing& listing, const ShopItemEntry& entry) {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    const ZtTokens tokens = zt(this);
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(heading(entry.item.name, box, u"shop-item-name"_s));
    column->addSpacing(6);
    // At most one tag is shown. An end date wins over the "new" badge, so a new item with a
    // limited offer shows its date.
    ShopTag* tag = nullptr;
    if (entry.offer && entry.offer->until) {
        tag = followMadeText(
            new ShopTag(l10n.shopUntil(shopDate(this, *entry.offer->until)), ShopTone::season, this),
            [a = shopDate(this, *entry.offer->until)](const AppLocalizations& t) { return t.shopUntil(a); });
    } else if (entry.isNewOn(shopToday())) {
        tag = followMadeText(new ShopTag(l10n.featureBadgeNew(), ShopTone::plain, this),
                             &AppLocalizations::featureBadgeNew);
    }
    auto* meta = new ShopMeta(
        {shopKindName(l10n, entry.item.kind), entry.still() ? l10n.shopStill() : l10n.shopAnimated()}, tag,
        box);
    meta->setObjectName(u"shop-item-meta"_s);
    column->addWidget(meta);
    column->addSpacing(16);
    // An owned item offers a way to wear it in place of the buy button, so the two are not on the
    // page together.
    if (entry.owned) {
        QPushButton* owned = shopOwnedButton(l10n.shopOwned(), box);
        owned->setObjectName(u"shop-owned"_s);
        column->addWidget(owned);
        column->addSpacing(8);
        auto* wear = new QPushButton(glyphIcon(Glyph::palette, tokens.colors.primary, 18),
                                     l10n.shopWearInCustomize(), box);
        setThemedIcon(wear, Glyph::palette, &ThemeColors::primary, 18);
        wear->setObjectName(u"shop-wear"_s);
        wear->setProperty(ZtStyle::kButtonKind, u"outlined"_s);
        wear->setCursor(Qt::PointingHandCursor);
        // The kind is copied because `entry` refers to entry_, which present() overwrites with
        // each listing. If no customize hook has been set, the click does nothing.
        const CosmeticKind kind = entry.item.kind;
        connect(wear, &QPushButton::clicked, this, [this, kind] {
            if (ShopLinks::openCustomize()) {
                ShopLinks::openCustomize()(this, kind);
            }
        });
        column->addWidget(wear);
    } else {
        // busy_ is read while the button is made, so a change of it shows only after present() has
        // run again.
        QPushButton* buyButton = shopBuyButton(l10n.shopBuyFor(entry.price), busy_, box);
        buyButton->setObjectName(u"shop-buy"_s);
        connect(buyButton, &QPushButton::clicked, this, &ShopItemScreen::buy);
        column->addWidget(buyButton);
    }
    for (const ShopPackEntry& pack : listing.packsHolding(entry.item.id)) {
        if (pack.quote.complete()) {
            continue;  // completed packs are left out
        }
        column->addSpacing(12);
        column->addWidget(new PackOffer(pack, this));
    }
    if (entry.offer && entry.offer->until) {
        column->addSpacing(16);
        column->addWidget(shopNote(l10n.shopSeasonalItemNote(shopDate(this, *entry.offer->until)), box));
    }
    return box;
}

// Ignores clicks while a purchase is running or when the item is gone. The entry is passed by
// value, so the purchase has its own copy.
void ShopItemScreen::buy() {
    if (busy_ || !entry_) {
        return;
    }
    async::detach(runPurchase(*entry_), u"ShopItem"_s);
}

QCoro::Task<void> ShopItemScreen::runPurchase(ShopItemEntry entry) {
    // Rebuilds the page from the builder's current listing each time the state changes. That also
    // replaces entry_, which is why the lambda handed to runShopPurchase() keeps its own copy of
    // the entry.
    const auto setBusy = [this](bool busy) {
        busy_ = busy;
        present(builder_->listing());
    };
    return runShopPurchase(this, setBusy, [this, entry] { return purchase(this, entry); });
}

// The id is copied into the factory and again into each screen it makes, so the caller's string
// need not outlive this call.
QCoro::Task<void> openShopItem(QWidget* context, QString id) {
    return pushShopPage(context, u"shop_item"_s,
                        [id](QWidget* parent) { return new ShopItemScreen(id, parent); });
}

}  // namespace zt

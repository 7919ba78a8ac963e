/*
 * Shows the theme catalogue, free themes above paid ones, where a tap either applies a theme or
 * tries it on until it is unlocked. The lasting state lives in services: ThemeCubit holds the
 * selection and the preview, ThemeShopService ownership and prices, and ChatThemes a chat's theme
 * when the page is opened with a chat id. Their change notifications lead to rebuild(), which
 * makes the tiles and the preview bar anew from that state. tap() calls apply() or starts a
 * preview, and the preview bar's button goes through unlock() and runUnlock() to apply(). The page
 * also ends its preview when its route goes away or it is destroyed.
 */
#include "features/themes/presentation/theme_shop_screen.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "core/layout/content_box.h"
#include "core/layout/text_scale.h"
#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/services/credits_service.h"
#include "core/services/feature_discovery_service.h"
#include "core/services/theme_shop_service.h"
#include "core/theme/chat_themes.h"
#include "core/theme/theme_cubit.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/new_feature_mark.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "features/shop/presentation/insufficient_credits_dialog.h"
#include "features/shop/presentation/shop_parts.h"
#include "features/themes/presentation/theme_preview_card.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// The scale multiplies the point size the new label starts with, so 1.35 on a 10 pt font gives
// 13.5 pt. Word wrap is on, so a long translation grows downwards instead of widening the page.
QLabel* text(const QString& content, QWidget* parent, bool bold, double scale, const QColor& colour) {
    auto* label = new QLabel(content, parent);
    label->setWordWrap(true);
    QFont f = label->font();
    f.setBold(bold);
    f.setPointSizeF(f.pointSizeF() * scale);
    label->setFont(f);
    followRole(label, QPalette::WindowText, colour);
    return label;
}

// The balance in the bar: a diamond and the number, not a button.
class BalanceChip : public QWidget {
public:
    BalanceChip(CreditsService* credits, QWidget* parent) : QWidget(parent) {
        setObjectName(u"theme-balance"_s);
        if (credits) {
            balance_ = credits->balanceNotifier().value().value_or(0);
            // A balance that is not known yet counts as 0, here as in the first reading above. The
            // size hint depends on the number of digits, so the layout has to be told as well as
            // the painter: going from 90 to 1090 needs a wider chip.
            connect(&credits->balanceNotifier(), &BalanceNotifier::valueChanged, this,
                    [this](std::optional<qint64> value) {
                        balance_ = value.value_or(0);
                        updateGeometry();
                        update();
                    });
        }
    }
    qint64 balance() const { return balance_; }
    QSize sizeHint() const override {
        // 10 left inset, 16 icon and 6 gap put the number at x = 32, the same offset paintEvent()
        // uses; 12 is the right inset. A number 30 px wide gives a chip of 74 by 32. Change these
        // numbers together with the painting.
        return {10 + 16 + 6 + QFontMetrics(font()).horizontalAdvance(QString::number(balance_)) + 12, 32};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ZtTokens tokens = zt(this);
        const QRectF pill = QRectF(rect()).adjusted(0.5, 2.5, -0.5, -2.5);
        painter.setPen(QPen(tokens.colors.line, 1));
        painter.setBrush(tokens.colors.surface);
        painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        painter.drawPixmap(10, int(pill.center().y()) - 8,
                           glyphIcon(Glyph::diamond, tokens.colors.primary, 16).pixmap(16));
        painter.setPen(tokens.colors.ink);
        painter.drawText(QRectF(32, pill.top(), pill.width() - 32, pill.height()), Qt::AlignVCenter,
                         QString::number(balance_));
    }

private:
    qint64 balance_ = 0;
};

// The "Match my device" tile: the light and dark backgrounds side by side with a bar of each primary.
class AutomaticTile : public QWidget {
public:
    AutomaticTile(const ThemeSpec& light, const ThemeSpec& dark, bool selected, std::function<void()> onTap,
                  QWidget* parent)
        : QWidget(parent), light_(light), dark_(dark), selected_(selected), onTap_(std::move(onTap)) {
        setObjectName(u"theme-auto"_s);
        setCursor(Qt::PointingHandCursor);
        const AppLocalizations& l10n = AppLocalizations::of(parent);
        const ZtTokens tokens = zt(parent);
        auto* row = new QHBoxLayout(this);
        // The left margin leaves room for the swatch that paintEvent() draws by hand: it starts at
        // 14, is 56 wide and gets a gap of 14, which makes 84. No child widget stands there, so
        // the layout knows about it only through this margin.
        row->setContentsMargins(84, 12, 14, 12);
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        column->addWidget(followMadeText(text(l10n.themeAutomatic(), this, true, 1.0, tokens.colors.ink),
                                         &AppLocalizations::themeAutomatic));
        column->addWidget(
            followMadeText(text(l10n.themeAutomaticSubtitle(), this, false, 0.9, tokens.colors.inkMuted),
                           &AppLocalizations::themeAutomaticSubtitle));
        row->addLayout(column, 1);
        if (selected_) {
            auto* mark = new GlyphIcon(Glyph::checkCircle, 22, tokens.colors.primary, this);
            mark->setObjectName(u"theme-auto-selected"_s);
            row->addWidget(mark);
        }
        setMinimumHeight(72);
        followAccessibleName(this, &AppLocalizations::themeAutomatic);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ZtTokens tokens = zt(this);
        const double border = selected_ ? 2.5 : 1.0;
        const double r = tokens.borderRadius(16);
        // A pen is centred on its path, so the outline is moved in by half its width. The selected
        // border of 2.5 is inset by 1.25 and stays whole inside the widget.
        const QRectF outer = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
        painter.setPen(QPen(selected_ ? tokens.colors.primary : tokens.colors.line, border));
        painter.setBrush(tokens.colors.surface);
        painter.drawRoundedRect(outer, r, r);
        const QRectF swatch(14, (height() - 48) / 2.0, 56, 48);
        painter.setPen(Qt::NoPen);
        // Paints one half of the swatch from x: 28 wide in the theme's background, with a bar 16
        // wide and 6 high in its primary colour, 6 in from either side.
        const auto half = [&](const ThemeSpec& spec, double x) {
            painter.setBrush(spec.colors.bg);
            painter.drawRect(QRectF(x, swatch.top(), swatch.width() / 2, swatch.height()));
            painter.setBrush(spec.colors.primary);
            painter.drawRoundedRect(QRectF(x + 6, swatch.center().y() - 3, swatch.width() / 2 - 12, 6), 3, 3);
        };
        // The halves are plain rectangles. The rounded clip gives the swatch its outer corners
        // while the seam in the middle stays straight.
        painter.save();
        QPainterPath clip;
        clip.addRoundedRect(swatch, 10, 10);
        painter.setClipPath(clip);
        half(light_, swatch.left());
        half(dark_, swatch.center().x());
        painter.restore();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The tap counts on release and only inside the tile, so a press can be called off by
        // dragging away before letting go.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) {
            onTap_();
        }
    }

private:
    ThemeSpec light_;
    ThemeSpec dark_;
    bool selected_;
    std::function<void()> onTap_;
};

}  // namespace

// The width the cards share, from the viewport's width: at most 1040, the same limit rebuild()
// gives its ContentBox, less the content's side margins of 16 each. A viewport of 360 gives 328,
// one of 1400 gives 1008, and anything under 200 is treated as 200, so the result is at least 168.
double ThemeShopScreen::gridWidthIn(int viewportWidth) {
    return std::min(1040.0, double(std::max(200, viewportWidth))) - 32;
}

// The smallest number of columns at which no card is wider than kMaxExtent. With n columns a cell
// is (width − kSpacing (n − 1)) / n wide, and solving that for n gives this quotient, rounded up.
// The floor of 1 keeps the divisions by the column count in cardHeight() and grid() valid.
int ThemeShopScreen::columnsFor(double width) {
    return std::max(1, int(std::ceil((width + kSpacing) / (kMaxExtent + kSpacing))));
}

// The cell's width is what remains after the gaps between columns, divided evenly. kAspect is
// width over height, so dividing by it gives the height, and the extra for large text is added on
// top without changing the column count.
double ThemeShopScreen::cardHeight(double width, double textScale) {
    const int columns = columnsFor(width);
    const double cell = (width - kSpacing * (columns - 1)) / columns;
    return cell / kAspect + ThemePreviewCard::stackedExtra(textScale);
}

ThemeShopScreen::ThemeShopScreen(std::optional<QString> featuredThemeId, std::optional<QString> chatId,
                                 QWidget* parent)
    : QWidget(parent), featuredThemeId_(std::move(featuredThemeId)), chatId_(std::move(chatId)) {
    setObjectName(u"theme-shop"_s);
    setAutoFillBackground(true);
    const ZtTokens tokens = zt(parent ? parent : this);
    paintRole(this, QPalette::Window, &ThemeColors::bg);
    // Code that uses these services checks for null first. Without the cubit rebuild() returns at
    // once and the list stays empty; without the shop service a theme's own price and isFree()
    // stand in.
    shop_ = locator::find<ThemeShopService>();
    cubit_ = locator::find<ThemeCubit>();
    credits_ = locator::find<CreditsService>();
    if (chatId_) {
        chatThemes_ = locator::find<ChatThemes>();
    }

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 8, 12, 8);
    auto* back = new QToolButton(bar);
    back->setObjectName(u"theme-back"_s);
    back->setAutoRaise(true);
    setThemedIcon(back, Glyph::arrowBack, &ThemeColors::ink, 24);
    back->setIconSize(QSize(24, 24));
    back->setFixedSize(40, 40);
    connect(back, &QToolButton::clicked, this, [this] {
        if (Navigator* navigator = Navigator::of(this)) {
            navigator->pop();
        }
    });
    row->addWidget(back);
    QLabel* title =
        text(AppLocalizations::of(parent ? parent : this).themeTitle(), bar, true, 1.35, tokens.colors.ink);
    title->setObjectName(u"theme-title"_s);
    row->addWidget(title, 1);
    balance_ = new BalanceChip(credits_, bar);
    row->addWidget(balance_);
    outer->addWidget(new ContentAppBar(1040, bar, tokens.colors.bg));
    Flash::setAppBar(this, bar);

    scroll_ = new QScrollArea;
    scroll_->setObjectName(u"theme-scroll"_s);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    // The page watches the viewport through eventFilter(), which rebuilds the grid when a new
    // width calls for another number of columns.
    scroll_->viewport()->installEventFilter(this);
    outer->addWidget(scroll_, 1);
    // A lasting slot under the list. rebuild() empties it and puts a preview bar in while a
    // preview runs; otherwise it has no content and no margins.
    bar_ = new QWidget;
    bar_->setObjectName(u"theme-preview-holder"_s);
    new QVBoxLayout(bar_);
    bar_->layout()->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(bar_);

    if (shop_) {
        // The service is passed as a parameter rather than captured: a coroutine copies its
        // parameters into its frame, whereas captures live in the lambda object, which is gone
        // after this statement. The signals are connected just below, and the rebuild() at the end
        // of the constructor reads whatever has changed by then.
        async::detach([](ThemeShopService* shop) -> QCoro::Task<void> { co_await shop->refresh(); }(shop_),
                      u"ThemeShop"_s);
        connect(shop_, &ThemeShopService::ownedThemesChanged, this, &ThemeShopScreen::rebuild);
        connect(shop_, &ThemeShopService::pricesChanged, this, &ThemeShopScreen::rebuild);
    }
    if (FeatureDiscoveryService* discovery = locator::find<FeatureDiscoveryService>()) {
        discovery->markSeen(u"themes.row"_s);
        discovery->markSeen(u"themes.tab"_s);
        // Read once and kept for the page's life, so the dots stay on their cards through later
        // rebuilds.
        newDots_ = discovery->visitNewItems(NewItemsPage{u"themes"_s, {u"theme"_s}});
    }
    if (cubit_) {
        cubit_->listen(this, [this](const ThemeState&) { rebuild(); });
    }
    if (chatThemes_) {
        connect(chatThemes_, &ChatThemes::changed, this, &ThemeShopScreen::rebuild);
    }
    rebuild();
    if (featuredThemeId_) {
        QPointer<ThemeShopScreen> self(this);
        // Runs from the event loop, after the constructor has returned and the caller has had the
        // chance to place the page. An id the catalogue doesn't know ends it here. A theme that is
        // not owned is previewed first, which makes the cards anew through rebuild(), and only
        // then does the scrolling start.
        QTimer::singleShot(0, this, [self] {
            if (!self || !self->cubit_ || !self->cubit_->state().catalog.byId(*self->featuredThemeId_)) {
                return;
            }
            const ThemeSpec* spec = self->cubit_->state().catalog.byId(*self->featuredThemeId_);
            if (self->shop_ && !self->shop_->isOwned(spec->id)) {
                self->cubit_->preview(*spec);
            }
            self->reveal(0);
        });
    }
}

ThemePreviewCard* ThemeShopScreen::featuredCard() const {
    return featured_;
}

ThemeShopScreen::~ThemeShopScreen() {
    // A preview never outlives the shop (the page usually ended it when it was left).
    if (!left_ && cubit_ && cubit_->state().preview) {
        cubit_->endPreview();
    }
}

void ThemeShopScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Navigator* navigator = Navigator::of(this);
    // showEvent() can come many times, for instance when the page is covered and shown again, so
    // watching_ keeps the connection below to one. Without a navigator or a matching route the
    // flag stays false and the next show tries again.
    if (watching_ || !navigator) {
        return;
    }
    Route* mine = nullptr;
    for (Route* route : navigator->routes()) {
        // The route's content may be this page or a widget wrapped around it. isAncestorOf() is
        // false for the widget itself, so both tests are needed.
        if (route->content() && (route->content() == this || route->content()->isAncestorOf(this))) {
            mine = route;
        }
    }
    if (!mine) {
        return;
    }
    watching_ = true;
    // Leaving the page ends its preview at once: the page itself may be deleted only after its exit
    // animation, when another theme shop may already show a preview of its own.
    QPointer<Route> route(mine);
    connect(navigator, &Navigator::routesChanged, this, [this, navigator, route] {
        // The QPointer becomes null when the route is deleted, which counts as having left, just
        // like a route that is no longer in the list. left_ makes the rest run once, however many
        // route changes follow.
        if (left_ || (route && navigator->routes().contains(route.data()))) {
            return;
        }
        left_ = true;
        if (cubit_ && cubit_->state().preview) {
            cubit_->endPreview();
        }
    });
}

// Brings the featured card into view, one step per turn of the event loop so that layout can
// settle in between. It ends when the card is found, when the list is at its bottom, or after
// kRevealFrames attempts.
void ThemeShopScreen::reveal(int attempt) {
    if (attempt >= kRevealFrames) {
        return;
    }
    QPointer<ThemeShopScreen> self(this);
    // After the end of the next frame.
    QTimer::singleShot(0, this, [self, attempt] {
        if (!self) {
            return;
        }
        self->revealFrames_ = attempt + 1;
        QScrollBar* bar = self->scroll_->verticalScrollBar();
        // isVisible() means shown, not within the viewport: a card that is scrolled out of sight
        // still passes once the page is on screen.
        if (self->featured_ && self->featured_->isVisible()) {
            // Measured in the scrolled content, so the position doesn't depend on how far the list
            // is scrolled now. The card's top is to rest 30 % down the viewport: at y 1000 with a
            // viewport 600 high the target is 820, kept within the scroll bar's range.
            const QPoint at = self->featured_->mapTo(self->scroll_->widget(), QPoint(0, 0));
            const int target =
                std::clamp(int(at.y() - 0.3 * self->scroll_->viewport()->height()), 0, bar->maximum());
            auto* move = new QPropertyAnimation(bar, "value", self);
            move->setDuration(450);
            move->setEasingCurve(QEasingCurve::OutCubic);
            move->setStartValue(bar->value());
            move->setEndValue(target);
            move->start(QAbstractAnimation::DeleteWhenStopped);
            return;
        }
        if (bar->value() >= bar->maximum()) {
            return;
        }
        // Steps down by less than a full viewport, 480 for a height of 600, and tries again.
        bar->setValue(
            std::clamp(bar->value() + int(0.8 * self->scroll_->viewport()->height()), 0, bar->maximum()));
        self->reveal(attempt + 1);
    });
}

// The viewport, not the page, is what the grid is measured in: it takes its size only after the
// page has had its own resize (when the page is shown, or the scroll bar comes or goes).
bool ThemeShopScreen::eventFilter(QObject* watched, QEvent* event) {
    // Widths that give the same number of columns need no new cards, because the grid's equal
    // stretch shares out the room. builtWidth_ is the width of the last rebuild, so the comparison
    // is with what is on screen.
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize &&
        columnsFor(gridWidthIn(scroll_->viewport()->width())) != columnsFor(gridWidthIn(builtWidth_))) {
        rebuild();
    }
    return QWidget::eventFilter(watched, event);
}

// Makes the list and the preview bar anew from the cubit, the shop and the chat themes. What the
// old widgets alone know, the scroll position and the keyboard focus, has to be read before they
// are deleted and put back at the end.
void ThemeShopScreen::rebuild() {
    if (!cubit_) {
        return;
    }
    const AppLocalizations& l10n = AppLocalizations::of(this);
    const ZtTokens tokens = zt(this);
    const ThemeState& state = cubit_->state();
    builtWidth_ = scroll_->viewport()->width();
    const int scrolled = scroll_->verticalScrollBar()->value();
    // The tiles are made anew below: the keyboard's place goes to the same tile in the new ones (or
    // to the page), else it would be nowhere and neither Tab nor Escape would reach the page again.
    const QWidget* focused = QApplication::focusWidget();
    const bool focusedHere = focused && ((scroll_->widget() && scroll_->widget()->isAncestorOf(focused)) ||
                                         bar_->isAncestorOf(focused));
    const QString focusedName = focusedHere ? focused->objectName() : QString();

    // The theme in use. For a chat it is the chat's theme, or none when the chat has no theme of
    // its own; for the app it is the selection, or none under automatic, where the tile above the
    // grids shows the choice instead.
    std::optional<QString> current;
    if (chatId_) {
        if (chatThemes_) {
            if (const std::optional<ThemeSpec> theme = chatThemes_->themeFor(*chatId_)) {
                current = theme->id;
            }
        }
    } else if (state.selectedId != ThemeState::kAuto) {
        current = state.selectedId;
    }
    // A preview moves the highlight but not the "in use" status. With A selected and B being
    // previewed, A keeps its label and B gets the highlight.
    const std::optional<QString> highlighted = state.preview ? std::optional(state.preview->id) : current;

    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 0);
    column->setSpacing(12);
    if (!chatId_) {
        column->addWidget(automaticTile(state.isAuto() && !state.preview));
    }
    column->addWidget(followMadeText(text(l10n.themeFreeSection(), content, true, 1.15, tokens.colors.ink),
                                     &AppLocalizations::themeFreeSection));
    column->addWidget(grid(state.catalog.free(), current, highlighted));
    column->addWidget(followMadeText(text(l10n.themePremiumSection(), content, true, 1.15, tokens.colors.ink),
                                     &AppLocalizations::themePremiumSection));
    column->addWidget(
        followMadeText(text(l10n.themePremiumSubtitle(), content, false, 0.95, tokens.colors.inkMuted),
                       &AppLocalizations::themePremiumSubtitle));
    column->addWidget(grid(state.catalog.paid(), current, highlighted));
    column->addSpacing(state.preview ? 120 : 24);
    column->addStretch(1);
    auto* box = new ContentBox(1040, content);
    // QScrollArea deletes the widget it held before, and with it the old cards and automatic tile.
    scroll_->setWidget(box);
    scroll_->verticalScrollBar()->setValue(scrolled);

    QLayout* holder = bar_->layout();
    // takeAt() hands the item over and an item doesn't own its widget, so both are deleted here.
    while (QLayoutItem* item = holder->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (state.preview) {
        holder->addWidget(previewBar(*state.preview));
    }
    if (focusedHere) {
        // An empty name must not reach findChild(), where it would match any child. Only the new
        // list is searched, and the scroll area takes the focus when nothing there has the name.
        QWidget* again = focusedName.isEmpty() ? nullptr : box->findChild<QWidget*>(focusedName);
        (again ? again : static_cast<QWidget*>(scroll_))->setFocus(Qt::OtherFocusReason);
    }
}

QWidget* ThemeShopScreen::grid(const QList<ThemeSpec>& themes, const std::optional<QString>& current,
                               const std::optional<QString>& highlighted) {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    auto* box = new QWidget;
    auto* layout = new QGridLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(int(kSpacing));
    const double width = gridWidthIn(builtWidth_);
    const int columns = columnsFor(width);
    const double height = cardHeight(width, TextScale::of(this));
    for (qsizetype i = 0; i < themes.size(); ++i) {
        const ThemeSpec& spec = themes.at(i);
        ThemeCardStatus status = ThemeCardStatus::locked;
        // The order matters: a theme in use is usually owned too, and "in use" has to win. Without
        // the shop service, free themes count as owned.
        if (current && spec.id == *current) {
            status = ThemeCardStatus::inUse;
        } else if (shop_ ? shop_->isOwned(spec.id) : spec.isFree()) {
            status = ThemeCardStatus::owned;
        }
        const QString label = status == ThemeCardStatus::inUse   ? l10n.themeInUse()
                              : status == ThemeCardStatus::owned ? l10n.themeOwned()
                                                                 : QString();
        // A copy, because the tap callback lives as long as the card while spec refers into the
        // caller's list.
        const QString id = spec.id;
        auto* card = new ThemePreviewCard(
            spec, status, label, shop_ ? shop_->priceOf(id) : int(spec.price),
            highlighted && *highlighted == id, [this, id] { tap(id); }, box);
        // Rounded up, so a fractional height doesn't cut the card's last pixel row.
        card->setFixedHeight(int(std::ceil(height)));
        if (featuredThemeId_ && id == *featuredThemeId_) {
            featured_ = card;
        }
        // A new theme's card goes into the grid inside a dot widget. featured_ still points at the
        // card itself, which is why reveal() maps its position through the parents.
        QWidget* cell = card;
        if (newDots_.contains(id)) {
            NewFeatureDot::Options options;
            options.semanticLabel = l10n.featureBadgeNew();
            cell = new NewFeatureDot(true, card, options, box);
        }
        layout->addWidget(cell, int(i / columns), int(i % columns));
    }
    // Equal stretch also for columns without a card: a single theme in a three-column grid keeps
    // about a third of the width instead of filling the row.
    for (int c = 0; c < columns; ++c) {
        layout->setColumnStretch(c, 1);
    }
    return box;
}

QWidget* ThemeShopScreen::automaticTile(bool selected) {
    const ThemeCatalog& catalog = cubit_->state().catalog;
    return new AutomaticTile(
        catalog.light(), catalog.dark(), selected, [this] { tap(ThemeState::kAuto); }, this);
}

QWidget* ThemeShopScreen::previewBar(const ThemeSpec& spec) {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    const ZtTokens tokens = zt(this);
    auto* bar = new QWidget;
    bar->setObjectName(u"theme-preview-bar"_s);
    bar->setAutoFillBackground(true);
    followRole(bar, QPalette::Window, tokens.overlay());
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(8);
    QLabel* label =
        followMadeText(text(l10n.themePreviewing(spec.name), bar, true, 1.0, tokens.colors.ink),
                       [a = spec.name](const AppLocalizations& t) { return t.themePreviewing(a); });
    label->setObjectName(u"theme-previewing"_s);
    row->addWidget(label, 1);
    auto* cancel = new QPushButton(bar);
    followText(cancel, &AppLocalizations::cancel);
    cancel->setObjectName(u"theme-preview-cancel"_s);
    cancel->setProperty(ZtStyle::kButtonKind, u"text"_s);
    // busy_ is read while the bar is built, so runUnlock() has to call rebuild() after changing it
    // for the buttons and the spinner to follow.
    cancel->setEnabled(!busy_);
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (cubit_) {
            cubit_->endPreview();
        }
    });
    row->addWidget(cancel);
    const QString id = spec.id;
    auto* unlockButton = new QPushButton(bar);
    // The price is fixed in this text when the bar is made. A change of prices leads to a rebuild
    // and so to a new button, and runUnlock() asks for the price again when it is pressed.
    followText(unlockButton, [a = shop_ ? shop_->priceOf(id) : int(spec.price)](const AppLocalizations& t) {
        return t.themeUnlockFor(a);
    });
    unlockButton->setObjectName(u"theme-unlock"_s);
    unlockButton->setProperty(ZtStyle::kButtonKind, u"filled"_s);
    unlockButton->setEnabled(!busy_);
    if (busy_) {
        auto* spinner = new ProgressSpinner(16, 2, tokens.colors.onPrimary, unlockButton);
        spinner->move(10, 10);
    } else {
        setThemedIcon(unlockButton, Glyph::lock, &ThemeColors::onPrimary, 18);
    }
    connect(unlockButton, &QPushButton::clicked, this, [this, id] { unlock(id); });
    row->addWidget(unlockButton);
    return bar;
}

void ThemeShopScreen::tap(const QString& themeId) {
    if (!cubit_) {
        return;
    }
    // Automatic is a choice and not a catalogue entry, so it is handled before the lookup, which
    // would otherwise decide its fate.
    if (themeId == ThemeState::kAuto) {
        async::detach(apply(themeId), u"ThemeShop"_s);
        return;
    }
    const ThemeSpec* spec = cubit_->state().catalog.byId(themeId);
    if (!spec) {
        return;
    }
    // An owned theme is applied at once. Any other is only previewed, and the way to buying it is
    // the bar that the preview brings up.
    if (shop_ ? shop_->isOwned(themeId) : spec->isFree()) {
        async::detach(apply(themeId), u"ThemeShop"_s);
    } else {
        cubit_->preview(*spec);
    }
}

// The id is taken by value because the coroutine may go on after the caller's string is gone.
// Without a chat the theme becomes the app's selection. With one it goes to that chat alone, so
// the app-wide preview is ended first.
QCoro::Task<void> ThemeShopScreen::apply(QString themeId) {
    QPointer<ThemeShopScreen> self(this);
    ThemeCubit* cubit = cubit_;
    if (!chatId_) {
        QCoro::Task<void> selecting = cubit->select(themeId);
        co_await std::move(selecting);
        co_return;
    }
    cubit->endPreview();
    if (chatThemes_) {
        QCoro::Task<void> selecting = chatThemes_->select(*chatId_, themeId);
        co_await std::move(selecting);
    }
}

void ThemeShopScreen::unlock(const QString& themeId) {
    if (busy_) {
        return;
    }
    async::detach(runUnlock(themeId), u"ThemeShop"_s);
}

QCoro::Task<void> ThemeShopScreen::runUnlock(QString themeId) {
    if (!shop_ || !cubit_) {
        co_return;
    }
    QPointer<ThemeShopScreen> self(this);
    const int price = shop_->priceOf(themeId);
    // An unknown balance, or no credits service, counts as 0, so a theme with a price leads to the
    // dialog instead of an unlock. A balance equal to the price is enough: 150 credits buy a theme
    // for 150.
    const qint64 balance = credits_ ? credits_->balanceNotifier().value().value_or(0) : 0;
    if (balance < price) {
        QCoro::Task<bool> paywall = showInsufficientCreditsDialog(this, price);
        co_await std::move(paywall);
        co_return;
    }
    // Set before the rebuild, so that the new bar comes up disabled with its spinner, and unlock()
    // turns further presses away.
    busy_ = true;
    rebuild();
    // Copied before the first wait, since the message needs the name afterwards; the id stands in
    // if the catalogue has no such theme.
    const QString name =
        cubit_->state().catalog.byId(themeId) ? cubit_->state().catalog.byId(themeId)->name : themeId;
    try {
        QCoro::Task<void> unlocking = shop_->unlock(themeId);
        co_await std::move(unlocking);
        // The page may be deleted during any wait, so self is checked before members are touched
        // again. If it is gone after the unlock, the theme is not applied.
        if (self) {
            QCoro::Task<void> applying = apply(themeId);
            co_await std::move(applying);
        }
        if (self) {
            showTopSnackBar(self, AppLocalizations::of(self).themeUnlocked(name));
        }
    } catch (const ThemeUnlockException& e) {
        if (self) {
            const AppLocalizations& l10n = AppLocalizations::of(self);
            switch (e.failure()) {
                // The balance check above uses the amount known here, and the unlock can still be
                // refused. The dialog runs as its own task because co_await is not allowed in a
                // catch block; this also lets busy_ be cleared without waiting for the dialog.
                case ThemeUnlockFailure::insufficientCredits:
                    async::detach(
                        [](QPointer<ThemeShopScreen> at, int cost) -> QCoro::Task<void> {
                            if (at) {
                                co_await showInsufficientCreditsDialog(at, cost);
                            }
                        }(self, price),
                        u"Paywall"_s);
                    break;
                case ThemeUnlockFailure::notForSale:
                    showTopErrorSnackBar(self, l10n.themeNotForSale());
                    break;
                case ThemeUnlockFailure::offline:
                    showTopErrorSnackBar(self, l10n.noInternetConnectionPleaseCheck());
                    break;
                case ThemeUnlockFailure::generic:
                    showTopErrorSnackBar(self, l10n.themeUnlockFailed());
                    break;
            }
        }
    } catch (...) {
        if (self) {
            self->busy_ = false;
            self->rebuild();
        }
        throw;
    }
    // Reached after success and after the failures handled above, so the bar becomes usable again
    // in either case.
    if (self) {
        busy_ = false;
        rebuild();
    }
}

QCoro::Task<void> ThemeShopScreen::open(QWidget* context, std::optional<QString> featuredThemeId,
                                        std::optional<QString> chatId) {
    Navigator* navigator = Navigator::of(context);
    if (!navigator) {
        co_return;
    }
    // The route's builder holds the context weakly. If it is gone when the page is made, the
    // parent is null and the constructor takes its theme and texts from the page itself.
    QPointer<QWidget> parent(context);
    async::SharedResult<QVariant> left = navigator->push(
        std::make_unique<PageRoute>(RouteSettings{u"theme_shop"_s, {}}, [featuredThemeId, chatId, parent] {
            return new ThemeShopScreen(featuredThemeId, chatId, parent.data());
        }));
    co_await left;
}

void openThemeShopFrom(Navigator& navigator) {
    QPointer<Navigator> holder(&navigator);
    navigator.push(std::make_unique<PageRoute>(RouteSettings{u"theme_shop"_s, {}}, [holder] {
        return new ThemeShopScreen(u"hallows_eve"_s, std::nullopt, holder.data());
    }));
    // The list is a copy taken after the push, so removing routes doesn't disturb the loop. The
    // first and the last entry stay: of home, a, b and shop, indices 1 and 2 are removed, and
    // going back from the shop leads to home.
    const QList<Route*> routes = navigator.routes();
    for (qsizetype i = 1; i + 1 < routes.size(); ++i) {
        navigator.removeRoute(routes.at(i));
    }
}

}  // namespace zt

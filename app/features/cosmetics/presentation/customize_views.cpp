/*
 * Builds the widgets the customize screen shows for cosmetic items: previews, a strip of tiles, a
 * shrinking preview and a buy bar. The strip gets its inputs once, makes its tiles when it first
 * learns its width, and makes them again when that width changes. Each item tile takes a preview
 * that animates only if the item is chosen, and a click hands the item to the caller's callback.
 * Nothing here stores a new choice: the look of a tile is fixed at construction, so showing
 * another choice means building a new strip. Animation times come from the clock in libs/async.
 */
#include "features/cosmetics/presentation/customize_views.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/cosmetics/avatar_decoration.h"
#include "core/cosmetics/bubble_sample.h"
#include "core/cosmetics/card_frame_sample.h"
#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/cosmetics/nameplate_decoration.h"
#include "core/cosmetics/profile_effect_layer.h"
#include "core/cosmetics/shader_images.h"
#include "core/cosmetics/step_image.h"
#include "core/layout/text_scale.h"
#include "core/theme/color_utils.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/label_face.h"
#include "core/widgets/new_feature_mark.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "features/cosmetics/presentation/credit_price.h"
#include "features/cosmetics/presentation/customize_state.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/clock.h"

namespace zt {

namespace {

QLabel* textLabel(const QString& text, const QColor& color, int px, bool bold, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    setLabelFace(label, px, bold ? QFont::Bold : QFont::Normal, color);
    return label;
}

// A rounded surface box with a profile effect filling it.
class EffectBox final : public QWidget {
public:
    // The layer is parented to this box, which therefore owns it. Callers read `size()` straight
    // after construction, so the fixed size has to be set here.
    EffectBox(const std::optional<QString>& id, bool animate, QSize size) {
        setFixedSize(size);
        new cosmetics::ProfileEffectLayer(id, animate, 0, 10, this);
    }

protected:
    // Qt paints a parent before its children, so this surface ends up underneath the effect layer.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(zt(this).colors.surface);
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
    }
};

// Feeds one id into one of the decoration's two slots: the border slot for `border`, the effect
// slot for any other kind. Both callers get here through their `default` branch, so a kind without
// its own case there is treated as an avatar effect. Without an avatar factory an empty widget
// stands in for the face. A radius of 24 gives a 48 × 48 face.
QWidget* avatarPreview(CosmeticKind kind, const std::optional<QString>& id, double radius, bool animate,
                       const CustomizeAvatar& avatar) {
    QWidget* face = avatar ? avatar(radius) : new QWidget;
    face->setFixedSize(int(2 * radius), int(2 * radius));
    const bool border = kind == CosmeticKind::border;
    return new cosmetics::AvatarDecoration(face, radius, border ? id : std::nullopt,
                                           border ? std::nullopt : id, animate, true);
}

}  // namespace

QWidget* customizeSection(const QString& title, const std::optional<QString>& hint, QWidget* content,
                          QWidget* parent) {
    const ZtTokens t = zt(parent);
    auto* section = new QWidget(parent);
    auto* column = new QVBoxLayout(section);
    // The bottom margin of 20 is what separates one section from the next.
    column->setContentsMargins(0, 0, 0, 20);
    column->setSpacing(6);
    column->addWidget(textLabel(title, t.colors.ink, 16, true, section));
    if (hint) {
        QLabel* h = textLabel(*hint, t.colors.inkMuted, 12, false, section);
        h->setWordWrap(true);
        column->addWidget(h);
    }
    // A section may consist of its heading alone, so null content is accepted.
    if (content != nullptr) {
        column->addWidget(content);
    }
    return section;
}

// The result has no parent yet. `CustomizeTile` adopts it, and any other caller has to do the
// same.
QWidget* customizeTilePreview(CosmeticKind kind, const std::optional<QString>& id, double tileWidth,
                              bool animate, const CustomizeAvatar& avatar, const QString& sample) {
    switch (kind) {
        case CosmeticKind::nameplate:
            // The nameplate follows the tile less 16 px, within 56 to 120: a tile of 92 gives 76,
            // one of 60 gives 56, one of 200 gives 120.
            return new NameplateSample(id, std::clamp(tileWidth - 16, 56.0, 120.0), 44, animate);
        case CosmeticKind::cardFrame: {
            // The sample scales its miniature card to its own size.
            auto* frame = new cosmetics::CardFrameSample(id, animate);
            // The size must be fixed before the next statement, because the snapshot view is given
            // `frame->size()`.
            frame->setFixedSize(72, 64);
            return animate ? static_cast<QWidget*>(frame)
                           : new cosmetics::StillSnapshotView(frame, frame->size());
        }
        case CosmeticKind::bubble:
            return new cosmetics::BubbleSample(id, sample, std::nullopt, 12, animate);
        case CosmeticKind::profileEffect: {
            // A painted scene is costly even at its still time: a tile not picked shows one picture.
            QWidget* effect = new EffectBox(id, animate, QSize(72, 60));
            return animate ? effect : new cosmetics::StillSnapshotView(effect, effect->size());
        }
        default:
            return avatarPreview(kind, id, 24, animate, avatar);
    }
}

// Animates whatever the item is, unlike the tile previews, so no snapshot view is needed. Sizes
// are set per kind: the nameplate is 64 × 34, the card frame and profile effect are 44 × 44, and
// the avatar face is 32 × 32 inside its decoration.
QWidget* customizeThumbnail(const CosmeticItem& item, const CustomizeAvatar& avatar, const QString& sample) {
    switch (item.kind) {
        case CosmeticKind::nameplate:
            return new NameplateSample(item.id, 64, 34, true);
        case CosmeticKind::cardFrame: {
            auto* frame = new cosmetics::CardFrameSample(item.id, true);
            frame->setFixedSize(44, 44);
            return frame;
        }
        case CosmeticKind::bubble:
            return new cosmetics::BubbleSample(item.id, sample, std::nullopt, 11, true);
        case CosmeticKind::profileEffect:
            return new EffectBox(item.id, true, QSize(44, 44));
        default:
            return avatarPreview(item.kind, item.id, 16, true, avatar);
    }
}

// ---- CustomizeTile ----

CustomizeTile::CustomizeTile(double width, const QString& label, bool selected, QWidget* preview,
                             QWidget* mark, QWidget* parent)
    : QAbstractButton(parent), selected_(selected), preview_(preview), mark_(mark) {
    // The width is rounded down so that a row of tiles cannot outgrow the strip: 92.5 becomes 92.
    // The resize event this causes is held back by Qt until the tile is shown, by which time
    // `label_` exists and `resizeEvent` may use it.
    setFixedSize(int(std::floor(width)), int(CustomizeStrip::kTileHeight));
    setCursor(Qt::PointingHandCursor);
    setCheckable(false);
    // The accessible name keeps the full label. `resizeEvent` shortens from it each time, so a
    // text that was already cut is never cut again.
    setAccessibleName(label);
    setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
    const ZtTokens t = zt(this);
    if (preview_) {
        preview_->setParent(this);
        // The preview, the label and the mark all let the mouse through. Otherwise a press on one
        // of them could miss the button underneath.
        preview_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    label_ = textLabel(label, t.colors.ink, 12, selected, this);
    label_->setAlignment(Qt::AlignCenter);
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (mark_) {
        mark_->setParent(this);
        mark_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

CustomizeTile::~CustomizeTile() = default;

// Starts the ease from the other look, or skips it when it is already over. A tile built 200 ms
// after the pick is past the 180 ms, so it drops its timer and paints its final look.
void CustomizeTile::changedAt(qint64 changedAtMs) {
    changedAtMs_ = changedAtMs;
    // Comparing doubles exactly works here: once the time is up, progress is clamped to 1 and
    // `selectedAmount` yields exactly 1.0 or 0.0.
    if (selectedAmount() == (selected_ ? 1.0 : 0.0)) {
        frames_.reset();
        return;
    }
    if (!frames_) {
        frames_ = async::defaultClock().createTimer([this] {
            // The repaint is requested before the end test, so the last tick still paints the
            // final look before the timer stops.
            update();
            if (selectedAmount() == (selected_ ? 1.0 : 0.0)) {
                frames_->cancel();
            }
        });
    }
    frames_->startRepeating(16);
    update();
}

// Quadratic ease-out computed from the clock at the moment of asking, so late or dropped frames do
// not stretch the change. Halfway, at 90 ms, p is 0.5 and the eased value is 0.75: a newly
// selected tile shows 0.75, the one losing the selection 0.25. A negative `changedAtMs_` means no
// change was announced, and the target is returned at once.
double CustomizeTile::selectedAmount() const {
    const double target = selected_ ? 1 : 0;
    if (changedAtMs_ < 0) {
        return target;
    }
    const double p =
        std::clamp(double(async::defaultClock().monotonicMs() - changedAtMs_) / double(kChangeMs), 0.0, 1.0);
    const double eased = 1 - (1 - p) * (1 - p);
    return selected_ ? eased : 1 - eased;
}

QSize CustomizeTile::sizeHint() const {
    return size();
}

// Stacks three bands by hand. At the tile height of 132 the preview is centred in y 6 to 70, the
// label fills 88 to 110 and the mark starts at 110 with at most 18 px, ending by 128.
void CustomizeTile::resizeEvent(QResizeEvent*) {
    const int w = width();
    if (preview_) {
        // A plain widget without a layout reports an invalid size hint; the size it was given is
        // used then.
        const QSize hint = preview_->sizeHint().isValid() ? preview_->sizeHint() : preview_->size();
        const QSize s = hint.boundedTo(QSize(w - 4, 64));
        preview_->setGeometry(QRect(QPoint((w - s.width()) / 2, 6 + (64 - s.height()) / 2), s));
    }
    const QString text =
        label_->fontMetrics().elidedText(accessibleName(), Qt::ElideRight, std::max(10, w - 12));
    label_->setText(text);
    label_->setGeometry(6, height() - 18 - 26, w - 12, 22);
    if (mark_) {
        const QSize s = mark_->sizeHint().boundedTo(QSize(w - 8, 18));
        mark_->setGeometry(QRect(QPoint((w - s.width()) / 2, height() - 18 - 4), s));
    }
}

void CustomizeTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ZtTokens t = zt(this);
    // The inset of 1 px is half the pen width, which keeps the whole 2 px stroke inside the tile.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double r = t.borderRadius(14);
    const double a = selectedAmount();
    QColor on = t.colors.primaryContainer;
    on.setAlphaF(0.5);
    QColor off = t.colors.surfaceMuted;
    off.setAlphaF(0.4);
    // Fill and outline both follow the same amount, so they change together. At 0 the outline is
    // fully transparent, at 1 it is full primary.
    painter.setBrush(lerpColor(off, on, a));
    // The border is always 2 px wide, so a selection never changes the size.
    painter.setPen(QPen(withAlpha(t.colors.primary, a), 2));
    painter.drawRoundedRect(box, r, r);
}

// ---- FittedPreview ----

FittedPreview::FittedPreview(QWidget* child, bool fitHeight, int padding, QWidget* parent)
    : QWidget(parent), child_(child), fitHeight_(fitHeight), padding_(padding) {
    setObjectName(QStringLiteral("fitted-preview"));
    if (child_ != nullptr) {
        child_->setParent(this);
        // `setParent` hides a widget, so the child has to be shown again explicitly.
        child_->show();
        // Every decoration in it says when its picture moved.
        for (CosmeticTicking* ticking : child_->findChildren<CosmeticTicking*>()) {
            connect(ticking, &CosmeticTicking::ticked, this, [this] {
                // At scale 1 the child paints itself on screen, so a repaint from here would be
                // wasted.
                if (scale_ < 1) {
                    update();
                }
            });
        }
    }
    connect(&cosmetics::ShaderImages::instance(), &cosmetics::ShaderImages::ready, this, [this] {
        if (scale_ < 1) {
            update();
        }
    });
    // Only created here. `place` decides when it runs, because it is needed just while the preview
    // is scaled and visible.
    refresh_ = async::defaultClock().createTimer([this] { update(); });
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(!fitHeight_);
    setSizePolicy(policy);
}

FittedPreview::~FittedPreview() = default;

// Takes the tighter of the two ratios and never goes above 1. A child of 400 × 300 in an area of
// 200 × 100 gets 0.5 by width alone, and 1/3 when the height counts too. A child without a size
// gets 1, which avoids dividing by zero; an area made negative by padding counts as 0.
double FittedPreview::scaleFor(QSizeF natural, QSizeF area, bool fitHeight) {
    if (!(natural.width() > 0) || !(natural.height() > 0)) {
        return 1;
    }
    double s = std::min(1.0, std::max(0.0, area.width()) / natural.width());
    if (fitHeight) {
        s = std::min(s, std::max(0.0, area.height()) / natural.height());
    }
    return s;
}

// The size the child wants, unaffected by the scale. The minimum size is included because a widget
// with a fixed size can have a smaller hint.
QSize FittedPreview::natural() const {
    if (child_ == nullptr) {
        return {};
    }
    const QSize hint = child_->sizeHint();
    return hint.isValid() ? hint.expandedTo(child_->minimumSize()) : child_->size();
}

// Centres the scaled child horizontally, and vertically too when the height is fitted. For a
// widget of 300 × 200 with padding 10 and a child of 400 × 200, the scale is 0.75 and the drawing
// 300 × 150, at x 0 and y 10 + (180 − 150) / 2 = 25.
QRectF FittedPreview::target() const {
    const QSizeF n = QSizeF(natural()) * scale_;
    const double areaTop = padding_;
    const double areaHeight = fitHeight_ ? height() - 2.0 * padding_ : n.height();
    return QRectF(QPointF((width() - n.width()) / 2, areaTop + std::max(0.0, (areaHeight - n.height()) / 2)),
                  n);
}

// A scaled child is parked away from where it is drawn, so `mapFrom` would give wrong positions;
// the drawing's transform is undone instead. With the drawing at (0, 25) and scale 0.75, the point
// (150, 100) becomes (200, 100) in the child.
QPointF FittedPreview::toChild(QPointF position) const {
    if (scale_ >= 1 || !(scale_ > 0)) {
        return child_ != nullptr ? QPointF(child_->mapFrom(this, position.toPoint())) : position;
    }
    return (position - target().topLeft()) / scale_;
}

// Computes its own scale instead of reading `scale_`, since a layout asks about widths that are
// not applied yet. A child of 400 × 200 at width 300 with padding 10 needs 150 + 20 = 170.
// Rounding up keeps the last partial row of pixels.
int FittedPreview::heightForWidth(int width) const {
    const QSize n = natural();
    const double s = scaleFor(n, QSizeF(width, 0), false);
    return int(std::ceil(n.height() * s)) + 2 * padding_;
}

QSize FittedPreview::sizeHint() const {
    const QSize n = natural();
    return QSize(n.width(), n.height() + 2 * padding_);
}

// Chooses between the two modes and has to run whenever this widget or the child changes size:
// painting, `target` and `toChild` all rely on the `scale_` set here.
void FittedPreview::place() {
    if (child_ == nullptr) {
        return;
    }
    const QSize n = natural();
    scale_ = scaleFor(n, QSizeF(width(), height() - 2.0 * padding_), fitHeight_);
    if (scale_ >= 1) {
        refresh_->cancel();
        child_->setGeometry(target().toRect());
    } else {
        // Out of this rectangle nothing of it paints on screen; it is drawn through the scale.
        child_->setGeometry(QRect(QPoint(-n.width() - 1, 0), n));
        // A hidden preview needs no refreshing. The Show event calls `place` again, which starts
        // the timer then.
        if (isVisible()) {
            refresh_->startRepeating(kRefreshMs);
        }
    }
    update();
}

bool FittedPreview::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    switch (event->type()) {
        case QEvent::LayoutRequest:  // the child changed its size
            // The hint of this widget derives from the child's, so the surrounding layout must be
            // told. `place` is called as well because the outer size may stay the same, and then
            // no resize event would follow.
            updateGeometry();
            place();
            break;
        case QEvent::Show:
            place();
            break;
        case QEvent::Hide:
            refresh_->cancel();
            break;
        default:
            break;
    }
    return handled;
}

void FittedPreview::resizeEvent(QResizeEvent*) {
    place();
}

void FittedPreview::paintEvent(QPaintEvent*) {
    if (child_ == nullptr || scale_ >= 1 || !(scale_ > 0)) {
        return;  // live, or no room at all
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF to = target();
    // Translating comes first, while one unit is still one pixel of this widget. Scaled first, an
    // offset of 25 at 0.75 would land at 18.75.
    painter.translate(to.topLeft());
    painter.scale(scale_, scale_);
    child_->render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
}

// ---- CustomizeMoreTile ----

CustomizeMoreTile::CustomizeMoreTile(double width, const QString& text, QWidget* parent)
    : QAbstractButton(parent) {
    setFixedSize(int(std::floor(width)), int(CustomizeStrip::kTileHeight));
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
}

void CustomizeMoreTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ZtTokens t = zt(this);
    const double r = t.borderRadius(14);
    painter.setPen(QPen(t.colors.primary, 1));
    painter.setBrush(Qt::NoBrush);
    // Half a pixel of inset centres the 1 px outline on whole pixels, so it stays sharp and inside
    // the tile.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    const QIcon icon = glyphIcon(Glyph::cart, t.colors.primary, 28);
    icon.paint(&painter, QRect((width() - 28) / 2, 28, 28, 28));
    QFont f = font();
    f.setPixelSize(std::max(1, int(std::lround(12 * TextScale::of(this)))));
    painter.setFont(f);
    painter.setPen(t.colors.primary);
    const QFontMetrics metrics(f);
    // The text starts 8 px below the icon and gets at most three lines. At the tile height of 132
    // the area is also capped at 64 px, so it ends at 128 even with large text.
    const QRect area(8, 64, width() - 16, std::min(3 * metrics.lineSpacing(), height() - 68));
    painter.drawText(area, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text());
}

// ---- CustomizeStripView ----

CustomizeStripView::CustomizeStripView(Inputs inputs, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)) {
    // No tile is made yet because the width is unknown. `builtWidth_` starts at −1, so the first
    // resize event triggers the build.
    setObjectName(QStringLiteral("customize-strip-") + wireName(inputs_.kind));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QList<CustomizeTile*> CustomizeStripView::tiles() const {
    return findChildren<CustomizeTile*>(QString(), Qt::FindDirectChildrenOnly);
}

// Counts the cells `build` will make: the items, None, and get-more when there is a callback. With
// 5 items and get-more that is 7 cells; a width of 400 has 4 columns, hence 2 rows and 2 × 132 +
// 10 = 274. The two must keep counting alike, or rows get cut off.
int CustomizeStripView::heightForWidth(int width) const {
    const int n = CustomizeStrip::columns(width);
    const int count = int(inputs_.items.size()) + 1 + (inputs_.getMore ? 1 : 0);
    const int rows = (count + n - 1) / n;
    return int(rows * CustomizeStrip::kTileHeight + std::max(0, rows - 1) * CustomizeStrip::kGap);
}

QSize CustomizeStripView::sizeHint() const {
    return QSize(400, heightForWidth(400));
}

void CustomizeStripView::resizeEvent(QResizeEvent*) {
    // Tiles have fixed sizes derived from the width, so a new width needs new tiles. A change of
    // height alone, which `place` can cause through its minimum height, only repositions them.
    if (width() != builtWidth_) {
        build(width());
    }
    place();
}

void CustomizeStripView::build(double width) {
    qDeleteAll(cells_);
    cells_.clear();
    builtWidth_ = width;
    columns_ = CustomizeStrip::columns(width);
    const double w = CustomizeStrip::tileWidth(width);
    const ZtTokens t = zt(this);
    const AppLocalizations& texts = AppLocalizations::of(this);

    auto* none = new QLabel;
    setThemedPixmap(none, Glyph::block, &ThemeColors::inkMuted, 28);
    auto* noneTile = followMadeText(new CustomizeTile(w, texts.none(), !inputs_.chosen, none, nullptr, this),
                                    &AppLocalizations::none);
    noneTile->setObjectName(QStringLiteral("customize-tile-none-") + wireName(inputs_.kind));
    // Nothing eases without a pick or when the pick kept the same id. Since the pick's own time is
    // passed on, tiles rebuilt in the middle of the ease carry on from there rather than starting
    // over.
    const bool picked = inputs_.changedAtMs >= 0 && inputs_.previous != inputs_.chosen;
    // None changes its look only when one side of the pick was none. Going from one item to
    // another leaves it alone.
    if (picked && (!inputs_.previous || !inputs_.chosen)) {
        noneTile->changedAt(inputs_.changedAtMs);
    }
    connect(noneTile, &QAbstractButton::clicked, this, [this] {
        if (inputs_.pick) {
            inputs_.pick(std::nullopt);
        }
    });
    cells_.append(noneTile);

    for (const CosmeticItem& item : inputs_.items) {
        const bool selected = inputs_.chosen == item.id;
        QWidget* mark = nullptr;
        if (inputs_.owned.contains(item.id)) {
            auto* check = new QLabel;
            setThemedPixmap(check, Glyph::checkCircle, &ThemeColors::primary, 16);
            mark = check;
        } else {
            // The caller's price takes precedence over the one stored in the item.
            mark = new CreditPrice(inputs_.priceOf ? inputs_.priceOf(item.id) : item.price);
        }
        auto* tile = new CustomizeTile(
            w, item.name, selected,
            customizeTilePreview(item.kind, item.id, w, selected, inputs_.avatar, texts.bubbleSampleShort()),
            mark);
        tile->setObjectName(QStringLiteral("customize-tile-") + item.id);
        // Two item tiles at most take part: the one that lost the selection and the one that
        // gained it.
        if (picked && (inputs_.previous == item.id || selected)) {
            tile->changedAt(inputs_.changedAtMs);
        }
        connect(tile, &QAbstractButton::clicked, this, [this, item] {
            if (inputs_.pick) {
                inputs_.pick(item);
            }
        });
        NewFeatureDot::Options options;
        options.semanticLabel = texts.featureBadgeNew();
        auto* dot = new NewFeatureDot(inputs_.newIds.contains(item.id), tile, options, this);
        // The dot is the grid cell here, not the tile, so it needs the tile's size for the spacing
        // to come out right.
        dot->setFixedSize(tile->size());
        cells_.append(dot);
    }

    if (inputs_.getMore) {
        auto* more = followMadeText(new CustomizeMoreTile(w, texts.shopGetMore(), this),
                                    &AppLocalizations::shopGetMore);
        more->setObjectName(QStringLiteral("customize-get-more-") + wireName(inputs_.kind));
        connect(more, &QAbstractButton::clicked, this, [this] { inputs_.getMore(); });
        cells_.append(more);
    }
    for (QWidget* cell : cells_) {
        // Children added to a parent that is already visible stay hidden until they are shown.
        cell->show();
    }
    updateGeometry();
}

// Fills row by row: with 4 columns, cell 5 goes to row 1, column 1. The fraction is dropped after
// multiplying, so rounding does not add up along a row.
void CustomizeStripView::place() {
    const double w = CustomizeStrip::tileWidth(width());
    for (int i = 0; i < cells_.size(); ++i) {
        const int row = i / std::max(1, columns_);
        const int col = i % std::max(1, columns_);
        cells_[i]->move(int(col * (w + CustomizeStrip::kGap)),
                        int(row * (CustomizeStrip::kTileHeight + CustomizeStrip::kGap)));
    }
    setMinimumHeight(heightForWidth(width()));
}

// ---- CustomizeBuyBar ----

CustomizeBuyBar::CustomizeBuyBar(const CosmeticItem& item, int price, bool busy, std::function<void()> buy,
                                 QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("customize-buy-bar"));
    const ZtTokens t = zt(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 12);
    auto* button = new QPushButton(this);
    // Name and price are copied into the function because it can run again for another language,
    // after `item` is gone.
    followText(button,
               [a1 = item.name, a2 = price](const AppLocalizations& t) { return t.unlockCosmetic(a1, a2); });
    button->setObjectName(QStringLiteral("customize-buy"));
    button->setProperty(ZtStyle::kButtonKind, QStringLiteral("filled"));
    button->setMinimumHeight(48);
    // A disabled button gives no clicks, so a purchase in progress cannot be started twice from
    // this bar.
    button->setEnabled(!busy);
    if (busy) {
        auto* spinner = new ProgressSpinner(18, 2, t.colors.onPrimary, button);
        // Placed by hand inside the button: 15 centres the 18 px spinner in the minimum height of
        // 48.
        spinner->move(16, 15);
    } else {
        setThemedIcon(button, Glyph::diamond, &ThemeColors::onPrimary, 20);
    }
    connect(button, &QPushButton::clicked, this, [buy = std::move(buy)] {
        if (buy) {
            buy();
        }
    });
    row->addWidget(button);
}

}  // namespace zt

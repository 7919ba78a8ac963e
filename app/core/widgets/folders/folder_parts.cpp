/*
 * Builds the rows and overlay pieces of a list that can be reordered by dragging folders. Each row
 * factory wraps its data in a PaintedRow under a kind number; the delegate for that kind reads the
 * data back, measures it in layout, and later paints from the same data plus the layout it made.
 * Measuring and painting repeat the same paddings and line heights, so a change to one needs the
 * same change in the other. Drag highlights come through a shared FolderDropState read at paint
 * time, and animations are computed from a start time and the current time. The scroller at the
 * end is the one part here that runs a timer.
 */
#include "core/widgets/folders/folder_parts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "core/images/app_images.h"
#include "core/images/instant_image.h"
#include "core/platform/platform_motion.h"
#include "core/theme/color_utils.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/effects.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/row_picture.h"
#include "libs/async/clock.h"

namespace zt {

namespace {

// These sizes are used by layout, hit testing and painting alike. The mosaic and disc sizes also
// depend on the offsets in folderMosaicOffset: the largest offset, 16, plus a 28 px disc just
// reaches 44.
constexpr double kMosaic = 44;
constexpr double kDisc = 28;
constexpr double kButton = 40;

QFont font(double px, QFont::Weight weight) {
    QFont f;
    // The size is cut to a whole number of pixels, so 12.9 would give 12.
    f.setPixelSize(int(px));
    f.setWeight(weight);
    return f;
}

// Multiplies the colour's own alpha instead of replacing it, so a theme colour that is already
// translucent stays so: alpha 0.5 times 0.7 gives 0.35.
QColor timesAlpha(QColor colour, double alpha) {
    colour.setAlphaF(colour.alphaF() * alpha);
    return colour;
}

// Rounded up so stacked lines never get less room than the font needs. Layout and paint both go
// through this, which keeps their sums equal.
double lineHeight(const QFont& f) {
    return std::ceil(QFontMetricsF(f).height());
}

// Quadratic ease that is slow at both ends: 0.25 gives 0.125, 0.5 gives 0.5 and 0.75 gives 0.875.
// The clamp holds a time before the start at 0 and one past the end at 1.
double easeInOut(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2;
}

// The result of FolderRowCardKind::layout. The other methods of that delegate cast to it
// unchecked, so they must be given a layout made there. A null entry in the pictures keeps the
// place of a member without an address, so indexes still match the initials.
struct CardLayout : PaintedRowLayout {
    QRectF card;
    QList<std::shared_ptr<InstantImagePaint>> pictures;  // the mosaic's, with a list
};

// Built on the first call and then kept, so measuring and painting many rows does not construct
// the font again; the same holds for the two fonts below.
const QFont& nameFont() {
    static const QFont f = font(15, QFont::Bold);
    return f;
}
const QFont& smallFont() {
    static const QFont f = font(12, QFont::Normal);
    return f;
}
const QFont& countsFont() {
    static const QFont f = font(12, QFont::DemiBold);
    return f;
}

}  // namespace

// Compares all fields of the struct. A new field needs a term here too, or two cards that differ
// only in it count as equal.
bool FolderRowCardData::operator==(const FolderRowCardData& o) const {
    return folderId == o.folderId && keyPrefix == o.keyPrefix && hoverKey == o.hoverKey &&
           expanded == o.expanded && turnedAtMs == o.turnedAtMs && name == o.name && time == o.time &&
           counts == o.counts && preview == o.preview && unread == o.unread && pictures == o.pictures &&
           initials == o.initials && addTooltip == o.addTooltip && menuTooltip == o.menuTooltip &&
           chevronLabel == o.chevronLabel && margin == o.margin;
}

PaintedRow FolderRowCard::row(const QString& key, FolderRowCardData data) {
    return PaintedRow{key, kKind, std::make_shared<FolderRowCardData>(std::move(data))};
}

// The drop state is held as a plain pointer and must outlive the delegate; null turns off
// highlighting and dimming. The list is held in a QPointer, which becomes null when the list is
// destroyed.
FolderRowCardKind::FolderRowCardKind(FolderPictures pictures, const FolderDropState* drop, PaintedList* list)
    : pictures_(std::move(pictures)), drop_(drop), list_(list) {}

std::shared_ptr<PaintedRowLayout> FolderRowCardKind::layout(const PaintedRow& row,
                                                            const RowLayoutContext& context) const {
    const auto& d = dataAs<FolderRowCardData>(row);
    auto l = std::make_shared<CardLayout>();
    // Padding 10 above and below around the taller of the mosaic and the three text lines.
    double text = lineHeight(nameFont()) + 3 + lineHeight(countsFont());
    if (!d.preview.isEmpty()) {
        text += 2 + lineHeight(smallFont());
    }
    // With text 40 px high the mosaic decides and the card is 64 px; with 52 px of text it is 72
    // px. Paint repeats the text sum to centre the lines, so the two must change together.
    const double inner = std::max(kMosaic, text) + 20;
    // The width stops at zero when the side margins are wider than the row.
    l->card = QRectF(d.margin.left(), d.margin.top(),
                     std::max(0, context.width - d.margin.left() - d.margin.right()), inner);
    l->height = inner + d.margin.top() + d.margin.bottom();
    // Without a list there is no clock to fade on, so the layout's pictures stay empty and paint
    // asks the picture function instead.
    if (list_) {
        for (qsizetype i = 0; i < std::min<qsizetype>(3, d.pictures.size()); ++i) {
            if (d.pictures.at(i).isEmpty()) {
                l->pictures.append(nullptr);  // its initial
                continue;
            }
            InstantImageOptions options;
            // 24 px, the part of the disc left inside its 2 px ring.
            options.width = options.height = kDisc - 4;
            // Asked at the chat rows' thumbnail size, so both share one decoded picture.
            l->pictures.append(rowPicture(AppImages::thumbnail(d.pictures.at(i), context.pixelRatio, 48),
                                          options, list_->clock(), list_, row.key, true));
        }
    }
    return l;
}

// Measured from the card's right edge, so the width argument plays no part. For a card ending at x
// = 388 this box spans 308 to 348 and the menu box 348 to 388, both centred on the card's height.
QRectF FolderRowCardKind::addBox(const PaintedRowLayout& layout, int) {
    const QRectF card = static_cast<const CardLayout&>(layout).card;
    return QRectF(card.right() - 2 * kButton, card.center().y() - kButton / 2, kButton, kButton);
}

QRectF FolderRowCardKind::menuBox(const PaintedRowLayout& layout, int) {
    const QRectF card = static_cast<const CardLayout&>(layout).card;
    return QRectF(card.right() - kButton, card.center().y() - kButton / 2, kButton, kButton);
}

// True during the chevron's turn or while a picture is still moving. The time test is the same as
// in paint, so at exactly 180 ms both treat the turn as finished.
bool FolderRowCardKind::movingAt(const PaintedRow& row, const PaintedRowLayout& layout, qint64 nowMs) const {
    const auto& d = dataAs<FolderRowCardData>(row);
    if (d.turnedAtMs >= 0 && nowMs - d.turnedAtMs < FolderRowCard::kTurnMs) {
        return true;
    }
    const auto& pictures = static_cast<const CardLayout&>(layout).pictures;
    return std::any_of(pictures.begin(), pictures.end(),
                       [&](const auto& p) { return p && p->moving(nowMs); });
}

// The buttons lie inside the card, so they are tested before the card itself is reported. The
// margin around the card gives -1, and a point on the edge the two buttons share goes to add.
int FolderRowCardKind::hitTest(const PaintedRow&, const PaintedRowLayout& layout, QPointF local) const {
    const QRectF card = static_cast<const CardLayout&>(layout).card;
    if (!card.contains(local)) {
        return -1;
    }
    if (addBox(layout, 0).contains(local)) {
        return FolderRowCard::add;
    }
    if (menuBox(layout, 0).contains(local)) {
        return FolderRowCard::menu;
    }
    return FolderRowCard::card;
}

QString FolderRowCardKind::toolTipAt(const PaintedRow& row, const PaintedRowLayout& layout,
                                     QPointF local) const {
    const auto& d = dataAs<FolderRowCardData>(row);
    switch (hitTest(row, layout, local)) {
        case FolderRowCard::add:
            return d.addTooltip;
        case FolderRowCard::menu:
            return d.menuTooltip;
        // Covers both the card body and a miss, neither of which has a tooltip.
        default:
            return {};
    }
}

std::optional<Qt::CursorShape> FolderRowCardKind::cursorAt(const PaintedRow& row,
                                                           const PaintedRowLayout& layout,
                                                           QPointF local) const {
    const int part = hitTest(row, layout, local);
    if (part == FolderRowCard::add || part == FolderRowCard::menu) {
        return Qt::PointingHandCursor;
    }
    return std::nullopt;
}

void FolderRowCardKind::paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
                              const RowPaintContext& c) const {
    const auto& d = dataAs<FolderRowCardData>(row);
    const QRectF card = static_cast<const CardLayout&>(layout).card;
    const ZtTokens& tokens = *c.tokens;
    const bool dark = tokens.isDark();
    // The check for an empty key matters because the hovered key is empty too while nothing is
    // hovered; without it a card with no hover key would light up at rest.
    const bool highlighted = drop_ && !d.hoverKey.isEmpty() && drop_->hovered == d.hoverKey;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The opacity applies to everything drawn up to the final restore, so the whole card fades in
    // place, with its glyphs and text.
    if (drop_ && drop_->dimmedKey == row.key) {
        painter.setOpacity(0.35);
    }
    const qreal radius = tokens.borderRadius(12);
    if (dark) {
        // Lifted like a standard card; the fill is translucent, so the shadow lies only around it.
        effects::paintBoxShadowsAround(painter, card, radius, effects::elevationOneShadows());
    }
    if (highlighted) {
        painter.setPen(QPen(tokens.colors.primary, 2));
        painter.setBrush(timesAlpha(tokens.colors.primaryContainer, 0.7));
    } else {
        // The scheme's secondary container is the palette's primary container.
        painter.setPen(dark ? Qt::NoPen : QPen(tokens.colors.line, 1));
        painter.setBrush(timesAlpha(tokens.colors.primaryContainer, dark ? 0.32 : 0.45));
    }
    // The half pixel inset keeps the 1 px border inside the card, because a pen is centred on its
    // path. The 2 px highlight border reaches half a pixel beyond it.
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    // The faint hover wash is left out on a highlighted card, so the drop colour stays unmixed.
    if (c.hovered && !highlighted) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(timesAlpha(tokens.colors.ink, 0.04));
        painter.drawRoundedRect(card, radius, radius);
    }

    // Chevron: a quarter turn while expanded, turning over 180 ms.
    double turn = d.expanded ? 1 : 0;
    if (d.turnedAtMs >= 0 && c.nowMs - d.turnedAtMs < FolderRowCard::kTurnMs) {
        // At 45 of 180 ms the time is 0.25 and the eased value 0.125, so an expanding chevron
        // stands at 11.25 degrees and a collapsing one, running backwards from 1, at 78.75.
        const double t = easeInOut(double(c.nowMs - d.turnedAtMs) / FolderRowCard::kTurnMs);
        turn = d.expanded ? t : 1 - t;
    }
    const QRectF chevron(card.left() + 4, card.center().y() - 12, 24, 24);
    // The origin moves to the chevron's centre so that the rotation turns the glyph in place. The
    // inner restore undoes both before the mosaic is drawn in row coordinates.
    painter.save();
    painter.translate(chevron.center());
    painter.rotate(90 * turn);
    paintGlyph(painter, Glyph::chevronRight, QRectF(-12, -12, 24, 24), tokens.colors.inkMuted);
    painter.restore();

    // Mosaic.
    const QPointF mosaicAt(chevron.right() + 2, card.center().y() - kMosaic / 2);
    QList<const QImage*> shown;
    const int count = int(std::min<qsizetype>(3, d.pictures.size()));
    const auto& cardLayout = static_cast<const CardLayout&>(layout);
    // Pictures prepared by layout take precedence. The list is empty without a PaintedList or when
    // the folder has no members, and both cases take the other branch. The raw pointers collected
    // here are borrowed from the layout for this one call.
    if (!cardLayout.pictures.isEmpty()) {
        QList<const InstantImagePaint*> instant;
        for (const auto& picture : cardLayout.pictures) {
            instant.append(picture.get());
        }
        paintFolderMosaic(painter, mosaicAt, shown, count, tokens, &instant, c.nowMs, d.initials);
    } else {
        QList<QImage> held;  // the pictures painted this time
        held.reserve(count);
        for (int i = 0; i < count; ++i) {
            const QString& url = d.pictures.at(i);
            // An empty address or a missing picture function leaves a null image, which the mosaic
            // shows as the member's initial.
            held.append(pictures_ && !url.isEmpty() ? pictures_(url, 48, c.pixelRatio) : QImage());
        }
        // The addresses are taken only once the list is complete, since an append that moved its
        // storage would leave earlier pointers dangling. The list must also stay in scope until
        // the mosaic is painted.
        for (const QImage& picture : held) {
            shown.append(picture.isNull() ? nullptr : &picture);
        }
        paintFolderMosaic(painter, mosaicAt, shown, count, tokens, nullptr, 0, d.initials);
    }

    // Body.
    const double left = mosaicAt.x() + kMosaic + 12;
    // The text ends where the add button begins. In a 400 px row with 12 px margins the chevron
    // spans 16 to 40, the mosaic 42 to 86, and the text 98 to 308, which is 210 px.
    const double right = card.right() - 2 * kButton;
    const double width = std::max(0.0, right - left);
    double textHeight = lineHeight(nameFont()) + 3 + lineHeight(countsFont());
    if (!d.preview.isEmpty()) {
        textHeight += 2 + lineHeight(smallFont());
    }
    double y = card.center().y() - textHeight / 2;
    const QFontMetricsF small(smallFont());
    // The time's width, with its 8 px gap, is set aside before the name is elided, so a long name
    // is shortened and the time is not. With 210 px for text and a 40 px time, the name gets at
    // most 162 px.
    const double timeWidth = d.time.isEmpty() ? 0 : small.horizontalAdvance(d.time) + 8;
    painter.setFont(nameFont());
    painter.setPen(tokens.colors.ink);
    const QFontMetricsF nameMetrics(nameFont());
    painter.drawText(QRectF(left, y, width - timeWidth, lineHeight(nameFont())),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(d.name, Qt::ElideRight, std::max(0.0, width - timeWidth)));
    if (!d.time.isEmpty()) {
        // The time follows directly after the name instead of standing at the right edge. The
        // minimum covers an elided name, whose full width would push the time too far right.
        const double nameWidth = std::min(nameMetrics.horizontalAdvance(d.name), width - timeWidth);
        painter.setFont(smallFont());
        painter.setPen(timesAlpha(tokens.colors.ink, 0.5));
        painter.drawText(QRectF(left + nameWidth + 8, y, timeWidth, lineHeight(nameFont())),
                         Qt::AlignLeft | Qt::AlignVCenter, d.time);
    }
    y += lineHeight(nameFont()) + 3;
    painter.setFont(countsFont());
    painter.setPen(tokens.colors.primary);
    painter.drawText(QRectF(left, y, width, lineHeight(countsFont())), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(countsFont()).elidedText(d.counts, Qt::ElideRight, width));
    y += lineHeight(countsFont()) + 2;
    if (!d.preview.isEmpty()) {
        painter.setFont(smallFont());
        painter.setPen(timesAlpha(tokens.colors.ink, 0.7));
        painter.drawText(QRectF(left, y, width, lineHeight(smallFont())), Qt::AlignLeft | Qt::AlignVCenter,
                         small.elidedText(d.preview, Qt::ElideRight, width));
    }
    if (d.unread > 0) {
        const QString text = d.unread > 99 ? QStringLiteral("99+") : QString::number(d.unread);
        const QFont badgeFont = font(11, QFont::Bold);
        // The badge has 5 px on each side of the number and is at least 18 px wide, so a single
        // narrow digit sits in a circle and longer text in a pill. Its right edge is fixed 8 px
        // before the add button, so it grows to the left.
        const double w = std::max(18.0, QFontMetricsF(badgeFont).horizontalAdvance(text) + 10);
        const QRectF badge(right - 8 - w, card.top() + 4, w, 18);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tokens.notice());
        painter.drawRoundedRect(badge, 9, 9);
        painter.setFont(badgeFont);
        painter.setPen(tokens.onNotice());
        painter.drawText(badge, Qt::AlignCenter, text);
    }

    // Buttons.
    paintGlyph(painter, Glyph::add, addBox(layout, c.width).adjusted(9, 9, -9, -9), tokens.colors.inkMuted);
    // Insetting the 40 px box by 9 on each side draws a 22 px glyph, while hit testing still uses
    // the full box.
    paintGlyph(painter, Glyph::moreVert, menuBox(layout, c.width).adjusted(9, 9, -9, -9),
               tokens.colors.inkMuted);
    painter.restore();
}

// A lone disc is centred, since (44 - 28) / 2 is 8. For more members the index is clamped into the
// table, so an index above 2 lands on the third place.
QPointF folderMosaicOffset(int index, int count) {
    if (count <= 1) {
        return QPointF(8, 8);
    }
    static const QPointF places[] = {QPointF(0, 0), QPointF(16, 4), QPointF(6, 16)};
    return places[std::clamp(index, 0, 2)];
}

void paintFolderMosaic(QPainter& painter, QPointF origin, const QList<const QImage*>& pictures, int count,
                       const ZtTokens& tokens, const QList<const InstantImagePaint*>* instant, qint64 nowMs,
                       const QStringList& initials) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor container =
        tokens.colors.primaryContainer.isValid() ? tokens.colors.primaryContainer : tokens.colors.primary;
    // The cap matches the three places there are. Zero or a negative count takes the folder glyph
    // branch, where 11 + 22 + 11 fills the 44 px disc.
    count = std::min(count, 3);
    if (count <= 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(container);
        painter.drawEllipse(QRectF(origin, QSizeF(kMosaic, kMosaic)));
        const QColor on = tokens.colors.onPrimaryContainer.isValid() ? tokens.colors.onPrimaryContainer
                                                                     : tokens.colors.onPrimary;
        paintGlyph(painter, Glyph::folder, QRectF(origin + QPointF(11, 11), QSizeF(22, 22)), on);
        painter.restore();
        return;
    }
    // The first picture on top: draw from the last.
    for (int i = count - 1; i >= 0; --i) {
        // The full disc is filled with the surface colour and the content is drawn 2 px further
        // in, so the uncovered rim becomes the ring that separates overlapping discs.
        const QRectF disc(origin + folderMosaicOffset(i, count), QSizeF(kDisc, kDisc));
        painter.setPen(Qt::NoPen);
        painter.setBrush(tokens.colors.surface);
        painter.drawEllipse(disc);
        const QRectF inner = disc.adjusted(2, 2, -2, -2);
        QPainterPath clip;
        clip.addEllipse(inner);
        // Saved for each disc because the clip must be gone before the next disc's ring is filled,
        // or that ring would be cut to this circle.
        painter.save();
        painter.setClipPath(clip);
        // The lists may be shorter than the count. A place past the end of either one falls
        // through to the initial, and a missing initial leaves just the folder colour.
        const QImage* picture = i < pictures.size() ? pictures.at(i) : nullptr;
        if (instant && i < instant->size() && instant->at(i)) {
            // The folder colour goes underneath first, so there is something behind a picture that
            // is still fading in.
            painter.fillRect(inner, container);
            instant->at(i)->paint(painter, inner, nowMs);
        } else if (picture && !picture->isNull()) {
            // Cover fit, centred.
            const QSizeF size = QSizeF(picture->size()) / picture->devicePixelRatio();
            // The larger ratio makes the picture cover the circle. A 96 × 48 picture has ratios
            // 0.25 and 0.5 for the 24 px square, so it is drawn at 48 × 24 and the clip hides 12
            // px on each side.
            const double scale = std::max(inner.width() / size.width(), inner.height() / size.height());
            const QSizeF drawn = size * scale;
            painter.drawImage(QRectF(inner.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn),
                              *picture);
        } else {
            painter.fillRect(inner, container);
            if (const QString initial = initials.value(i); !initial.isEmpty()) {
                QFont f = painter.font();
                f.setPixelSize(11);
                f.setWeight(QFont::DemiBold);
                painter.setFont(f);
                painter.setPen(tokens.colors.onPrimaryContainer.isValid() ? tokens.colors.onPrimaryContainer
                                                                          : tokens.colors.onPrimary);
                painter.drawText(inner, Qt::AlignCenter, initial);
            }
        }
        painter.restore();
    }
    painter.restore();
}

// Dropping a folder into the gap before or after itself would not move it, so those two stay
// closed. While folder 2 is dragged, gaps 2 and 3 are closed and gaps 0, 1 and 4 are open.
bool FolderGap::isOpen(int gapIndex, int draggedIndex) {
    return draggedIndex >= 0 && gapIndex != draggedIndex && gapIndex != draggedIndex + 1;
}

PaintedRow folderGap(const QString& key, int gapIndex, int draggedIndex, qint64 openedAtMs) {
    auto d = std::make_shared<FolderGapData>();
    d->gapIndex = gapIndex;
    d->open = FolderGap::isOpen(gapIndex, draggedIndex);
    // A closed gap drops the time, so its data stays equal whatever time the caller passes.
    d->openedAtMs = d->open ? openedAtMs : -1;
    d->hoverKey = QStringLiteral("gap-") + QString::number(gapIndex);
    return PaintedRow{key, FolderGap::kKind, std::move(d)};
}

std::shared_ptr<PaintedRowLayout> FolderGapKind::layout(const PaintedRow& row,
                                                        const RowLayoutContext&) const {
    auto l = std::make_shared<PaintedRowLayout>();
    // The layout takes the final height at once; the opening animation is left to shownHeight, so
    // no new layout is needed as the gap grows.
    l->height = dataAs<FolderGapData>(row).open ? FolderGap::kHeight : 0;
    return l;
}

double FolderGapKind::estimatedHeight(const PaintedRow& row, int) const {
    return dataAs<FolderGapData>(row).open ? FolderGap::kHeight : 0;
}

// Grows linearly up to the layout's height: 30 of 120 ms shows 5.5 of 22 px. The clamp gives 0
// when the current time is still before the opening time.
double FolderGapKind::shownHeight(const PaintedRow& row, const PaintedRowLayout& layout, qint64 nowMs) const {
    const auto& d = dataAs<FolderGapData>(row);
    if (!d.open || d.openedAtMs < 0 || nowMs - d.openedAtMs >= FolderGap::kOpenMs) {
        return layout.height;
    }
    return layout.height * std::clamp(double(nowMs - d.openedAtMs) / FolderGap::kOpenMs, 0.0, 1.0);
}

bool FolderGapKind::movingAt(const PaintedRow& row, const PaintedRowLayout&, qint64 nowMs) const {
    const auto& d = dataAs<FolderGapData>(row);
    // The exact opposite of the test for rest in shownHeight, so the gap reports movement just as
    // long as its height is changing.
    return d.open && d.openedAtMs >= 0 && nowMs - d.openedAtMs < FolderGap::kOpenMs;
}

int FolderGapKind::hitTest(const PaintedRow& row, const PaintedRowLayout& layout, QPointF local) const {
    // Measured against the full height even while the strip is opening. The lower edge is
    // excluded, so a point on the boundary does not also count for this row.
    return dataAs<FolderGapData>(row).open && local.y() >= 0 && local.y() < layout.height ? 0 : -1;
}

void FolderGapKind::paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout&,
                          const RowPaintContext& c) const {
    const auto& d = dataAs<FolderGapData>(row);
    if (!d.open || c.height <= 0) {
        return;
    }
    const bool hovered = drop_ && drop_->hovered == d.hoverKey;
    const double h = hovered ? 4 : 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(hovered ? c.tokens->colors.primary : c.tokens->colors.line);
    // The line is inset 24 px on each side, so a 400 px row gets a 352 px line, and it stays
    // centred as the height changes.
    painter.drawRoundedRect(QRectF(24, c.height / 2 - h / 2, std::max(0, c.width - 48), h), 2, 2);
    painter.restore();
}

PaintedRow UnfiledHeader::row(const QString& key, UnfiledHeaderData data) {
    return PaintedRow{key, kKind, std::make_shared<UnfiledHeaderData>(std::move(data))};
}

std::shared_ptr<PaintedRowLayout> UnfiledHeaderKind::layout(const PaintedRow& row,
                                                            const RowLayoutContext&) const {
    const auto& d = dataAs<UnfiledHeaderData>(row);
    auto l = std::make_shared<PaintedRowLayout>();
    // The 8 px above and below the line are the same insets that paint takes off the box, which
    // leaves the label exactly its line height.
    l->height = d.margin.top() + 8 + lineHeight(font(14, QFont::Medium)) + 8 + d.margin.bottom();
    return l;
}

void UnfiledHeaderKind::paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
                              const RowPaintContext& c) const {
    const auto& d = dataAs<UnfiledHeaderData>(row);
    const QRectF box(d.margin.left(), d.margin.top(), c.width - d.margin.left() - d.margin.right(),
                     layout.height - d.margin.top() - d.margin.bottom());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (drop_ && drop_->hovered == d.hoverKey) {
        painter.setPen(QPen(c.tokens->colors.primary, 1.5));
        painter.setBrush(timesAlpha(c.tokens->colors.primaryContainer, 0.5));
        painter.drawRoundedRect(box, c.tokens->borderRadius(10), c.tokens->borderRadius(10));
    }
    painter.setFont(font(14, QFont::Medium));
    painter.setPen(c.tokens->colors.inkMuted);
    painter.drawText(box.adjusted(8, 8, -8, -8), Qt::AlignLeft | Qt::AlignVCenter, d.label);
    painter.restore();
}

PaintedRow EmptyFolderHint::row(const QString& key, QString text) {
    auto d = std::make_shared<EmptyFolderHintData>();
    d->text = std::move(text);
    return PaintedRow{key, kKind, std::move(d)};
}

std::shared_ptr<PaintedRowLayout> EmptyFolderHintKind::layout(const PaintedRow& row,
                                                              const RowLayoutContext& context) const {
    const auto& d = dataAs<EmptyFolderHintData>(row);
    auto l = std::make_shared<PaintedRowLayout>();
    const QFontMetricsF metrics(smallFont());
    // The huge height lets the text wrap freely and be measured in full. The wrap width must equal
    // paint's, 40 px on the left and 24 px on the right, or the lines would break differently from
    // the measured ones. The minimum of 1 keeps it positive in a narrow row.
    const QRectF text =
        metrics.boundingRect(QRectF(0, 0, std::max(1, context.width - 64), 1e6), Qt::TextWordWrap, d.text);
    l->height = 4 + std::ceil(text.height()) + 8;
    return l;
}

void EmptyFolderHintKind::paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
                                const RowPaintContext& c) const {
    const auto& d = dataAs<EmptyFolderHintData>(row);
    painter.save();
    painter.setFont(smallFont());
    painter.setPen(c.tokens->colors.inkMuted);
    painter.drawText(QRectF(40, 4, c.width - 64, layout.height - 12), Qt::TextWordWrap | Qt::AlignLeft,
                     d.text);
    painter.restore();
}

QColor EasedColour::colourAt(qint64 nowMs) const {
    // A straight blend: the old colour at or before the start, the target from 200 ms on.
    return lerpColor(from_, to_, std::clamp(double(nowMs - startMs_) / kMs, 0.0, 1.0));
}

// Asking for a colour also updates the state, so a change of target starts its ease at the first
// paint that requests it.
QColor EasedColour::shownAt(const QColor& target, qint64 nowMs) {
    if (!held_ || PlatformMotion::animationsDisabled()) {
        from_ = to_ = target;
        // Dating the start one full duration back makes moving false straight away, so a colour
        // that jumps does not ask for more repaints.
        startMs_ = nowMs - kMs;
        held_ = true;
        return target;
    }
    if (target != to_) {
        // The colour on screen has to be read before the target is overwritten, since it is
        // computed from the old pair. If the target flips back after 100 ms, the new ease starts
        // from the halfway colour and takes a full 200 ms.
        from_ = colourAt(nowMs);
        to_ = target;
        startMs_ = nowMs;
    }
    return colourAt(nowMs);
}

bool EasedColour::moving(qint64 nowMs) const {
    return held_ && nowMs - startMs_ < kMs;
}

// In a 400 × 600 viewport at the origin the bar starts at (16, 460) and is 368 px wide. A viewport
// narrower than both insets gives zero width.
QRectF UnfileBar::boxIn(const QRectF& viewport) {
    return QRectF(viewport.left() + kSideInset, viewport.bottom() - kBottomInset - kHeight,
                  std::max(0.0, viewport.width() - 2 * kSideInset), kHeight);
}

void UnfileBar::paint(QPainter& painter, const QRectF& box, const QString& label, bool highlighted,
                      const ZtTokens& tokens, Colours* eased, qint64 nowMs) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = tokens.borderRadius(16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(timesAlpha(QColor(0, 0, 0), 0.18));
    painter.drawRoundedRect(box.translated(0, 3), radius, radius);
    QColor bar = highlighted ? tokens.colors.primary : tokens.colors.surfaceMuted;
    QColor ink = highlighted ? tokens.colors.onPrimary : tokens.colors.ink;
    QColor icon = highlighted ? tokens.colors.onPrimary : tokens.colors.inkMuted;
    if (eased) {
        // Each part has its own ease but gets the same time, so bar, text and icon change
        // together. The calls also record the new targets, so they belong in each paint while the
        // bar is shown.
        bar = eased->bar.shownAt(bar, nowMs);
        ink = eased->text.shownAt(ink, nowMs);
        icon = eased->icon.shownAt(icon, nowMs);
    }
    painter.setBrush(bar);
    painter.drawRoundedRect(box, radius, radius);
    const QRectF glyph(box.left() + 16, box.center().y() - 12, 24, 24);
    paintGlyph(painter, Glyph::driveFileMove, glyph, icon);
    const QFont f = font(14, QFont::Normal);
    painter.setFont(f);
    painter.setPen(ink);
    // The text runs from 12 px after the glyph to 16 px before the bar's end. A bar from 16 to 384
    // has its glyph at 32 to 56 and its text at 68 to 368.
    const QRectF text(glyph.right() + 12, box.top(), box.right() - 16 - glyph.right() - 12, box.height());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(f).elidedText(label, Qt::ElideRight, text.width()));
    painter.restore();
}

// The fixed parts add up to 54 px, so a label gets at most 206 px before the cap applies, and
// paint elides the rest. The font passed in should match the 14 px medium one used by paint, or
// the chip will not fit its text.
QSizeF FolderDragChip::sizeOf(const QString& label, const QFont& f) {
    const double text = QFontMetricsF(f).horizontalAdvance(label);
    const double width = std::min(kMaxWidth, 14 + 18 + 8 + text + 14);
    return QSizeF(width, std::max(18.0, lineHeight(f)) + 20);
}

void FolderDragChip::paint(QPainter& painter, const QRectF& box, Glyph icon, const QString& label,
                           const ZtTokens& tokens, EasedColour* eased, qint64 nowMs) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = tokens.borderRadius(14);
    painter.setPen(Qt::NoPen);
    painter.setBrush(timesAlpha(QColor(0, 0, 0), 0.22));
    painter.drawRoundedRect(box.translated(0, 4), radius, radius);
    // Only the fill is eased; glyph and text take the theme's colours directly.
    painter.setBrush(eased ? eased->shownAt(tokens.colors.surface, nowMs) : tokens.colors.surface);
    painter.drawRoundedRect(box, radius, radius);
    const QRectF glyph(box.left() + 14, box.center().y() - 9, 18, 18);
    paintGlyph(painter, icon, glyph, tokens.colors.primary);
    const QFont f = font(14, QFont::Medium);
    painter.setFont(f);
    painter.setPen(tokens.colors.ink);
    const QRectF text(glyph.right() + 8, box.top(), box.right() - 14 - glyph.right() - 8, box.height());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(f).elidedText(label, Qt::ElideRight, text.width()));
    painter.restore();
}

QPointF dragAboveFinger(QSizeF chip, QPointF anchor) {
    // A 100 × 40 chip for a pointer at (200, 300) is placed at (150, 244). Its bottom is then at
    // 284, 16 px above the pointer.
    return QPointF(anchor.x() - chip.width() / 2, anchor.y() - chip.height() * 1.4);
}

// The list is neither owned nor tracked, so it must stay alive as long as moves or ticks can
// arrive.
FolderDragScroller::FolderDragScroller(PaintedList* list) : list_(list) {}

FolderDragScroller::~FolderDragScroller() {
    // The timer's callback captures this object, so it has to be cancelled before the members go
    // away.
    stop();
}

// The speed rises linearly with the depth into the edge zone: 36 px from the top gives -7, and y =
// 564 in a 600 px list gives 7. The clamps hold a pointer beyond the list at full speed, 14.
double FolderDragScroller::speedFor(double y, double height) {
    if (y < kEdge) {
        return -(kEdge - std::clamp(y, 0.0, kEdge)) / kEdge * kTopSpeed;
    }
    if (y > height - kEdge) {
        return (std::clamp(y, height - kEdge, height) - (height - kEdge)) / kEdge * kTopSpeed;
    }
    return 0;
}

bool FolderDragScroller::running() const {
    return timer_ && timer_->isActive();
}

// Each move only updates the speed; the scrolling is done by the ticks, so the list keeps moving
// while the pointer rests in an edge zone. Comparing with exactly 0 works because speedFor returns
// a plain 0 between the zones.
void FolderDragScroller::moved(QPointF global) {
    if (!list_ || list_->height() <= 0) {
        return;
    }
    const QPointF local = list_->mapFromGlobal(global);
    speed_ = speedFor(local.y(), list_->height());
    if (speed_ == 0) {
        stop();
        return;
    }
    if (!timer_) {
        timer_ = list_->clock().createTimer([this] { tick(); });
    }
    // A running timer is left alone and picks up the new speed at its next tick, so frequent moves
    // do not restart its period.
    if (!timer_->isActive()) {
        timer_->startRepeating(kTickMs);
    }
}

// The timer object is kept for the next drag. Calling this before any timer exists, or twice, does
// no harm.
void FolderDragScroller::stop() {
    if (timer_) {
        timer_->cancel();
    }
    speed_ = 0;
}

void FolderDragScroller::tick() {
    if (!list_) {
        return;
    }
    // Starts from the list's current offset, so scrolling from elsewhere during the drag is kept.
    // At either end the target equals the offset and nothing is set, though the timer runs on
    // until the pointer leaves the zone or stop is called.
    const double target = std::clamp(list_->offset() + speed_, 0.0, list_->maxOffset());
    if (target != list_->offset()) {
        list_->setOffset(target);
    }
}

}  // namespace zt

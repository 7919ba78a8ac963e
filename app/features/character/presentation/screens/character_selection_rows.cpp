/*
 * Lays out and paints the rows of a character list without a widget for each row. Layout does the
 * measuring once, fixing the boxes, shortening the texts and fetching the picture, and paint then
 * draws from that result with the current time. Selection is animated without stored progress:
 * selectedAt derives it from the row's change time, and movingAt reports whether the row is still
 * changing. Paint, movingAt and hitTest must receive the layout made by the same delegate, since
 * the first two cast it without a check. The closing row has only a height.
 */
#include "features/character/presentation/screens/character_selection_rows.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "core/cosmetics/nameplate_art.h"
#include "core/images/instant_image.h"
#include "core/theme/color_utils.h"
#include "core/widgets/dressed_views.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/painted_list.h"
#include "features/character/presentation/widgets/character_row_parts.h"
#include "libs/canvas/raster_canvas.h"

namespace zt {

namespace {

// All in logical pixels. In a row 72 high the avatar runs from 16 to 56 both across and down, and
// the text starts at 70.
constexpr double kSide = 16;
constexpr double kAvatar = 40;
constexpr double kGap = 14;
constexpr double kMark = 24;
constexpr double kBadge = 16;

// Layout measures and paint draws with fonts from here. Sizes and weights must agree in both
// places, or a shortened text no longer fits its box.
QFont fontOf(int px, QFont::Weight weight) {
    QFont f;
    f.setPixelSize(px);
    f.setWeight(weight);
    return f;
}

// Holds the name shortened in both weights, because bold is wider and may need an earlier cut. A
// change of selection can then be painted without measuring again.
struct SelectLayout : PaintedRowLayout {
    QRectF avatar;
    QRectF mark;
    QRectF text;
    QString name;
    QString boldName;
    QString description;
    std::shared_ptr<InstantImagePaint> picture;  // null: the initial
};

}  // namespace

// The key is built first, while data still owns the row; data must not be null.
PaintedRow CharacterSelectRow::row(std::shared_ptr<CharacterSelectRowData> data) {
    const QString key = keyOf(data->id);
    return PaintedRow{key, kKind, std::move(data)};
}

PaintedRow CharacterSelectEnd::row() {
    return PaintedRow{QStringLiteral("character-select-end"), kKind, std::make_shared<PaintedRowData>()};
}

std::shared_ptr<PaintedRowLayout> CharacterSelectEndKind::layout(const PaintedRow&,
                                                                 const RowLayoutContext&) const {
    auto l = std::make_shared<PaintedRowLayout>();
    l->height = CharacterSelectEnd::kHeight;
    return l;
}

// The list is held by a guarded pointer that turns null with it. The other two are plain pointers
// and must outlive this delegate unless null.
CharacterSelectRowKind::CharacterSelectRowKind(PaintedList* list, DressedRows* dressed,
                                               const DressedRowTicker* ticker)
    : list_(list), dressed_(dressed), ticker_(ticker) {}

// The flag already holds the new state, so time runs from the opposite one. With a change at 1000
// and a duration of 150, at 1050 a newly selected row gives 0.33 and a newly unselected one 0.67.
double CharacterSelectRowKind::selectedAt(const CharacterSelectRowData& row, qint64 nowMs,
                                          qint64 durationMs) {
    const double target = row.selected ? 1 : 0;
    if (row.changedMs < 0 || durationMs <= 0) {
        return target;
    }
    // The clamp keeps a time before the change at the start and any later time at the end value.
    const double p = std::clamp(double(nowMs - row.changedMs) / double(durationMs), 0.0, 1.0);
    return row.selected ? p : 1 - p;
}

std::shared_ptr<PaintedRowLayout> CharacterSelectRowKind::layout(const PaintedRow& row,
                                                                 const RowLayoutContext& context) const {
    const auto& d = dataAs<CharacterSelectRowData>(row);
    auto l = std::make_shared<SelectLayout>();
    l->height = CharacterSelectRow::kHeight;
    const double h = l->height;
    l->avatar = QRectF(kSide, (h - kAvatar) / 2, kAvatar, kAvatar);
    l->mark = QRectF(context.width - kSide - kMark, (h - kMark) / 2, kMark, kMark);
    const double left = l->avatar.right() + kGap;
    // At a width of 360 the mark starts at 320 and the text box spans 70 to 306. In a very narrow
    // list the width stops at zero instead of turning negative.
    l->text = QRectF(left, 0, std::max(0.0, l->mark.left() - kGap - left), h);
    l->name = QFontMetricsF(fontOf(15, QFont::Medium)).elidedText(d.name, Qt::ElideRight, l->text.width());
    l->boldName = QFontMetricsF(fontOf(15, QFont::Bold)).elidedText(d.name, Qt::ElideRight, l->text.width());
    // Line breaks become spaces in a copy, so the description stays on one line and the row's data
    // is unchanged.
    l->description = QFontMetricsF(fontOf(13, QFont::Normal))
                         .elidedText(QString(d.description).replace(QLatin1Char('\n'), QLatin1Char(' ')),
                                     Qt::ElideRight, l->text.width());
    l->picture = characterRowPicture(list_, d.avatarUrl, kAvatar, context.pixelRatio, row.key);
    return l;
}

void CharacterSelectRowKind::paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
                                   const RowPaintContext& context) const {
    const auto& d = dataAs<CharacterSelectRowData>(row);
    const auto& l = static_cast<const SelectLayout&>(layout);
    const ZtTokens& tokens = *context.tokens;
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, context.width, l.height);

    // The animated container's tint under the backdrop.
    const double tint = selectedAt(d, context.nowMs, CharacterSelectRow::kTintMs);
    // Full selection gives an opacity of 0.10; a third of the way in, it is about 0.033.
    if (tint > 0) {
        painter.fillRect(box, withAlpha(tokens.colors.primary, 0.10 * tint));
    }
    // Without a ticker the backdrop is painted at the default time, so it does not advance.
    if (dressed_ != nullptr) {
        const DressedRowTime time = ticker_ != nullptr ? ticker_->time() : DressedRowTime{};
        dressed_->paintPlate(painter, box, d.nameplate, 0, time.seconds(), std::nullopt, context.pixelRatio,
                             row.key);
    }
    if (context.hovered) {
        painter.fillRect(box, withAlpha(tokens.colors.ink, 0.03));
    }

    paintCharacterFace(painter, l.avatar, l.picture.get(), d.name, context.nowMs, tokens);
    // The mark has its own, longer duration: 150 ms after a change the tint is complete while the
    // mark is at 0.75.
    const double mark = selectedAt(d, context.nowMs, CharacterSelectRow::kMarkMs);
    // The badge and the bold name follow the flag at once; only the tint and the trailing mark are
    // eased.
    if (d.selected) {
        // The badge: the check on a ring of the page's colour at the avatar's lower right.
        const QRectF badge(l.avatar.right() - kBadge + 2, l.avatar.bottom() - kBadge + 2, kBadge, kBadge);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tokens.colors.bg);
        painter.drawEllipse(badge.adjusted(-1.5, -1.5, 1.5, 1.5));
        paintGlyph(painter, Glyph::checkCircle, badge, tokens.colors.primary);
    }

    const bool hasDescription = !l.description.isEmpty();
    const double nameHeight = 20;
    const double lineHeight = 18;
    // Centres the text block. With a description it is 40 high and starts at 16; the name alone
    // starts at 26.
    const double top = (l.height - nameHeight - (hasDescription ? lineHeight + 2 : 0)) / 2;
    painter.setPen(tokens.colors.ink);
    painter.setFont(fontOf(15, d.selected ? QFont::Bold : QFont::Medium));
    painter.drawText(QRectF(l.text.left(), top, l.text.width(), nameHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     d.selected ? l.boldName : l.name);
    if (hasDescription) {
        painter.setPen(tokens.colors.inkMuted);
        painter.setFont(fontOf(13, QFont::Normal));
        painter.drawText(QRectF(l.text.left(), top + nameHeight + 2, l.text.width(), lineHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, l.description);
    }

    // The trailing mark cross-fades between the empty circle and the filled check.
    if (mark < 1) {
        // Save and restore confine the opacity to this glyph; otherwise the second mark and the
        // divider would inherit it.
        painter.save();
        painter.setOpacity(1 - mark);
        paintGlyph(painter, Glyph::circleOutline, l.mark, tokens.colors.inkMuted);
        painter.restore();
    }
    if (mark > 0) {
        painter.save();
        painter.setOpacity(mark);
        paintGlyph(painter, Glyph::checkCircle, l.mark, tokens.colors.primary);
        painter.restore();
    }

    painter.setPen(QPen(tokens.colors.line, 1));
    // Half a pixel up, the 1-wide line fills exactly the row's last unit, 71 to 72, and stays
    // inside the row.
    painter.drawLine(QPointF(kSide, l.height - 0.5), QPointF(context.width - kSide, l.height - 0.5));
}

// Tests against the mark's duration because it is the longer one and so covers the tint as well.
// After that only a picture that is still moving keeps the row active.
bool CharacterSelectRowKind::movingAt(const PaintedRow& row, const PaintedRowLayout& layout,
                                      qint64 nowMs) const {
    const auto& d = dataAs<CharacterSelectRowData>(row);
    if (d.changedMs >= 0 && nowMs - d.changedMs < CharacterSelectRow::kMarkMs) {
        return true;
    }
    const auto& l = static_cast<const SelectLayout&>(layout);
    return l.picture && l.picture->moving(nowMs);
}

// The whole row is a single target, whatever the x. The lower edge is excluded, so a point on the
// border belongs to one row only.
int CharacterSelectRowKind::hitTest(const PaintedRow&, const PaintedRowLayout& layout, QPointF local) const {
    return local.y() >= 0 && local.y() < layout.height ? 1 : -1;
}

// Goes through hitTest so that the hand cursor appears exactly where a click counts.
std::optional<Qt::CursorShape> CharacterSelectRowKind::cursorAt(const PaintedRow& row,
                                                                const PaintedRowLayout& layout,
                                                                QPointF local) const {
    return hitTest(row, layout, local) >= 1 ? std::optional(Qt::PointingHandCursor) : std::nullopt;
}

}  // namespace zt

/*
 * Lays out and paints the studio's rows, a grid of tiles and lines of text, directly with a
 * painter instead of a widget per tile. The layout step works out positions and wrapped names, and
 * painting, hit testing and accessibility then read that result, so all of them agree on where a
 * tile lies. A tile is known outside by its part number, its index plus one, in the hit test, the
 * keyboard focus and the accessible parts alike. Tile outlines come from a small cache of images,
 * while swatches are kept by key in a collection of their own, so their animation lasts across
 * rebuilt rows.
 */
#include "features/dice/presentation/screens/dice_studio_rows.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "core/layout/text_scale.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/progress_spinner.h"
#include "features/dice/presentation/widgets/dice_labels.h"
#include "features/dice/presentation/widgets/dice_theme_swatch.h"
#include "l10n/app_localizations.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// Offsets from the tile's top: the swatch begins 8 down, and the name's area starts 4 below the
// swatch. The badge line is placed from kNameTop as well, so changing one of these moves
// everything under it.
constexpr double kSwatchTop = 8;
constexpr double kNameTop = kSwatchTop + DiceStudioGridRow::kSwatch + 4;
constexpr double kRing = 28;

// Made by DiceStudioGridKind::layout and cast back without a check in cellBox and paint, so those
// must be given a layout from this kind. cell is a tile's width and tile its height.
struct GridLayout : PaintedRowLayout {
    QRectF content;
    double cell = 0;
    double tile = 0;
    // Runs parallel to the row's cells; a cell without a wrapped name still has an empty entry.
    QList<QStringList> names;  // per cell, at most two lines
};

struct TextLayout : PaintedRowLayout {
    QRectF box;  // the text's box (row coordinates)
    // Height of a single line, kept so that the dot can be centred on the first line of a longer
    // text.
    double firstLine = 0;
};

// Used for wrapping in the layout and for drawing in paint. Both need the same font, or names
// would break at one width and be drawn at another.
QFont nameFont(const DiceStudioStyle& style) {
    return diceFont(style.font, 0.85);
}

// The size is fixed at 9 pixels and does not follow the text scale.
QFont smallFont(bool bold) {
    QFont small;
    small.setPixelSize(9);
    small.setWeight(bold ? QFont::Bold : QFont::Normal);
    return small;
}

// At most two lines of `text` at `width`, the second cut with an ellipsis when the text goes on.
QStringList twoLines(const QString& text, const QFont& font, double width) {
    QStringList lines;
    if (text.isEmpty() || width <= 0) {
        return lines;
    }
    QTextLayout layout(text, font);
    layout.beginLayout();
    while (lines.size() < 2) {
        QTextLine line = layout.createLine();
        // An invalid line means the text is used up, so a short name gives one line.
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        // Only the second line can be cut. If it starts at character 12 and holds 10 of a text of
        // 30, then 22 < 30, so everything from 12 on is handed to elidedText, which fills the
        // width and ends in an ellipsis.
        if (lines.size() == 1 && line.textStart() + line.textLength() < text.size()) {
            lines.append(QFontMetricsF(font).elidedText(text.mid(line.textStart()), Qt::ElideRight, width));
        } else {
            // The space at a line break belongs to the line before it; trimming it keeps the
            // centred line from sitting off centre.
            lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
        }
    }
    layout.endLayout();
    return lines;
}

// Position within the spinner's cycle, from 0 up to just below 1; halfway through gives 0.5. It
// depends on the time alone, so all rings painted for the same moment turn in step.
double phaseAt(qint64 nowMs) {
    return double(nowMs % ProgressSpinner::kCycleMs) / ProgressSpinner::kCycleMs;
}

void paintBox(QPainter& painter, const QRectF& box, const ZtTokens& tokens, bool fill, const QColor& border,
              qreal width) {
    painter.setBrush(fill ? QBrush(tokens.colors.surface) : QBrush(Qt::NoBrush));
    painter.setPen(QPen(border, width));
    // A stroke lies half on each side of its path. Moving the path in by half the width, 1.25 for
    // a stroke of 2.5, keeps the whole outline inside the box, so a thicker outline does not
    // enlarge the tile.
    const qreal inset = width / 2;
    const qreal radius = tokens.borderRadius(12);
    painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), radius, radius);
}

}  // namespace

// A grid's tiles wear the same box at every place: each look is painted once per device place (the
// device scale and the box's fraction of a device pixel) into an image that is laid one to one, as
// stroking the rounded outline costs most of a tile's paint. The least recently used goes first.
class DiceStudioBoxes {
public:
    // Together the two limits bound the cache: an image of 1024 by 1024 takes 4 MiB at four bytes
    // a pixel, so 24 of them take at most 96 MiB.
    static constexpr size_t kPlaces = 24;
    static constexpr int kMaxSide = 1024;

    // Finds or makes the image for this look, moves it to the end of the list and lays it on the
    // device's pixel grid. Boxes that cannot be kept that way are drawn directly with the same
    // paintBox.
    void paint(QPainter& painter, const QRectF& box, const ZtTokens& tokens, bool fill, const QColor& border,
               qreal width) {
        // The painter's own transform and the device's pixel ratio: a widget's redirection moves both
        // the direct drawing and the image laid below by the same whole pixels.
        const double ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
        const QTransform device = painter.worldTransform() * QTransform::fromScale(ratio, ratio);
        const double scale = device.m11();
        // An image can stand in only for an upright box with one positive scale in both
        // directions. Rotation, shearing, mirroring or uneven scaling goes to direct drawing.
        if (device.type() > QTransform::TxScale || scale <= 0 || device.m22() != scale) {
            paintBox(painter, box, tokens, fill, border, width);
            return;
        }
        const QPointF at = device.map(box.topLeft());
        // The image starts one whole pixel above and to the left of the pixel holding the corner,
        // which leaves a margin for antialiasing. A corner at 10.25 gives origin 9 and phase 1.25;
        // a corner at 130.25 gives origin 129 and the same phase, so both share one image.
        const QPoint origin(int(std::floor(at.x())) - 1, int(std::floor(at.y())) - 1);
        // Holds everything that affects the pixels. A new input to paintBox has to be added here
        // too, or a stale image would be reused.
        const Look look{box.size(), tokens.colors.surface.rgba(), border.rgba(),
                        width,      tokens.borderRadius(12),      fill,
                        scale,      at - QPointF(origin)};
        auto found = std::find_if(kept_.begin(), kept_.end(), [&](const Kept& k) { return k.look == look; });
        if (found == kept_.end()) {
            // The phase is at least 1 and below 2, so three extra pixels leave room after the box
            // as well. A box 150 device pixels wide gets 153; with phase 1.25 it ends at 151.25.
            const QSize pixels(int(std::ceil(box.width() * scale)) + 3,
                               int(std::ceil(box.height() * scale)) + 3);
            if (pixels.width() > kMaxSide || pixels.height() > kMaxSide) {
                paintBox(painter, box, tokens, fill, border, width);
                return;
            }
            Kept made{look, QImage(pixels, QImage::Format_ARGB32_Premultiplied)};
            // A new QImage holds undefined pixels, and the area outside the rounded corners is not
            // painted over, so it has to be cleared first.
            made.image.fill(Qt::transparent);
            QPainter into(&made.image);
            // Render hints belong to each painter, so the hint set on the row's painter does not
            // reach this one.
            into.setRenderHint(QPainter::Antialiasing);
            // Scales first and then shifts by the phase, which is already in device pixels.
            into.setTransform(QTransform(scale, 0, 0, scale, look.phase.x(), look.phase.y()));
            paintBox(into, QRectF(QPointF(0, 0), box.size()), tokens, fill, border, width);
            into.end();
            if (kept_.size() >= kPlaces) {
                // The front is the entry unused for longest, because each use moves an entry to
                // the end.
                kept_.erase(kept_.begin());
            }
            kept_.push_back(std::move(made));
        } else if (std::next(found) != kept_.end()) {
            // Brings the found entry to the end and keeps the order of the others. A new entry is
            // appended there too, so back() below is right on both paths.
            std::rotate(found, std::next(found), kept_.end());
        }
        QImage& image = kept_.back().image;
        // As the box's own drawing leaves them, for what is drawn after it.
        painter.setBrush(fill ? QBrush(tokens.colors.surface) : QBrush(Qt::NoBrush));
        painter.setPen(QPen(border, width));
        painter.save();
        // With the transform cleared, a position is counted in units of the device's ratio: at
        // ratio 2, origin 9 becomes 4.5, which lands on device pixel 9. restore() afterwards
        // brings back the transform and keeps the brush and pen set above.
        painter.resetTransform();
        // Set at each use because the look records only the combined scale: a scale of 2 may come
        // from a ratio of 2 or from a painter enlarged twofold, and both find the same image.
        image.setDevicePixelRatio(ratio);
        painter.drawImage(QPointF(origin.x() / ratio, origin.y() / ratio), image);
        painter.restore();
    }

    qsizetype bytes() const {
        qsizetype sum = 0;
        for (const Kept& k : kept_) {
            sum += k.image.sizeInBytes();
        }
        return sum;
    }

private:
    struct Look {
        QSizeF size;
        QRgb fill;
        QRgb border;
        qreal width;
        qreal radius;
        bool filled;
        double scale;
        // Lets boxes at different places share an image when they fall on the same fraction of a
        // pixel.
        QPointF phase;  // the box's top-left within the image, in device pixels
        bool operator==(const Look&) const = default;
    };
    struct Kept {
        Look look;
        QImage image;
    };
    std::vector<Kept> kept_;  // most recent last
};

namespace {

// The swatch, the ring over it while busy, and the name below.
void paintSwatchAndName(QPainter& painter, const QRectF& box, const DiceStudioCell& cell,
                        const QStringList& name, const DiceStudioStyle& style,
                        const RowPaintContext& context) {
    const ZtTokens& tokens = *context.tokens;
    const QPointF swatchAt(box.center().x() - DiceStudioGridRow::kSwatch / 2, box.top() + kSwatchTop);
    // A cell may come without a swatch; its place then stays empty and the name keeps its
    // position.
    if (cell.swatch) {
        cell.swatch->paint(painter, swatchAt, context.nowMs);
    }
    if (cell.busy) {
        // Centres the ring on the swatch, over the picture already painted there.
        const double inset = (DiceStudioGridRow::kSwatch - kRing) / 2;
        ProgressSpinner::paintArc(painter, QRectF(swatchAt + QPointF(inset, inset), QSizeF(kRing, kRing)),
                                  2.5, tokens.colors.primary, phaseAt(context.nowMs));
    }
    const QFont font = nameFont(style);
    const QFontMetricsF metrics(font);
    // Four units are left free on each side, matching the cell width less 8 that the layout used
    // for wrapping.
    const QRectF area(box.left() + 4, box.top() + kNameTop, box.width() - 8, style.nameHeight());
    // Centres the lines in room meant for two. With an area of 34 and lines of 16, one line starts
    // 9 down and two lines start 1 down.
    double y = area.center().y() - metrics.height() * name.size() / 2;
    painter.setFont(font);
    painter.setPen(tokens.colors.ink);
    for (const QString& line : name) {
        painter.drawText(QRectF(area.left(), y, area.width(), metrics.height()), Qt::AlignCenter, line);
        y += metrics.height();
    }
}

// A glyph (or a ring) above a short text, the pair in the middle of the tile.
void paintCentred(QPainter& painter, const QRectF& box, const QString& text, const DiceStudioStyle& style,
                  const ZtTokens& tokens, double mark, double gap,
                  const std::function<void(const QRectF&)>& drawMark) {
    const QFont font = nameFont(style);
    const QFontMetricsF metrics(font);
    // Mark, gap and text are centred as one block. A mark of 28, a gap of 10 and a line of 16 make
    // 54, so the mark begins 27 above the middle. The text is drawn as one line and is not
    // wrapped.
    const double top = box.center().y() - (mark + gap + metrics.height()) / 2;
    drawMark(QRectF(box.center().x() - mark / 2, top, mark, mark));
    painter.setFont(font);
    painter.setPen(tokens.colors.ink);
    painter.drawText(QRectF(box.left(), top + mark + gap, box.width(), metrics.height()), Qt::AlignCenter,
                     text);
}

}  // namespace

// The order decides when several tests hold: a starter is named as such first, then a set's theme
// whatever its origin, then an uploaded picture. What is left counts as painted.
QString diceBadgeText(const DiceThemeSpec& theme, const AppLocalizations& texts) {
    if (theme.isStarter()) {
        return texts.diceBadgeStarter();
    }
    if (isDiceSetThemeId(theme.id)) {
        return texts.diceBadgeSet();
    }
    if (theme.origin == DiceArtOrigin::uploaded) {
        return texts.diceThemePhoto();
    }
    return texts.diceBadgePainted();
}

// ---- style and content box ----

DiceStudioStyle DiceStudioStyle::of(const QWidget* context) {
    return {context->font(), TextScale::of(context)};
}

int DiceStudioStyle::tileHeight() const {
    // Only the part that holds text grows with the scale: 138 at scale 1, and 91 + 62 = 153 at
    // scale 1.3. Rounding up keeps the text from losing a fraction of a line.
    return 91 + int(std::ceil(47 * textScale));
}

int DiceStudioStyle::nameHeight() const {
    // Room for the two lines of a name, the same for short names, so badges line up across a row.
    return int(std::ceil(34 * textScale));
}

QRectF DiceStudioContent::in(double width) {
    // Beyond kMaxWidth the content stops growing and is centred, the rest being split evenly
    // between both sides. A width smaller than the two paddings gives 0 rather than a negative
    // width. The height is 0, as callers use only the left edge and the width.
    const double box = std::min(width, kMaxWidth);
    const double left = (width - box) / 2;
    return QRectF(left + kPadding, 0, std::max(0.0, box - 2 * kPadding), 0);
}

// ---- grid rows ----

int DiceStudioGridRow::columnsFor(double contentWidth) {
    // The smallest number of columns that keeps a tile no wider than kMaxCell. n tiles and n - 1
    // gaps fill the width, so n must be at least (width + gap) / (kMaxCell + gap), rounded up. A
    // width of zero still gives one column.
    return std::max(1, int(std::ceil((contentWidth + kGap) / (kMaxCell + kGap))));
}

PaintedRow DiceStudioGridRow::row(const QString& key, QList<DiceStudioCell> cells, DiceStudioStyle style,
                                  int columns, double below) {
    auto data = std::make_shared<DiceStudioGridData>();
    data->cells = std::move(cells);
    data->style = std::move(style);
    // The layout divides by this number, so it is kept at one or more.
    data->columns = std::max(1, columns);
    data->below = below;
    return PaintedRow{key, kKind, data};
}

DiceStudioGridKind::DiceStudioGridKind(const QWidget* themed)
    : boxes_(std::make_shared<DiceStudioBoxes>()), themed_(themed) {}

DiceStudioGridKind::~DiceStudioGridKind() = default;

qsizetype DiceStudioGridKind::keptBytes() const {
    return boxes_->bytes();
}

std::shared_ptr<PaintedRowLayout> DiceStudioGridKind::layout(const PaintedRow& row,
                                                             const RowLayoutContext& context) const {
    const auto& data = dataAs<DiceStudioGridData>(row);
    auto layout = std::make_shared<GridLayout>();
    layout->content = DiceStudioContent::in(context.width);
    const int columns = data.columns;
    // The width left after the gaps is shared by the number of columns, not of cells, so the tiles
    // of a part-filled last row are as wide as those above. Very narrow rows give 0.
    layout->cell =
        std::max(0.0, (layout->content.width() - DiceStudioGridRow::kGap * (columns - 1)) / columns);
    layout->tile = data.style.tileHeight();
    // The space below belongs to the row but not to the tiles, so a click there hits nothing.
    layout->height = layout->tile + data.below;
    const QFont font = nameFont(data.style);
    for (const DiceStudioCell& cell : data.cells) {
        const bool named = cell.kind == DiceStudioCell::Kind::die || cell.kind == DiceStudioCell::Kind::set;
        layout->names.append(named ? twoLines(cell.name, font, layout->cell - 8) : QStringList());
    }
    return layout;
}

// Matches the height from layout exactly, because names are limited to two lines and a tile's
// height does not depend on the width.
double DiceStudioGridKind::estimatedHeight(const PaintedRow& row, int) const {
    const auto& data = dataAs<DiceStudioGridData>(row);
    return data.style.tileHeight() + data.below;
}

// The one place that turns a cell's index into a rectangle, in row coordinates. With the content
// at 16, tiles 100 wide and a gap of 10, index 2 begins at 16 + 2 * 110 = 236.
QRectF DiceStudioGridKind::cellBox(const PaintedRowLayout& base, int cell) {
    const auto& layout = static_cast<const GridLayout&>(base);
    return QRectF(layout.content.left() + cell * (layout.cell + DiceStudioGridRow::kGap), 0, layout.cell,
                  layout.tile);
}

// Draws each visible tile from its box outwards: outline, contents, then the focus layer, each
// over the one before.
void DiceStudioGridKind::paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& base,
                               const RowPaintContext& context) const {
    const auto& data = dataAs<DiceStudioGridData>(row);
    const auto& layout = static_cast<const GridLayout&>(base);
    const ZtTokens& tokens = *context.tokens;
    const QColor tertiary = themed_ ? diceTertiary(themed_) : tokens.colors.secondary;
    painter.setRenderHint(QPainter::Antialiasing);
    for (qsizetype i = 0; i < data.cells.size(); ++i) {
        const DiceStudioCell& cell = data.cells.at(i);
        const QRectF box = cellBox(layout, int(i));
        // An empty visible area is taken as no limit, and then all tiles are painted.
        if (!box.intersects(context.visible) && !context.visible.isEmpty()) {
            continue;
        }
        switch (cell.kind) {
            case DiceStudioCell::Kind::die: {
                // A selected die differs by colour and by a stroke of 2.5 instead of 1. The stroke
                // width is part of the kept look, so both forms have their own image.
                boxes_->paint(painter, box, tokens, true,
                              cell.selected ? tokens.colors.primary : tokens.colors.line,
                              cell.selected ? 2.5 : 1);
                paintSwatchAndName(painter, box, cell, layout.names.at(i), data.style, context);
                const QFont badge = smallFont(cell.theme.custom);
                painter.setFont(badge);
                painter.setPen(cell.theme.custom ? tertiary : tokens.colors.inkMuted);
                painter.drawText(QRectF(box.left(), box.top() + kNameTop + data.style.nameHeight() + 4,
                                        box.width(), QFontMetricsF(badge).height()),
                                 Qt::AlignCenter, cell.label);
                if (cell.selected) {
                    // A mark of 16 that starts 22 from the right edge leaves 6 free there, the
                    // same as at the top.
                    paintGlyph(painter, Glyph::checkCircle, QRectF(box.right() - 22, box.top() + 6, 16, 16),
                               tokens.colors.primary);
                }
                break;
            }
            case DiceStudioCell::Kind::set: {
                boxes_->paint(painter, box, tokens, true, tokens.colors.line, 1);
                paintSwatchAndName(painter, box, cell, layout.names.at(i), data.style, context);
                const QFont label = smallFont(true);
                const QFontMetricsF metrics(label);
                // An owned set has a tick of 12 and a space of 3 before its label. Both count
                // towards the width, so tick and label are centred together: a label of 40 makes
                // 55, and its text starts 15 after the tick's left edge.
                const double check = cell.set.owned ? 12 + 3 : 0;
                const double width = check + metrics.horizontalAdvance(cell.label);
                const double top = box.top() + kNameTop + data.style.nameHeight() + 4;
                // At least as tall as the tick, so that tick and label can share one vertical
                // middle.
                const double line = std::max(12.0, metrics.height());
                double x = box.center().x() - width / 2;
                const QColor ink = cell.set.owned ? tokens.colors.primary : tertiary;
                if (cell.set.owned) {
                    paintGlyph(painter, Glyph::check, QRectF(x, top + (line - 12) / 2, 12, 12),
                               tokens.colors.primary);
                    x += check;
                }
                painter.setFont(label);
                painter.setPen(ink);
                painter.drawText(QRectF(x, top, width - check + 1, line), Qt::AlignLeft | Qt::AlignVCenter,
                                 cell.label);
                break;
            }
            case DiceStudioCell::Kind::painting: {
                boxes_->paint(painter, box, tokens, true, tokens.colors.line, 1);
                paintCentred(painter, box, cell.name, data.style, tokens, kRing, 10, [&](const QRectF& mark) {
                    ProgressSpinner::paintArc(painter, mark, 2.5, tertiary, phaseAt(context.nowMs));
                });
                break;
            }
            case DiceStudioCell::Kind::add: {
                // Passes false for the fill, so the background shows through the tile for adding,
                // unlike the others.
                boxes_->paint(painter, box, tokens, false, tokens.colors.line, 1);
                paintCentred(painter, box, cell.name, data.style, tokens, 24, 6, [&](const QRectF& mark) {
                    paintGlyph(painter, Glyph::add, mark, tokens.colors.inkMuted);
                });
                break;
            }
        }
        // Parts count from one, so a current part of 0 or less marks no tile.
        if (context.currentPart == int(i) + 1) {
            // The keyboard's tile: the focus layer over the tile, in the ink.
            QColor layer = tokens.colors.ink;
            layer.setAlphaF(0.10);
            painter.setPen(Qt::NoPen);
            painter.setBrush(layer);
            const qreal radius = tokens.borderRadius(12);
            painter.drawRoundedRect(box, radius, radius);
        }
    }
}

// Describes the tappable tiles to assistive tools. Tiles left out do not shift the numbers: if the
// cells at index 0 and 2 can be tapped, their parts are 1 and 3, just as hitTest reports them.
QList<AccessiblePart> DiceStudioGridKind::accessibleParts(const PaintedRow& row,
                                                          const PaintedRowLayout& layout) const {
    const auto& data = dataAs<DiceStudioGridData>(row);
    QList<AccessiblePart> parts;
    for (qsizetype i = 0; i < data.cells.size(); ++i) {
        const DiceStudioCell& cell = data.cells.at(i);
        if (!cell.tappable()) {
            continue;
        }
        AccessiblePart part;
        part.part = int(i) + 1;
        part.box = cellBox(layout, int(i));
        switch (cell.kind) {
            case DiceStudioCell::Kind::die:
                part.name = cell.name;
                part.selected = cell.selected;
                break;
            case DiceStudioCell::Kind::set:
                part.name = cell.name + u", "_s + cell.label;
                break;
            case DiceStudioCell::Kind::add:
                // The spoken text is preferred where there is one, and the visible label serves
                // otherwise.
                part.name = cell.spoken.isEmpty() ? cell.name : cell.spoken;
                break;
            case DiceStudioCell::Kind::painting:
                break;
        }
        parts.append(part);
    }
    return parts;
}

// Has to cover everything that paint draws from the time: the ring on a busy tile, the ring of a
// painting and a moving swatch. A new animation in paint needs its condition here as well.
bool DiceStudioGridKind::movingAt(const PaintedRow& row, const PaintedRowLayout&, qint64 nowMs) const {
    for (const DiceStudioCell& cell : dataAs<DiceStudioGridData>(row).cells) {
        if (cell.busy || cell.kind == DiceStudioCell::Kind::painting ||
            (cell.swatch && cell.swatch->moving(nowMs))) {
            return true;
        }
    }
    return false;
}

// Returns the part number of the tappable tile under the point, or -1 for gaps, the space below
// and tiles that cannot be tapped. cursorAt relies on hits being above zero.
int DiceStudioGridKind::hitTest(const PaintedRow& row, const PaintedRowLayout& layout, QPointF local) const {
    const auto& data = dataAs<DiceStudioGridData>(row);
    for (qsizetype i = 0; i < data.cells.size(); ++i) {
        if (data.cells.at(i).tappable() && cellBox(layout, int(i)).contains(local)) {
            return int(i) + 1;
        }
    }
    return -1;
}

std::optional<Qt::CursorShape> DiceStudioGridKind::cursorAt(const PaintedRow& row,
                                                            const PaintedRowLayout& layout,
                                                            QPointF local) const {
    return hitTest(row, layout, local) > 0 ? std::optional(Qt::PointingHandCursor) : std::nullopt;
}

// ---- text rows ----

PaintedRow DiceStudioTextRow::row(const QString& key, DiceStudioTextData data) {
    return PaintedRow{key, kKind, std::make_shared<DiceStudioTextData>(std::move(data))};
}

std::shared_ptr<PaintedRowLayout> DiceStudioTextKind::layout(const PaintedRow& row,
                                                             const RowLayoutContext& context) const {
    const auto& data = dataAs<DiceStudioTextData>(row);
    auto layout = std::make_shared<TextLayout>();
    const QRectF content = DiceStudioContent::in(context.width);
    const QFont font = diceFont(data.style.font, data.factor, data.weight);
    const QFontMetricsF metrics(font);
    // With a dot, its size and the 8 before it are kept free at the right, so it still fits beside
    // a first line that fills the width.
    const double room = std::max(0.0, content.width() - (data.dot ? DiceStudioTextRow::kDot + 8 : 0));
    // The height of 1e6 is merely large enough not to limit the wrapped text. Font, alignment and
    // wrapping must match those in paint, or the text would need another height than the one
    // measured.
    const QRectF text =
        metrics.boundingRect(QRectF(0, 0, room, 1e6), int(data.alignment) | Qt::TextWordWrap, data.text);
    // At least one line high, so an empty text still takes up a line, and rounded up so that the
    // last line is not cut.
    layout->box = QRectF(content.left(), data.above, data.dot ? room : content.width(),
                         std::ceil(std::max(text.height(), metrics.height())));
    layout->firstLine = metrics.height();
    layout->height = data.above + layout->box.height() + data.below;
    return layout;
}

// The dot is visible only as a colour, so its label is added to the text for those who cannot see
// it.
QString DiceStudioTextKind::accessibleName(const PaintedRow& row) const {
    const auto& data = dataAs<DiceStudioTextData>(row);
    return data.dot && !data.dotLabel.isEmpty() ? data.text + u", "_s + data.dotLabel : data.text;
}

void DiceStudioTextKind::paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& base,
                               const RowPaintContext& context) const {
    const auto& data = dataAs<DiceStudioTextData>(row);
    const auto& layout = static_cast<const TextLayout&>(base);
    const ZtTokens& tokens = *context.tokens;
    const QFont font = diceFont(data.style.font, data.factor, data.weight);
    painter.setFont(font);
    painter.setPen(data.muted ? tokens.colors.inkMuted : tokens.colors.ink);
    painter.drawText(layout.box, int(data.alignment) | Qt::TextWordWrap, data.text);
    if (data.dot) {
        // After the first line, in the surface's ring of 1.5.
        const double d = DiceStudioTextRow::kDot;
        // horizontalAdvance measures the text as if it were on one line. In a box of 300, a text
        // of 120 puts the dot at 128, while a wrapped text of 450 is capped at 300 and puts it at
        // 308, inside the space kept free by the layout.
        const double x = layout.box.left() +
                         std::min(layout.box.width(), QFontMetricsF(font).horizontalAdvance(data.text)) + 8;
        const QRectF dot(x, layout.box.top() + (layout.firstLine - d) / 2, d, d);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The full circle is drawn in the surface colour and a smaller one over it, so a rim of
        // 1.5 separates the dot from what lies behind.
        painter.setBrush(tokens.colors.surface);
        painter.drawEllipse(dot);
        painter.setBrush(tokens.notice());
        painter.drawEllipse(dot.adjusted(1.5, 1.5, -1.5, -1.5));
    }
}

// ---- swatches ----

DiceStudioSwatches::DiceStudioSwatches(DiceAtlasSource atlases, async::Clock& clock,
                                       std::function<void(const QString& key)> changed)
    : atlases_(std::move(atlases)), clock_(clock), changed_(std::move(changed)) {}

// Gives the same swatch for the same key as long as it is kept. An existing one gets the new
// settings in place, so rows already holding it see them too and its animation is not started
// afresh by a rebuild.
std::shared_ptr<const DiceSwatchPaint> DiceStudioSwatches::take(const QString& key,
                                                                const DiceThemeSpec& theme, bool spinning) {
    auto found = swatches_.find(key);
    if (found != swatches_.end()) {
        (*found)->setSettings(theme, 20, DiceStudioGridRow::kSwatch, spinning);
        return *found;
    }
    std::shared_ptr<DiceSwatchPaint> made =
        DiceSwatchPaint::create(theme, 20, DiceStudioGridRow::kSwatch, spinning, atlases_, clock_);
    // Captures copies of the function and the key rather than this object. Rows share ownership of
    // a swatch, so it may outlive the collection and still report a change.
    made->setOnChanged([changed = changed_, key] {
        if (changed) {
            changed(key);
        }
    });
    swatches_.insert(key, made);
    return made;
}

// Drops the swatches whose keys are no longer wanted; one that a row still holds lives on until
// that row lets go. erase returns the next position, so the iterator moves forward exactly once on
// either path.
void DiceStudioSwatches::keepOnly(const QSet<QString>& keys) {
    for (auto it = swatches_.begin(); it != swatches_.end();) {
        it = keys.contains(it.key()) ? std::next(it) : swatches_.erase(it);
    }
}

QList<std::shared_ptr<const DiceSwatchPaint>> DiceStudioSwatches::all() const {
    QList<std::shared_ptr<const DiceSwatchPaint>> list;
    for (const auto& swatch : swatches_) {
        list.append(swatch);
    }
    return list;
}

}  // namespace zt

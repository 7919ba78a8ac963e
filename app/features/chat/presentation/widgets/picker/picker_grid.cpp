/*
 * Turns picker sections into rows of one painted list and paints and hit-tests the cells inside
 * them. relayout() cuts each cell section into rows of as many cells as there are columns, gives
 * the other sections a row each, and hands the result to the model; the two row delegates then
 * measure and draw those rows. Clicks and menu requests come back from the list as a row index
 * with a part or a point, and are resolved to a cell before the grid's own signals are emitted.
 * The grid and the cell delegate share one string, the pressed cell's key, which the event filter
 * writes and painting reads. relayout() reuses the old row when nothing in it changed, so row keys
 * and the equality of the row data decide what is rebuilt.
 */
#include "features/chat/presentation/widgets/picker/picker_grid.h"

#include <QCache>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "core/images/app_images.h"
#include "core/images/instant_image.h"
#include "core/services/gif_cache_manager.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/painted_list_rows.h"
#include "core/widgets/row_picture.h"
#include "features/chat/presentation/widgets/message_spans.h"
#include "libs/image_cache/image_pipeline.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// One line of cells with all that is needed to size it. relayout() compares these fields one by
// one to decide whether an old row can stay, so a new field that affects painting or size has to
// join that comparison too.
struct CellRow : PaintedRowData {
    QList<PickerCell> cells;
    PickerGridStyle style;
    // The section's column count, not the number of cells in this row. A short last row keeps the
    // full count, so its cells line up with those above instead of stretching.
    int columns = 1;
    bool first = false;  // takes the style's top inset
    bool last = false;   // takes the bottom inset
};

// Carries the header, note and space sections alike; kind tells them apart when painting, and the
// height is taken as given instead of being measured.
struct HeaderRow : PaintedRowData {
    PickerSection::Kind kind = PickerSection::Kind::header;
    std::optional<Glyph> glyph;
    QString text;
    double height = 0;
};

// Geometry worked out once per layout and reused by painting, hit tests and cellRect(), so that
// all three agree on where a cell is.
struct CellLayout : PaintedRowLayout {
    QSizeF cell;
    double top = 0;
    QList<std::shared_ptr<InstantImagePaint>> pictures;  // null for glyph and add cells
};

// Divides what is left after the side insets and the gaps between columns. With width 400, insets
// of 8, spacing 4 and 8 columns, room is 400 - 16 - 28 = 356 and a cell is 44.5 wide; aspect 1
// makes it 44.5 high. The floor of 1 keeps the size positive while the list is narrower than its
// insets and gaps. The aspect divides, so it must not be zero.
QSizeF cellSizeOf(const CellRow& row, double width) {
    const QMargins& inset = row.style.inset;
    const double room = width - inset.left() - inset.right() - row.style.spacing * (row.columns - 1);
    const double w = std::max(1.0, room / row.columns);
    return QSizeF(w, w / row.style.aspect);
}

// Each row carries the gap below it, except the last, which carries the bottom inset instead. With
// cells 44.5 high, spacing 4 and vertical insets of 8, the first of three rows is 56.5 high, the
// middle one 48.5 and the last 52.5. A section with a single row is both first and last and takes
// both insets.
double heightOf(const CellRow& row, double width) {
    const QSizeF cell = cellSizeOf(row, width);
    return cell.height() + (row.first ? row.style.inset.top() : 0) +
           (row.last ? row.style.inset.bottom() : row.style.spacing);
}

// In the row's own coordinates, so callers that work in the viewport must add the row's position.
// With a left inset of 8, cells 44.5 wide and spacing 4, column 2 starts at 8 + 2 * 48.5 = 105.
QRectF cellBox(const CellRow& row, const CellLayout& layout, int column) {
    return QRectF(row.style.inset.left() + column * (layout.cell.width() + row.style.spacing), layout.top,
                  layout.cell.width(), layout.cell.height());
}

// The mark of an emoji with skin tones is the grid component's own grey, whatever the theme.
const QColor kToneMark(0x9E, 0x9E, 0x9E);

// Draws the loading ring as a still three-quarter arc centred in the box.
void paintRing(QPainter& painter, const QRectF& box, const QColor& colour, double side) {
    const QRectF ring(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, with zero at three o'clock and negative
    // spans running clockwise: this starts at the top and ends at nine o'clock. The inset of 1 is
    // half the pen's width and keeps the stroke inside the requested side.
    painter.drawArc(ring.adjusted(1, 1, -1, -1), 90 * 16, -270 * 16);
    painter.restore();
}

void paintBroken(QPainter& painter, const QRectF& box, const QColor& colour, double side) {
    // In a cell smaller than the icon, the icon shrinks to the cell's shorter edge.
    side = std::min(side, std::min(box.width(), box.height()));
    paintGlyph(painter, Glyph::brokenImage,
               QRectF(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side)), colour);
}

class CellRowKind : public PaintedRowDelegate {
public:
    // The key is shared with the grid by pointer, so the delegate sees each change without being
    // told and the string outlives whichever of the two goes first. The clock is held by reference
    // and must outlive the delegate.
    CellRowKind(QPointer<PaintedList> list, async::Clock& clock, std::shared_ptr<const QString> pressedKey)
        : list_(std::move(list)), clock_(clock), pressedKey_(std::move(pressedKey)) {}

    std::shared_ptr<PaintedRowLayout> layout(const PaintedRow& row,
                                             const RowLayoutContext& context) const override {
        const CellRow& data = dataAs<CellRow>(row);
        // The size and top are stored before the loop because the decoding width of a GIF is
        // derived from the cell's width.
        auto layout = std::make_shared<CellLayout>();
        layout->cell = cellSizeOf(data, context.width);
        layout->top = data.first ? data.style.inset.top() : 0;
        layout->height = heightOf(data, context.width);
        const QString key = row.key;
        for (const PickerCell& cell : data.cells) {
            image_cache::ProviderPtr provider;
            InstantImageOptions options;
            options.fit = ImageFit::contain;
            if ((cell.kind == PickerCell::Kind::emoji || cell.kind == PickerCell::Kind::sticker) &&
                cell.emoji) {
                provider = AppImages::emoji(cell.emoji->url);
            } else if (cell.kind == PickerCell::Kind::gif && cell.gif) {
                // Kept in the GIF cache under the GIF's id, so a GIF found again is not fetched again.
                auto raw = std::make_shared<image_cache::NetworkImageProvider>(
                    cell.gif->previewUrl, u"gif_"_s + cell.gif->id, &GifCacheManager::instance());
                // The width is in device pixels, rounded up so that the decoded picture is not
                // narrower than the cell: a cell 120.5 wide at a pixel ratio of 2 asks for 241.
                provider = AppImages::resized(raw, int(std::ceil(layout->cell.width() * context.pixelRatio)));
                options.fit = ImageFit::cover;
            }
            if (!provider) {
                // The empty entry keeps pictures the same length as cells; painting looks a
                // picture up by the cell's index, so skipping one would shift all those after it.
                layout->pictures.append(nullptr);
                continue;
            }
            layout->pictures.append(rowPicture(provider, options, clock_, list_, key, false));
        }
        return layout;
    }

    void paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& base,
               const RowPaintContext& context) const override {
        const CellRow& data = dataAs<CellRow>(row);
        const auto& layout = static_cast<const CellLayout&>(base);
        const ZtTokens& tokens = *context.tokens;
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QColor muted = tokens.colors.surfaceMuted;
        for (qsizetype i = 0; i < data.cells.size(); ++i) {
            const PickerCell& cell = data.cells.at(i);
            const QRectF box = cellBox(data, layout, int(i));
            // Cells outside the area being repainted are skipped before any glyph is rendered or
            // picture painted.
            if (!box.intersects(context.visible))
                continue;
            switch (cell.kind) {
                case PickerCell::Kind::glyph: {
                    // The style's size is an upper limit: in a cell 30 wide and high, 30 * 0.86 =
                    // 25.8 wins over a glyphSize of 28.
                    const double side =
                        std::min({data.style.glyphSize, box.width() * 0.86, box.height() * 0.86});
                    const QPixmap glyph = PickerGrid::glyphPixmap(cell.text, side, context.pixelRatio);
                    // The pixmap is larger than side because glyphPixmap() adds a margin, so the
                    // logical size is read back from the pixmap and that whole area is centred on
                    // the cell.
                    const QSizeF shown = QSizeF(glyph.size()) / glyph.devicePixelRatio();
                    painter.drawPixmap(
                        QRectF(box.center() - QPointF(shown.width() / 2, shown.height() / 2), shown), glyph,
                        QRectF(glyph.rect()));
                    if (cell.tones) {
                        // Scales with the cell between fixed limits: a cell 40 wide gets a mark of
                        // 5.6, and from 50 upwards it stays at 7.
                        const double mark = std::clamp(box.width() * 0.14, 4.0, 7.0);
                        const QPointF corner = box.bottomRight() - QPointF(2, 2);
                        QPainterPath triangle;
                        triangle.moveTo(corner);
                        triangle.lineTo(corner - QPointF(mark, 0));
                        triangle.lineTo(corner - QPointF(0, mark));
                        triangle.closeSubpath();
                        painter.fillPath(triangle, kToneMark);
                    }
                    break;
                }
                case PickerCell::Kind::emoji: {
                    // The pressed flag covers the whole row; comparing the key narrows the
                    // highlight to the one cell under the press.
                    if (context.pressed && *pressedKey_ == cell.key) {
                        // The press highlight follows the cell's rounded corners.
                        QColor press = tokens.colors.ink;
                        press.setAlphaF(0.12);
                        painter.setPen(Qt::NoPen);
                        painter.setBrush(press);
                        const qreal radius = tokens.borderRadius(8);
                        painter.drawRoundedRect(box, radius, radius);
                    }
                    const QRectF picture = box.adjusted(4, 4, -4, -4);
                    const QColor ink = tokens.colors.inkMuted;
                    layout.pictures.at(i)->paint(
                        painter, picture, context.nowMs,
                        [muted](QPainter& p, const QRectF& b) {
                            p.setPen(Qt::NoPen);
                            p.setBrush(muted);
                            p.drawRoundedRect(b, 6, 6);
                        },
                        [ink](QPainter& p, const QRectF& b) { paintBroken(p, b, ink, 20); });
                    break;
                }
                case PickerCell::Kind::sticker: {
                    QColor back = tokens.colors.surfaceMuted;
                    back.setAlphaF(0.5);
                    painter.setPen(Qt::NoPen);
                    painter.setBrush(back);
                    const qreal radius = tokens.borderRadius(8);
                    painter.drawRoundedRect(box, radius, radius);
                    const QRectF picture = box.adjusted(8, 8, -8, -8);
                    const QColor ink = tokens.colors.inkMuted;
                    layout.pictures.at(i)->paint(
                        painter, picture, context.nowMs,
                        [ink](QPainter& p, const QRectF& b) { paintRing(p, b, ink, 20); },
                        [ink](QPainter& p, const QRectF& b) { paintBroken(p, b, ink, 24); });
                    if (cell.favorite) {
                        // The star reaches 4 past the picture's right and top edges, which still
                        // lies within the margin of 8 left around the picture.
                        const QRectF star(picture.right() - 12, picture.top() - 4, 16, 16);
                        paintGlyph(painter, Glyph::favorite, star, tokens.colors.warning);
                    }
                    break;
                }
                case PickerCell::Kind::gif: {
                    QPainterPath clip;
                    const qreal radius = tokens.borderRadius(8);
                    clip.addRoundedRect(box, radius, radius);
                    // The rounded clip is for this cell alone. Without the restore below, the
                    // cells painted after it would be cut to its shape; intersecting keeps
                    // whatever clip was already set on the painter.
                    painter.save();
                    painter.setClipPath(clip, Qt::IntersectClip);
                    const QColor ink = tokens.colors.inkMuted;
                    layout.pictures.at(i)->paint(
                        painter, box, context.nowMs,
                        [muted, ink](QPainter& p, const QRectF& b) {
                            p.fillRect(b, muted);
                            paintRing(p, b, ink, 24);
                        },
                        [muted, ink](QPainter& p, const QRectF& b) {
                            p.fillRect(b, muted);
                            paintBroken(p, b, ink, 24);
                        });
                    painter.restore();
                    break;
                }
                case PickerCell::Kind::add: {
                    QColor back = tokens.colors.surfaceMuted;
                    back.setAlphaF(0.5);
                    QColor outline = tokens.colors.inkMuted;
                    outline.setAlphaF(0.3);
                    const qreal radius = tokens.borderRadius(8);
                    painter.setPen(QPen(outline, 1));
                    painter.setBrush(back);
                    // Moving in by half the pen's width keeps the 1-wide outline wholly inside the
                    // cell.
                    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
                    // Reaches its limit of 32 at a cell height of about 71; a cell 40 high gets an
                    // icon of 18.
                    const double icon = std::min(32.0, box.height() * 0.45);
                    if (cell.text.isEmpty()) {
                        paintGlyph(painter, Glyph::add,
                                   QRectF(box.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)),
                                   tokens.colors.inkMuted);
                    } else {
                        QFont font = painter.font();
                        font.setPixelSize(12);
                        const QFontMetricsF metrics(font);
                        // Icon and caption are centred as one block, so the icon sits higher than
                        // it does in a tile without a caption.
                        const double total = icon + metrics.height();
                        const double top = box.center().y() - total / 2;
                        paintGlyph(painter, Glyph::add, QRectF(box.center().x() - icon / 2, top, icon, icon),
                                   tokens.colors.inkMuted);
                        painter.setFont(font);
                        painter.setPen(tokens.colors.inkMuted);
                        painter.drawText(QRectF(box.left(), top + icon, box.width(), metrics.height()),
                                         Qt::AlignCenter,
                                         metrics.elidedText(cell.text, Qt::ElideRight, box.width()));
                    }
                    break;
                }
            }
        }
    }

    double estimatedHeight(const PaintedRow& row, int width) const override {
        // Uses the same formula as layout(), so at the same width the estimate equals the final
        // height and rows do not shift once they are laid out.
        return heightOf(dataAs<CellRow>(row), width);
    }

    // Returns the cell's index plus one, so that part 1 is the first cell, and -1 for insets, gaps
    // and the empty end of a short row. Code that takes a part must reject values below 1 and
    // subtract one.
    int hitTest(const PaintedRow& row, const PaintedRowLayout& base, QPointF local) const override {
        const CellRow& data = dataAs<CellRow>(row);
        const auto& layout = static_cast<const CellLayout&>(base);
        for (qsizetype i = 0; i < data.cells.size(); ++i)
            if (cellBox(data, layout, int(i)).contains(local))
                return int(i) + 1;
        return -1;
    }

    QString toolTipAt(const PaintedRow& row, const PaintedRowLayout& base, QPointF local) const override {
        const int part = hitTest(row, base, local);
        if (part < 1)
            return {};
        const PickerCell& cell = dataAs<CellRow>(row).cells.at(part - 1);
        // A custom emoji shows its slug between colons, whatever its tip says; the other cells
        // show their tip, which may be empty.
        if (cell.kind == PickerCell::Kind::emoji && cell.emoji)
            return u':' + cell.emoji->slug + u':';
        return cell.tip;
    }

    std::optional<Qt::CursorShape> cursorAt(const PaintedRow& row, const PaintedRowLayout& base,
                                            QPointF local) const override {
        return hitTest(row, base, local) >= 1 ? std::optional(Qt::PointingHandCursor) : std::nullopt;
    }

    bool selectable(const PaintedRow&) const override { return false; }

private:
    QPointer<PaintedList> list_;
    async::Clock& clock_;
    std::shared_ptr<const QString> pressedKey_;
};

// Draws the rows without cells. Their height comes with the data, so layout needs no width, and
// hitTest() answers -1 so that a click on them resolves to no cell.
class HeaderRowKind : public PaintedRowDelegate {
public:
    std::shared_ptr<PaintedRowLayout> layout(const PaintedRow& row, const RowLayoutContext&) const override {
        auto layout = std::make_shared<PaintedRowLayout>();
        layout->height = dataAs<HeaderRow>(row).height;
        return layout;
    }
    void paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
               const RowPaintContext& context) const override {
        const HeaderRow& data = dataAs<HeaderRow>(row);
        if (data.kind == PickerSection::Kind::space)
            return;
        const ZtTokens& tokens = *context.tokens;
        QFont font = painter.font();
        if (data.kind == PickerSection::Kind::note) {
            font.setPixelSize(16);
            painter.setFont(font);
            painter.setPen(tokens.colors.ink);
            painter.drawText(QRectF(0, 0, context.width, layout.height), Qt::AlignCenter, data.text);
            return;
        }
        font.setPixelSize(12);
        font.setWeight(QFont::DemiBold);
        const QFontMetricsF metrics(font);
        double x = 12;
        if (data.glyph) {
            paintGlyph(painter, *data.glyph, QRectF(x, (layout.height - 14) / 2, 14, 14),
                       tokens.colors.inkMuted);
            // The 14-wide glyph plus a gap of 6. In a row 300 wide the text then starts at 32 and
            // has 300 - 32 - 12 = 256 before it is elided.
            x += 20;
        }
        painter.setFont(font);
        painter.setPen(tokens.colors.inkMuted);
        painter.drawText(QRectF(x, 0, context.width - x - 12, layout.height),
                         Qt::AlignVCenter | Qt::AlignLeft,
                         metrics.elidedText(data.text, Qt::ElideRight, context.width - x - 12));
    }
    double estimatedHeight(const PaintedRow& row, int) const override {
        return dataAs<HeaderRow>(row).height;
    }
    bool selectable(const PaintedRow&) const override { return false; }
    int hitTest(const PaintedRow&, const PaintedRowLayout&, QPointF) const override { return -1; }
};

}  // namespace

// Gives the fixed count in a compact layout or without a maximum, and otherwise the fewest columns
// that keep cells within the maximum. The result is at least 1, which the division in cellSizeOf()
// and the step of the loop in relayout() depend on.
int PickerGridStyle::columnsIn(double width, bool wideLayout) const {
    if (!maxCellWidth || !wideLayout)
        return std::max(1, columns);
    const double room = width - inset.left() - inset.right();
    // Each column takes its cell plus a gap, and the last has no gap, hence the spacing added to
    // room. With room 400, spacing 8 and a maximum of 96, 408 / 104 = 3.92 gives 4 columns of 94.
    // The tiny subtraction stops a rounding error on an exact fit, such as 416 / 104 = 4, from
    // adding a column.
    return std::max(1, int(std::ceil((room + spacing) / (*maxCellWidth + spacing) - 1e-9)));
}

PickerSection PickerSection::grid(QString key, QList<PickerCell> cells, PickerGridStyle style) {
    PickerSection section;
    section.kind = Kind::cells;
    section.key = std::move(key);
    section.cells = std::move(cells);
    section.style = style;
    return section;
}

PickerSection PickerSection::header(QString key, std::optional<Glyph> glyph, QString text) {
    PickerSection section;
    section.kind = Kind::header;
    section.key = std::move(key);
    section.glyph = glyph;
    section.text = std::move(text);
    section.height = 32;
    return section;
}

PickerSection PickerSection::note(QString key, QString text, double height) {
    PickerSection section;
    section.kind = Kind::note;
    section.key = std::move(key);
    section.text = std::move(text);
    section.height = height;
    return section;
}

PickerSection PickerSection::space(QString key, double height) {
    PickerSection section;
    section.kind = Kind::space;
    section.key = std::move(key);
    section.height = height;
    return section;
}

// Wires the grid to a list it does not own. Members are initialised before this body runs, so the
// shared key already exists when the cell delegate takes its copy.
PickerGrid::PickerGrid(PaintedList& list, async::Clock& clock) : list_(&list) {
    list.setDelegate(kCellRowKind, std::make_shared<CellRowKind>(list_, clock, pressedKey_));
    list.setDelegate(kHeaderRowKind, std::make_shared<HeaderRowKind>());
    list.setModel(&model_);
    list.viewport()->installEventFilter(this);
    // Index and part are checked against the current model before the row's data is cast, since
    // the cast to CellRow is valid for cell rows alone.
    connect(&list, &PaintedList::rowClicked, this, [this](qsizetype index, int part, QPointF) {
        if (index < 0 || index >= model_.size() || part < 1 || model_.at(index).kind != kCellRowKind)
            return;
        const CellRow& row = dataAs<CellRow>(model_.at(index));
        if (part - 1 < row.cells.size())
            Q_EMIT cellClicked(row.cells.at(part - 1));
    });
    connect(&list, &PaintedList::rowMenuRequested, this,
            [this](qsizetype index, QPointF local, PaintedList::MenuTrigger) {
                if (!list_ || index < 0 || index >= model_.size())
                    return;
                // The menu request gives a point within the row, while cellAt() expects viewport
                // coordinates, so the row's position is added first.
                const QPointF point = list_->rowRect(index).topLeft() + local;
                const std::optional<PickerCell> cell = cellAt(point);
                if (!cell)
                    return;
                // The rectangle is looked up again by key, which needs cell keys to be unique
                // across all sections: with a duplicate, the first one's place would be reported.
                const QRectF rect = cellRect(cell->key);
                Q_EMIT cellMenu(*cell, QRect(list_->viewport()->mapToGlobal(rect.topLeft().toPoint()),
                                             rect.size().toSize()));
            });
}

PickerGrid::~PickerGrid() {
    // The model is a member of the grid and dies with it, so a list that lives longer must let go
    // of it here. If the list went first, the guarded pointer is null and nothing is left to
    // detach.
    if (list_)
        list_->setModel(nullptr);
}

// Watches the viewport without consuming anything: each path passes the event on to the base
// class, so the list still handles it.
bool PickerGrid::eventFilter(QObject* watched, QEvent* event) {
    // Only these concern the grid. The viewport's other events also come while the list is being
    // destroyed, when it is no longer a list to ask for its viewport.
    const QEvent::Type type = event->type();
    if (type != QEvent::Resize && type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease) {
        return QObject::eventFilter(watched, event);
    }
    // Height changes do not affect the columns, so a resize matters here just when the width
    // differs from the one last used by relayout().
    if (type == QEvent::Resize && list_ && watched == list_->viewport() &&
        list_->viewport()->width() != width_)
        relayout();
    // Which cell the press is on, for its highlight; the list repaints the pressed row itself.
    if (list_ && watched == list_->viewport()) {
        // A filter runs before the viewport's own handling, so the key is in place before the
        // press is painted. A press outside the cells stores an empty key, which also drops the
        // previous one.
        if (type == QEvent::MouseButtonPress) {
            const std::optional<PickerCell> cell = cellAt(static_cast<QMouseEvent*>(event)->position());
            *pressedKey_ = cell ? cell->key : QString();
        } else if (type == QEvent::MouseButtonRelease) {
            pressedKey_->clear();
        }
    }
    return QObject::eventFilter(watched, event);
}

void PickerGrid::setSections(QList<PickerSection> sections) {
    sections_ = std::move(sections);
    relayout();
}

void PickerGrid::setWideLayout(bool wide) {
    if (wide == wide_)
        return;
    wide_ = wide;
    relayout();
}

// Rebuilds the row list from the stored sections at the current width. It can be called at any
// time: if the width changed but the column count did not, the new rows compare equal and the old
// ones are kept. Once the list is gone the width counts as 0.
void PickerGrid::relayout() {
    const int width = list_ ? list_->viewport()->width() : 0;
    width_ = width;
    QList<PaintedRow> rows;
    // Finds the old row by key and returns it with its old data pointer if the caller's comparison
    // accepts it. The comparison must check the row's kind before casting, because a key may have
    // belonged to the other kind before.
    const auto keep = [this](const QString& key, const auto& same) -> std::optional<PaintedRow> {
        const qsizetype at = model_.indexOf(key);
        if (at >= 0 && same(model_.at(at)))
            return model_.at(at);
        return std::nullopt;
    };
    for (const PickerSection& section : sections_) {
        if (section.kind != PickerSection::Kind::cells) {
            auto data = std::make_shared<HeaderRow>();
            data->kind = section.kind;
            data->glyph = section.glyph;
            data->text = section.text;
            data->height = section.height;
            const QString key = section.key;
            const std::optional<PaintedRow> kept = keep(key, [&](const PaintedRow& old) {
                if (old.kind != kHeaderRowKind)
                    return false;
                const HeaderRow& o = dataAs<HeaderRow>(old);
                return o.kind == data->kind && o.glyph == data->glyph && o.text == data->text &&
                       o.height == data->height;
            });
            rows.append(kept ? *kept : PaintedRow{key, kHeaderRowKind, data});
            continue;
        }
        const int columns = section.style.columnsIn(width, wide_);
        const qsizetype count = section.cells.size();
        // With 20 cells in 8 columns, first takes 0, 8 and 16, and mid() returns just 4 cells for
        // the last row. A section without cells adds no row at all, so rowOfSection() will not
        // find it.
        for (qsizetype first = 0; first < count; first += columns) {
            auto data = std::make_shared<CellRow>();
            data->cells = section.cells.mid(first, columns);
            data->style = section.style;
            data->columns = columns;
            data->first = first == 0;
            // For 20 cells in 8 columns, 8 + 8 = 16 falls short and the row at 16 is the last,
            // since 24 >= 20.
            data->last = first + columns >= count;
            // The row number makes the key unique within its section. rowOfSection() and
            // sectionOfRow() both rely on this form, so the three must change together.
            const QString key = section.key + u':' + QString::number(first / columns);
            const std::optional<PaintedRow> kept = keep(key, [&](const PaintedRow& old) {
                if (old.kind != kCellRowKind)
                    return false;
                const CellRow& o = dataAs<CellRow>(old);
                return o.cells == data->cells && o.style == data->style && o.columns == data->columns &&
                       o.first == data->first && o.last == data->last;
            });
            rows.append(kept ? *kept : PaintedRow{key, kCellRowKind, data});
        }
    }
    model_.update(rows);
}

// Sections without cells use their key unchanged, while a cell section's first row ends in ":0",
// so both forms are tried.
qsizetype PickerGrid::rowOfSection(const QString& key) const {
    for (qsizetype i = 0; i < model_.size(); ++i) {
        const QString& rowKey = model_.at(i).key;
        if (rowKey == key || rowKey == key + u":0"_s)
            return i;
    }
    return -1;
}

QString PickerGrid::sectionOfRow(qsizetype row) const {
    if (row < 0 || row >= model_.size())
        return {};
    const QString& key = model_.at(row).key;
    // Drops just the part after the last colon, so a section key that itself contains colons
    // survives: "a:b:3" gives "a:b".
    return model_.at(row).kind == kCellRowKind ? key.section(u':', 0, -2) : key;
}

// Goes from the viewport point to the row and then to the cell, using the same hitTest() as the
// delegate. Points between cells, on headers or in rows that have no layout yet give no cell.
std::optional<PickerCell> PickerGrid::cellAt(QPointF viewportPoint) const {
    if (!list_)
        return std::nullopt;
    const qsizetype index = list_->indexAt(viewportPoint);
    if (index < 0 || index >= model_.size() || model_.at(index).kind != kCellRowKind)
        return std::nullopt;
    const PaintedRowLayout* layout = list_->layoutOf(index);
    if (!layout)
        return std::nullopt;
    const PaintedRow& row = model_.at(index);
    const int part = list_->delegateFor(kCellRowKind)
                         ->hitTest(row, *layout, viewportPoint - list_->rowRect(index).topLeft());
    const CellRow& data = dataAs<CellRow>(row);
    if (part < 1 || part - 1 >= data.cells.size())
        return std::nullopt;
    return data.cells.at(part - 1);
}

// Searches row by row for the first cell with this key. The cast to CellLayout is sound because
// rows of this kind are laid out by CellRowKind.
QRectF PickerGrid::cellRect(const QString& cellKey) const {
    if (!list_)
        return {};
    for (qsizetype i = 0; i < model_.size(); ++i) {
        if (model_.at(i).kind != kCellRowKind)
            continue;
        const CellRow& data = dataAs<CellRow>(model_.at(i));
        for (qsizetype c = 0; c < data.cells.size(); ++c) {
            if (data.cells.at(c).key != cellKey)
                continue;
            const auto* layout = static_cast<const CellLayout*>(list_->layoutOf(i));
            if (!layout)
                return {};
            return cellBox(data, *layout, int(c)).translated(list_->rowRect(i).topLeft());
        }
    }
    return {};
}

// Reads from the model's rows rather than from the sections, so it shows what relayout() last
// produced.
QList<PickerCell> PickerGrid::cells() const {
    QList<PickerCell> out;
    for (qsizetype i = 0; i < model_.size(); ++i)
        if (model_.at(i).kind == kCellRowKind)
            out += dataAs<CellRow>(model_.at(i)).cells;
    return out;
}

QPixmap PickerGrid::glyphPixmap(const QString& emoji, double size, qreal pixelRatio) {
    // Entries are inserted at the default cost of 1, so the limit is 4000 pixmaps, after which the
    // least recently used are dropped.
    static QCache<QString, QPixmap> cache(4000);
    const int px = std::max(1, int(std::lround(size * pixelRatio)));
    const QString key = emoji + u'@' + QString::number(px);
    if (const QPixmap* hit = cache.object(key))
        return *hit;
    // A quarter larger than the font size, leaving room for glyphs that reach beyond it: size 28
    // at ratio 2 gives 56 pixels of font in a pixmap of 70 by 70, shown 35 wide.
    QPixmap pixmap(QSize(px, px) * 5 / 4);
    // A new pixmap's content is undefined until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // The list of families must not be empty, as first() requires an element.
    QFont font(colourEmojiFamilies().first());
    font.setFamilies(colourEmojiFamilies());
    font.setPixelSize(px);
    painter.setFont(font);
    painter.drawText(QRect(QPoint(0, 0), pixmap.size()), Qt::AlignCenter, emoji);
    painter.end();
    // Set after drawing, because a painter scales its coordinates by the pixmap's ratio: set
    // earlier, font and rectangle would be enlarged a second time.
    pixmap.setDevicePixelRatio(pixelRatio);
    // The cache owns the pointer and may delete it at any later insert, so it gets its own copy
    // and the caller gets a value. QPixmap shares its data, so the copy is cheap.
    cache.insert(key, new QPixmap(pixmap));
    return pixmap;
}

}  // namespace zt

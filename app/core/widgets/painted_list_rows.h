#pragma once
// The row kinds of the painted list (painted_list.h): what a row is, how a kind lays it out, paints
// it and answers pointer questions about it. Every long list of the app is one PaintedList whose
// rows are values of a few kinds; a screen adds a kind by writing a delegate, never a second list.
//
//     struct NoteRow : PaintedRowData { QString text; };
//     class NoteKind : public PaintedRowDelegate {
//         std::shared_ptr<PaintedRowLayout> layout(const PaintedRow& row, const RowLayoutContext& c)
//             const override { ... measure dataAs<NoteRow>(row).text at c.width ... }
//         void paint(QPainter& p, const PaintedRow& row, const PaintedRowLayout& l,
//                    const RowPaintContext& c) const override { ... }
//     };
//     list.setDelegate(kNoteKind, std::make_shared<NoteKind>());
//     model.append({"note:1", kNoteKind, std::make_shared<NoteRow>(NoteRow{{}, "hello"})});
//
// Contract:
// - Rows are immutable values (a key unique in the model, a kind, shared data). An edit replaces the
//   row; the list lays a replaced row out again, and keeps the layout of a row whose data pointer
//   did not change.
// - Layouts are measured at one width and cached by the list per row until the width, the row, the
//   theme or the list's layout generation changes; rows far off screen lose their layout (their
//   height stays known).
// - Paint and hit tests get the row's box at the origin: (0, 0, width, height). Painting may reach
//   past the box by the kind's overhang (decorations around an avatar); the list repaints that much
//   around a dirty row, but hit boxes, heights and the reading place use the box alone.
// - Everything a paint reads comes in the const context: tokens, pixel ratio, time, flags. Delegates
//   must not reach for globals and must not change the row.
// - Embeds: a kind whose rows need an interactive widget (voice, video) names an embed kind; the list
//   keeps a pool of such widgets and binds them only to rows on screen.
// UI thread only.

#include <QFont>
#include <QList>
#include <QMargins>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <Qt>
#include <memory>
#include <optional>

#include "core/theme/zt_tokens.h"

class QMimeData;
class QWidget;

namespace zt {

class PaintedList;

// Base of the data a kind keeps in its rows.
struct PaintedRowData {
    virtual ~PaintedRowData() = default;
};

struct PaintedRow {
    QString key;
    int kind = 0;
    std::shared_ptr<const PaintedRowData> data;
};

template <typename T>
const T& dataAs(const PaintedRow& row) {
    return static_cast<const T&>(*row.data);
}

// A kind's measured form of one row at one width. Kinds subclass it for their cached text layouts.
struct PaintedRowLayout {
    virtual ~PaintedRowLayout() = default;
    double height = 0;
};

struct RowLayoutContext {
    int width = 0;
    const ZtTokens* tokens = nullptr;
    qreal pixelRatio = 1;
};

struct RowPaintContext {
    const ZtTokens* tokens = nullptr;
    qreal pixelRatio = 1;
    qint64 nowMs = 0;            // the list's monotonic clock
    double cosmeticSeconds = 0;  // the list's cosmetic clock scope (0 outside one)
    int index = -1;
    int width = 0;
    double height = 0;     // the height shown now (may be animating)
    bool current = false;  // the keyboard's current row, while the list has focus
    int currentPart = -1;  // its keyboard part (AccessiblePart::part), while the list has focus
    bool hovered = false;
    bool pressed = false;
    bool dropTarget = false;  // a drag hovers over the row and the kind accepts it
    double swipeOffset = 0;   // the row is being swiped by this much (already applied)
    int swipePart = -1;       // ≥ 0: only that part is swiped; the kind moves it, the row stays
    QRectF visible;           // the part of the viewport the row may be seen in, row coordinates
    // The part of the row this paint draws again (row coordinates, the overhang included); the painter
    // is clipped to it. Null: the whole row. A kind may skip what lies wholly outside it.
    QRectF dirty;
};

// The painter a row is painted through, as the list will hand it over at the row's next paint: its
// device transform at the row's top left, its render hints and its font.
struct RowPainterState {
    QTransform device;
    QPainter::RenderHints hints;
    QFont font;
};

// A part of a row as assistive technology and the keyboard see it (a tile of a grid, a coin in a
// message). A focusable part is reached with Left and Right once its row is current, and Enter or
// Space (or an assistive "press") clicks it: the list tells `rowClicked` with `part` at the box's
// centre.
struct AccessiblePart {
    enum class Role { button, text, image };
    int part = 0;  // the hit part it stands for
    QRectF box;    // row coordinates
    QString name;
    Role role = Role::button;
    bool selected = false;
    bool enabled = true;
    bool focusable = true;
};

// Where a horizontal swipe may take a row: [minimum, maximum] px; {0, 0} = no swipe.
struct SwipeRange {
    double minimum = 0;
    double maximum = 0;
    bool any() const { return minimum < 0 || maximum > 0; }
};

// A swipe that starts at a point of a row: how far it may go, and what moves (-1: the whole row,
// moved by the list; else one part of the row, moved by its kind).
struct PartSwipe {
    SwipeRange range;
    int part = -1;
};

class PaintedRowDelegate {
public:
    virtual ~PaintedRowDelegate() = default;

    virtual std::shared_ptr<PaintedRowLayout> layout(const PaintedRow& row,
                                                     const RowLayoutContext& context) const = 0;
    virtual void paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
                       const RowPaintContext& context) const = 0;
    // After a layout, for each row laid out within reach of the screen, with the context and painter
    // its next paint will have (the swipe aside): a kind may start on a worker what that paint would
    // draw (KeptPixels::bakeAhead) while the rest of the window paints. Cheap when nothing is due.
    virtual void prepare(const PaintedRow&, const PaintedRowLayout&, const RowPaintContext&,
                         const RowPainterState&) const {}

    // A guess used for rows not laid out yet (they stay unmeasured until they come within a screen).
    virtual double estimatedHeight(const PaintedRow&, int width) const {
        (void)width;
        return 48;
    }
    // How far paint reaches outside the box (positive margins grow it).
    virtual QMargins overhang(const PaintedRow&, const PaintedRowLayout&) const { return {}; }

    // The height shown at `nowMs`, for rows that grow or shrink on their own (entrances, leaving
    // typing rows); the list ticks while `movingAt` holds for a row on screen.
    virtual double shownHeight(const PaintedRow&, const PaintedRowLayout& layout, qint64 nowMs) const {
        (void)nowMs;
        return layout.height;
    }
    virtual bool movingAt(const PaintedRow&, const PaintedRowLayout&, qint64 nowMs) const {
        (void)nowMs;
        return false;
    }

    // A row that grows to fill what the other rows leave of the viewport (an empty card above a few
    // lines); its laid-out height is its least.
    virtual bool fillsRemaining(const PaintedRow&) const { return false; }

    // The part of the row under `local` (row coordinates): -1 = none, 0 = the row itself, other
    // numbers are the kind's own (a button, a grid cell).
    virtual int hitTest(const PaintedRow&, const PaintedRowLayout& layout, QPointF local) const {
        return (local.y() >= 0 && local.y() < layout.height) ? 0 : -1;
    }
    // Hover help for the part under `local` (row coordinates); empty = none.
    virtual QString toolTipAt(const PaintedRow&, const PaintedRowLayout&, QPointF local) const {
        (void)local;
        return {};
    }
    // The pointer's shape over the part under `local` (a hand over a painted button); nullopt keeps
    // the list's own.
    virtual std::optional<Qt::CursorShape> cursorAt(const PaintedRow&, const PaintedRowLayout&,
                                                    QPointF local) const {
        (void)local;
        return std::nullopt;
    }
    // Whether a pointer or the keyboard may make the row current and activate it.
    virtual bool selectable(const PaintedRow&) const { return true; }
    // What assistive technology reads for the row as a whole; empty: nothing of its own.
    virtual QString accessibleName(const PaintedRow&) const { return {}; }
    // The row's parts for assistive technology and keyboard reach, in reading order. A row that is not
    // selectable but has focusable parts is still reached by the keyboard, part by part.
    virtual QList<AccessiblePart> accessibleParts(const PaintedRow&, const PaintedRowLayout&) const {
        return {};
    }
    // How far the row may be swiped sideways.
    virtual SwipeRange swipeRange(const PaintedRow&) const { return {}; }
    // The swipe a press at `local` (row coordinates) starts: the whole row by default; a kind with
    // parts that swipe on their own (the tiles of a group) answers one of them.
    virtual PartSwipe swipeAt(const PaintedRow& row, const PaintedRowLayout&, QPointF local) const {
        (void)local;
        return {swipeRange(row), -1};
    }
    // Whether a drag carrying `mime` may be dropped on the row.
    virtual bool acceptsDrop(const PaintedRow&, const QMimeData*) const { return false; }

    // Embeds: 0 = none; otherwise the pool the row's widget comes from.
    virtual int embedKind(const PaintedRow&) const { return 0; }
    virtual QWidget* createEmbed(int embedKind, QWidget* parent) const {
        (void)embedKind;
        (void)parent;
        return nullptr;
    }
    // Binds a pooled widget to the row and says where it sits (row coordinates; `shownHeight` is the
    // row's height on screen now).
    virtual QRectF bindEmbed(QWidget*, const PaintedRow&, const PaintedRowLayout&, double shownHeight) const {
        return QRectF(0, 0, 0, shownHeight);
    }
};

// Painted above every row (entrance copies, flights, drop marks); repainted while it moves.
class PaintedListOverlay {
public:
    virtual ~PaintedListOverlay() = default;
    virtual void paint(QPainter& painter, const PaintedList& list, const RowPaintContext& context) const = 0;
    virtual bool movingAt(qint64 nowMs) const {
        (void)nowMs;
        return false;
    }
};

// Keeps what the reader looks at in place while the content changes (the message list's reading
// place). Without one the list keeps the first row on screen where it was.
class PaintedListPlaceKeeper {
public:
    virtual ~PaintedListPlaceKeeper() = default;
    // The content's dimensions changed (rows in or out, heights): the shift to add to the offset.
    virtual double correctionFor(const PaintedList& list) = 0;
    // The reader (not a correction, not a programmatic move) moved the offset by `delta`.
    virtual void scrolled(double delta) = 0;
    // A frame was painted; positions are final.
    virtual void framePainted(const PaintedList& list) = 0;
};

// Equal cells of a grid row: `columns` cells of `cellWidth` with `spacing` between, at the left.
struct GridCells {
    int columns = 1;
    double cellWidth = 0;
    double spacing = 0;

    // As many cells of at least `minCellWidth` as fit in `width`, sharing the width evenly.
    static GridCells fit(double width, double minCellWidth, double spacing);
    QRectF cell(int column, double height) const;
    // The column under `x`, or -1 in a gap or outside.
    int columnAt(double x) const;
};

}  // namespace zt

#pragma once
// The parts every list with folders is built from, as row kinds of the painted list and painters for
// its overlay: the folder card with its picture mosaic, the gaps between folders that take a dragged
// folder, the header of the items in no folder, the hint inside an empty folder, the bar that floats
// over the list's bottom while a filed item is dragged, the chip that follows the pointer, and the
// auto-scroller that moves the list while a drag nears its top or bottom edge. The chat list and the
// characters list assemble them with their own payloads and texts.
//
//     list.setDelegate(FolderRowCard::kKind, std::make_shared<FolderRowCardKind>(pictures, &drop));
//     rows.append(FolderRowCard::row(card));            // key prefix + "-card-" is not used: the
//     rows.append(folderGap(gapIndex, draggedIndex));    // caller names the row keys
//     drop.hovered = u"folder-" + id; list.updateRow(key);   // a highlight repaints, rebuilds nothing
//
// None of the parts changes folder data: the list answers every drop. Texts are drawn as plain text.
// Row paint reads only the row, the context and the shared drop state; the bar and the chip ease
// their colours through state the list keeps for them (EasedColour). UI thread only.

#include <QImage>
#include <QMargins>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "core/widgets/glyphs.h"
#include "core/widgets/painted_list_rows.h"

namespace zt::async {
class Timer;
}

namespace zt {

class PaintedList;
class InstantImagePaint;

// The drag payload of a folder; gaps take nothing else.
struct FolderDrag {
    QString folderId;
    bool operator==(const FolderDrag&) const = default;
};

// What the drop targets paint from while something is dragged: the hovered target's hover key (only
// set while the target accepts the payload) and the row key shown dimmed in place.
struct FolderDropState {
    QString hovered;
    QString dimmedKey;
};

// A picture of the mosaic by address, size and ratio; null while not at hand.
// The picture of a mosaic member when at hand, else a null image.
using FolderPictures = std::function<QImage(const QString& url, int logicalSize, qreal ratio)>;

struct FolderRowCardData : PaintedRowData {
    QString folderId;
    QString keyPrefix = QStringLiteral("folder");
    QString hoverKey;  // the drop state's key that highlights the card
    bool expanded = false;
    qint64 turnedAtMs = -1;  // the chevron turns over 180 ms from here (-1: at rest)
    QString name;
    QString time;     // the newest item's activity; empty for an empty folder
    QString counts;   // "3 chats · 1 active today"
    QString preview;  // empty: none
    int unread = 0;
    // The mosaic's members (the first three are shown): each one's picture address, empty for one
    // without a picture, which shows its initial from `initials` (same places) on the folder colour.
    QStringList pictures;
    QStringList initials;
    QString addTooltip;
    QString menuTooltip;
    QString chevronLabel;  // what the chevron does now (expand or collapse label)
    QMargins margin{12, 4, 12, 4};

    bool operator==(const FolderRowCardData& o) const;
};

struct FolderRowCard {
    static constexpr int kKind = 60;
    static constexpr int kTurnMs = 180;
    enum Part { card = 0, add = 1, menu = 2 };
    static PaintedRow row(const QString& key, FolderRowCardData data);
};

class FolderRowCardKind : public PaintedRowDelegate {
public:
    // With a `list` the mosaic's pictures are instant images on its clock (a late one fades in over
    // 180 ms, the row repainted as it arrives); without one they come from `pictures` unfaded.
    FolderRowCardKind(FolderPictures pictures, const FolderDropState* drop, PaintedList* list = nullptr);
    std::shared_ptr<PaintedRowLayout> layout(const PaintedRow& row,
                                             const RowLayoutContext& context) const override;
    void paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
               const RowPaintContext& context) const override;
    double estimatedHeight(const PaintedRow&, int) const override { return 80; }
    // A dark theme's shadow falls past the card's margin below it.
    QMargins overhang(const PaintedRow&, const PaintedRowLayout&) const override { return {2, 2, 2, 4}; }
    bool movingAt(const PaintedRow& row, const PaintedRowLayout& layout, qint64 nowMs) const override;
    int hitTest(const PaintedRow& row, const PaintedRowLayout& layout, QPointF local) const override;
    QString toolTipAt(const PaintedRow& row, const PaintedRowLayout& layout, QPointF local) const override;
    std::optional<Qt::CursorShape> cursorAt(const PaintedRow& row, const PaintedRowLayout& layout,
                                            QPointF local) const override;
    // The boxes of the card's buttons (row coordinates), for tooltips and tests.
    static QRectF addBox(const PaintedRowLayout& layout, int width);
    static QRectF menuBox(const PaintedRowLayout& layout, int width);

private:
    FolderPictures pictures_;
    const FolderDropState* drop_;
    QPointer<PaintedList> list_;
};

// The mosaic: no picture gives a 44 px disc with the folder glyph; one picture sits centred at
// (8, 8); two or three sit at (0, 0), (16, 4) and (6, 16) with the first on top. 28 px discs with a
// 2 px ring in the surface colour. Only the first three are drawn.
// `instant`, when given, holds the pictures as instant images painted at `nowMs` instead. A disc
// without a picture shows its entry of `initials`, if any, on the folder colour.
void paintFolderMosaic(QPainter& painter, QPointF origin, const QList<const QImage*>& pictures, int count,
                       const ZtTokens& tokens, const QList<const InstantImagePaint*>* instant = nullptr,
                       qint64 nowMs = 0, const QStringList& initials = {});
// Where picture `index` of `count` sits inside the 44 × 44 mosaic.
QPointF folderMosaicOffset(int index, int count);

// The gap before folder `gapIndex` (the last one stands after the last folder): closed (no height)
// when no folder is dragged or it is next to the dragged one, else a 22 px strip whose line grows
// from 2 px to 4 px while a folder hovers; the strip opens over 120 ms.
struct FolderGapData : PaintedRowData {
    int gapIndex = 0;
    bool open = false;
    qint64 openedAtMs = -1;
    QString hoverKey;  // "gap-" + index
    bool operator==(const FolderGapData& o) const {
        return gapIndex == o.gapIndex && open == o.open && openedAtMs == o.openedAtMs &&
               hoverKey == o.hoverKey;
    }
};

struct FolderGap {
    static constexpr int kKind = 61;
    static constexpr double kHeight = 22;
    static constexpr qint64 kOpenMs = 120;
    // Whether gap `gapIndex` takes a drop while folder `draggedIndex` (-1: none) is dragged.
    static bool isOpen(int gapIndex, int draggedIndex);
};
// The row of one gap, keyed `key`.
PaintedRow folderGap(const QString& key, int gapIndex, int draggedIndex, qint64 openedAtMs);

class FolderGapKind : public PaintedRowDelegate {
public:
    explicit FolderGapKind(const FolderDropState* drop) : drop_(drop) {}
    std::shared_ptr<PaintedRowLayout> layout(const PaintedRow& row,
                                             const RowLayoutContext& context) const override;
    void paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
               const RowPaintContext& context) const override;
    double estimatedHeight(const PaintedRow& row, int) const override;
    double shownHeight(const PaintedRow& row, const PaintedRowLayout& layout, qint64 nowMs) const override;
    bool movingAt(const PaintedRow& row, const PaintedRowLayout& layout, qint64 nowMs) const override;
    int hitTest(const PaintedRow& row, const PaintedRowLayout& layout, QPointF local) const override;
    bool selectable(const PaintedRow&) const override { return false; }

private:
    const FolderDropState* drop_;
};

// The header of the items in no folder; highlighted while an acceptable payload hovers it.
struct UnfiledHeaderData : PaintedRowData {
    QString label;
    QString hoverKey = QStringLiteral("unfiled");
    QMargins margin{12, 6, 12, 2};
    bool operator==(const UnfiledHeaderData& o) const {
        return label == o.label && hoverKey == o.hoverKey && margin == o.margin;
    }
};

struct UnfiledHeader {
    static constexpr int kKind = 62;
    static PaintedRow row(const QString& key, UnfiledHeaderData data);
};

class UnfiledHeaderKind : public PaintedRowDelegate {
public:
    explicit UnfiledHeaderKind(const FolderDropState* drop) : drop_(drop) {}
    std::shared_ptr<PaintedRowLayout> layout(const PaintedRow& row,
                                             const RowLayoutContext& context) const override;
    void paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
               const RowPaintContext& context) const override;
    bool selectable(const PaintedRow&) const override { return false; }

private:
    const FolderDropState* drop_;
};

// The hint inside an expanded folder that shows nothing.
struct EmptyFolderHintData : PaintedRowData {
    QString text;
    bool operator==(const EmptyFolderHintData& o) const { return text == o.text; }
};

struct EmptyFolderHint {
    static constexpr int kKind = 63;
    static PaintedRow row(const QString& key, QString text);
};

class EmptyFolderHintKind : public PaintedRowDelegate {
public:
    std::shared_ptr<PaintedRowLayout> layout(const PaintedRow& row,
                                             const RowLayoutContext& context) const override;
    void paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
               const RowPaintContext& context) const override;
    bool selectable(const PaintedRow&) const override { return false; }
};

// A colour that eases from what it shows to each new target over 200 ms on the list's clock, or
// changes at once while the platform asks for no animations. The list keeps one between frames and
// paint asks it for the colour of the moment; the list repaints while it moves.
class EasedColour {
public:
    static constexpr qint64 kMs = 200;
    // The colour shown at `nowMs` while `target` is wanted; a new target eases from the colour shown
    // then. The first colour asked for shows at once.
    QColor shownAt(const QColor& target, qint64 nowMs);
    bool moving(qint64 nowMs) const;
    // Forgets the colour, so the next one shows at once (a new drag).
    void reset() { held_ = false; }

private:
    QColor colourAt(qint64 nowMs) const;

    QColor from_;
    QColor to_;
    qint64 startMs_ = 0;
    bool held_ = false;
};

// The bar over the bottom of the list while a filed item is dragged: 16 px from the sides, 88 px
// from the bottom; primary while an acceptable payload hovers it, its colours changing over 200 ms.
struct UnfileBar {
    static constexpr double kSideInset = 16;
    static constexpr double kBottomInset = 88;
    static constexpr double kHeight = 52;
    // The bar's colours as shown, kept by the list between frames.
    struct Colours {
        EasedColour bar;
        EasedColour icon;
        EasedColour text;
        bool moving(qint64 nowMs) const {
            return bar.moving(nowMs) || icon.moving(nowMs) || text.moving(nowMs);
        }
        void reset() {
            bar.reset();
            icon.reset();
            text.reset();
        }
    };
    static QRectF boxIn(const QRectF& viewport);
    // Without `eased` the colours change at once.
    static void paint(QPainter& painter, const QRectF& box, const QString& label, bool highlighted,
                      const ZtTokens& tokens, Colours* eased = nullptr, qint64 nowMs = 0);
};

// The chip that follows the pointer: icon and one line of text, at most 260 px wide, its colour
// changing over 200 ms (with `eased`, kept by the list; without, at once).
struct FolderDragChip {
    static constexpr double kMaxWidth = 260;
    static QSizeF sizeOf(const QString& label, const QFont& font);
    static void paint(QPainter& painter, const QRectF& box, Glyph icon, const QString& label,
                      const ZtTokens& tokens, EasedColour* eased = nullptr, qint64 nowMs = 0);
};

// The chip's top-left for a pointer at `anchor`: half its width to the left, 1.4 times its height
// up, so it floats above the finger rather than under it.
QPointF dragAboveFinger(QSizeF chip, QPointF anchor);

// Scrolls the list while a drag stays within 72 px of its top or bottom edge: up to 14 px per 16 ms
// tick, faster nearer the edge (the top zone wins where both overlap). One timer at most; it never
// outlives the scroller.
class FolderDragScroller {
public:
    static constexpr double kEdge = 72;
    static constexpr double kTopSpeed = 14;
    static constexpr qint64 kTickMs = 16;

    explicit FolderDragScroller(PaintedList* list);
    ~FolderDragScroller();

    // The speed for a pointer `y` px below the top of a list `height` px tall (negative: up).
    static double speedFor(double y, double height);
    // A drag moved to `global` (screen coordinates).
    void moved(QPointF global);
    void stop();
    double speed() const { return speed_; }
    bool running() const;

private:
    void tick();

    PaintedList* list_;
    std::unique_ptr<async::Timer> timer_;
    double speed_ = 0;
};

}  // namespace zt

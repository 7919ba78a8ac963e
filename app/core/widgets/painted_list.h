#pragma once
// The app's one virtualised list: a scroll area that paints the rows of a PaintedListModel through
// one delegate per row kind (painted_list_rows.h). No widget per row: only embeds (voice, video) are
// widgets, pooled over the rows on screen.
//
//     PaintedList list(clock);
//     list.setDelegate(kMessageKind, messageKind);
//     list.setModel(&model);
//     list.setReversed(true);          // index 0 at the bottom, offset 0 = the newest end
//     connect(&list, &PaintedList::rowActivated, ...);
//
// What it guarantees:
// - Offsets: `offset()` is the distance scrolled from the list's leading end (the top, or the bottom
//   of a reversed list); a row's edge (`edgeOf`) is the sum of the heights before it in that
//   direction. Both are doubles: corrections below a pixel are kept.
// - Layout runs only for the rows within one screen above and below the viewport; the others keep a
//   measured height or the kind's estimate. Layouts of rows two screens away are freed.
// - Whenever the content's dimensions change (rows in or out, a new height) the place keeper is asked
//   for a correction, which is added to the offset; without a keeper the first row on screen stays
//   where it was. The reader's own scrolling is never corrected.
// - Time comes from the injectable clock; the frame ticker runs only while a row, the overlay, a
//   programmatic scroll, a swipe's return or an edge auto-scroll moves. Only dirty rows repaint, each
//   with its kind's overhang; a row is painted only where the update region meets it (its kind is
//   told that part, `RowPaintContext::dirty`), and a paint lays nothing out again unless something
//   that moves rows (the offset, the size, the rows) changed since the last layout.
// - Scroll moves are told to the nearest CosmeticClockScope; rows paint with its clock.
// - Input: a click activates a row (`rowClicked` with the part), the keyboard moves a current row
//   (Up, Down, Page Up/Down, Home, End) and activates it (Enter, Space); a horizontal drag swipes rows
//   whose kind allows it, or the part of a row the press began on when the kind swipes parts alone,
//   and springs back over 150 ms; drags over rows that accept them mark the
//   target, drops are told, and a drag near an edge scrolls the list. A right click, a press held
//   for 500 ms without moving (the release then clicks nothing) and the menu key or Shift+F10 on the
//   current row ask for the row's menu (`rowMenuRequested`). Hovering shows the kind's tool tip for
//   the part under the pointer and its pointer shape. Rows with focusable parts (tiles of a grid)
//   are reached part by part: Left and Right move between the parts (on to the rows before and
//   after), Up and Down keep the column as near as they can, Enter and Space click the part.
// - Accessibility: the list is a list for assistive technology, its rows are its items (named by
//   their kind), their parts the items' children; the keyboard's row or part has the focus, and an
//   assistive press clicks a part as the keyboard does (painted_list_accessible.h).
// UI thread only.

#include <QAbstractScrollArea>
#include <QCursor>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "core/widgets/painted_list_model.h"
#include "core/widgets/painted_list_rows.h"
#include "core/widgets/row_heights.h"

namespace zt::async {
class Clock;
class Timer;
}  // namespace zt::async

namespace zt {

class PaintedList : public QAbstractScrollArea {
    Q_OBJECT

public:
    static constexpr qint64 kFrameMs = 16;
    static constexpr qint64 kSwipeReturnMs = 150;
    static constexpr double kEdgeScrollZone = 40;    // px from an edge where a drag scrolls
    static constexpr double kEdgeScrollSpeed = 900;  // px per second at the very edge
    static constexpr qint64 kLongPressMs = 500;
    enum class MenuTrigger { pointer, longPress, keyboard };

    explicit PaintedList(async::Clock& clock, QWidget* parent = nullptr);
    ~PaintedList() override;

    void setModel(PaintedListModel* model);
    PaintedListModel* model() const { return model_; }
    void setDelegate(int kind, std::shared_ptr<const PaintedRowDelegate> delegate);
    const PaintedRowDelegate* delegateFor(int kind) const;

    void setReversed(bool reversed);
    bool reversed() const { return reversed_; }
    void setPlaceKeeper(PaintedListPlaceKeeper* keeper) { keeper_ = keeper; }
    void addOverlay(const PaintedListOverlay* overlay);
    void removeOverlay(const PaintedListOverlay* overlay);
    // Lays every row out again at the next layout (theme, translation, scale changed).
    void bumpLayoutGeneration();

    async::Clock& clock() const { return clock_; }
    qint64 nowMs() const;

    // Geometry, in the list's scroll coordinates (see the header comment).
    double offset() const { return offset_; }
    double maxOffset() const;
    double contentHeight() const { return heights_.total(); }
    double viewportHeight() const;
    qsizetype rowCount() const { return heights_.size(); }
    double edgeOf(qsizetype index) const { return heights_.before(index); }
    double heightOf(qsizetype index) const {
        return index >= 0 && index < heights_.size() ? heights_.at(index) : 0;
    }
    // The row's box in viewport coordinates.
    QRectF rowRect(qsizetype index) const;
    // Rows that overlap the viewport, first and last (in index order); nullopt when none.
    std::optional<std::pair<qsizetype, qsizetype>> visibleRange() const;
    // Rows laid out now (those within a screen of the viewport).
    bool laidOut(qsizetype index) const;
    qsizetype indexAt(QPointF viewportPoint) const;
    QString keyAt(qsizetype index) const;
    qsizetype indexOf(const QString& key) const;
    const PaintedRowLayout* layoutOf(qsizetype index) const;

    // Moves. `setOffset` is a programmatic jump (not reported as the reader's scrolling). A place keeper
    // still keeps its anchor across it: let the keeper go first (the message list's mover does).
    void setOffset(double offset);
    // The offset that puts the row's leading edge `alignment` × the viewport's height from the leading
    // end of the viewport.
    double offsetFor(qsizetype index, double alignment) const;
    void jumpTo(qsizetype index, double alignment = 0);
    // Animates the offset to the row over `durationMs` (ease-out); `done` runs when it arrived or was
    // replaced by another move (false then).
    void animateTo(qsizetype index, double alignment, qint64 durationMs, std::function<void(bool)> done = {});
    bool animating() const { return animation_.has_value(); }
    // The reader scrolls by `delta` px toward the older end (wheel, scroll bar, keys).
    void scrollByReader(double delta);

    // Lays out and corrects now instead of at the next paint (tests, snapshots).
    void layoutNow();
    // Repaints one row (its box and its overhang).
    void updateRow(qsizetype index);
    void updateRow(const QString& key);

    // The row painted alone, with its overhang and `margin` around it, at the device pixel ratio.
    QImage snapshot(qsizetype index, int margin = 0) const;
    // The part `area` (row coordinates) of the row as `paint` draws it, at the device pixel ratio (a
    // piece of a row lifted alone, such as a message's bubble).
    using RowPainter =
        std::function<void(QPainter&, const PaintedRow&, const PaintedRowLayout&, const RowPaintContext&)>;
    QImage snapshotPart(qsizetype index, const QRectF& area, const RowPainter& paint) const;

    // The keyboard's current row (-1 = none).
    qsizetype currentIndex() const { return current_; }
    void setCurrentIndex(qsizetype index);
    // The keyboard's part of the current row (AccessiblePart::part; -1 = the row itself).
    int currentPart() const { return currentPart_; }
    // The row's parts as its kind tells them (none for a row not laid out).
    QList<AccessiblePart> partsOf(qsizetype index) const;
    // Clicks a part as the keyboard does: `rowClicked` with the part at its box's centre. False when
    // the row has no such enabled part.
    bool clickPart(qsizetype index, int part);
    double swipeOffset(const QString& key) const;
    // Embeds bound now (tests): row key → widget.
    QHash<QString, QWidget*> boundEmbeds() const;
    // Frames painted, rows painted in them, the device-independent pixels their update regions covered
    // and the layouts made (tests and benchmarks).
    int paintedFrames() const { return frames_; }
    int paintedRows() const { return rowsPainted_; }
    qint64 paintedArea() const { return areaPainted_; }
    int layoutPasses() const { return layoutPasses_; }

Q_SIGNALS:
    void offsetChanged(double offset);
    // After a paint: what is on screen may have changed.
    void framePainted();
    void rowClicked(qsizetype index, int part, QPointF local);
    void rowActivated(qsizetype index);
    void currentChanged(qsizetype index);
    // A swipe was let go at `offset` (before it returns to 0).
    void rowSwiped(qsizetype index, double offset);
    // The same for a swipe of one part of the row (PartSwipe); rowSwiped is not told then.
    void rowPartSwiped(qsizetype index, int part, double offset);
    void rowDropped(qsizetype index, const QMimeData* mime);
    // A row's menu was asked for; `local` is the pointer in row coordinates (the row's centre for the
    // keyboard).
    void rowMenuRequested(qsizetype index, QPointF local, zt::PaintedList::MenuTrigger trigger);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Slot {
        std::shared_ptr<PaintedRowLayout> layout;
        const PaintedRowData* data = nullptr;  // the data the layout was made from
        int width = -1;
        quint64 generation = 0;
    };
    struct Animation {
        double from = 0;
        double to = 0;
        qint64 startMs = 0;
        qint64 durationMs = 0;
        qsizetype index = 0;
        double alignment = 0;
        std::function<void(bool)> done;
    };
    struct Swipe {
        QString key;
        double offset = 0;
        double releasedAt = 0;
        std::optional<qint64> releasedMs;
        int part = -1;  // -1: the whole row
        SwipeRange range;
    };

    void onInserted(qsizetype first, qsizetype count);
    void onRemoved(qsizetype first, qsizetype count);
    void onChanged(qsizetype first, qsizetype count);
    void onReset();

    // Measures the rows within reach, frees far layouts, applies the correction; true when a height
    // changed.
    bool relayout();
    const PaintedRowLayout* ensureLayout(qsizetype index);
    double shownHeight(qsizetype index, const PaintedRowLayout& layout, qint64 now) const;
    void applyOffset(double offset, bool byReader);
    void syncScrollBar();
    void syncEmbeds();
    // Lets the kinds of the rows within reach of the screen prepare their next paint (`prepare`).
    void prepareRows();
    void scheduleFrame();
    void frame();
    // A move of the list itself (an animated scroll, edge scrolling, a swipe returning).
    bool selfMoving() const;
    bool movingNow(qint64 now) const;
    RowPaintContext contextFor(qsizetype index, qint64 now, const ZtTokens& tokens) const;
    QRectF repaintRect(qsizetype index) const;
    double viewportYOf(double scrollY) const;
    void noteDefaultAnchor();
    void moveCurrent(qsizetype to);
    // Steps the keyboard's part by `step` within the current row, on to the next reachable row's
    // parts at its ends.
    void movePart(int step);
    // Whether the keyboard may stop on the row: a selectable row, or one with focusable parts.
    bool reachable(qsizetype index);
    QList<AccessiblePart> focusablePartsOf(qsizetype index);
    // Sets the keyboard's place and tells assistive technology.
    void setCurrent(qsizetype index, int part);
    void notifyFocus();
    void updateDropTarget(QPointF pos, const QMimeData* mime);
    // The row under `pos` with its kind and layout, and `pos` in its coordinates; nullopt over no
    // laid-out row.
    struct RowUnder {
        const PaintedRow* row;
        const PaintedRowDelegate* delegate;
        const PaintedRowLayout* layout;
        QPointF local;
    };
    std::optional<RowUnder> rowUnder(QPointF pos) const;
    void updateCursor(QPointF pos);

    async::Clock& clock_;
    QPointer<PaintedListModel> model_;
    QHash<int, std::shared_ptr<const PaintedRowDelegate>> delegates_;
    QList<const PaintedListOverlay*> overlays_;
    PaintedListPlaceKeeper* keeper_ = nullptr;
    bool reversed_ = false;

    RowHeights heights_;
    QList<Slot> slots_;
    quint64 generation_ = 1;
    double offset_ = 0;
    bool syncingBar_ = false;
    bool pendingContentChange_ = false;
    // Something that places rows changed since the last layout (the offset, the rows, the size): the
    // next paint lays out first. A paint for a repaint alone (a cosmetic's step) lays out nothing.
    bool layoutDue_ = true;
    QSize laidOutSize_;
    // Hidden after being shown (an unselected tab, a minimised window): rows and overlays stand still
    // until it shows again; moves of the list itself still finish so their callbacks run.
    bool hidden_ = false;
    qsizetype reachLo_ = 0;  // the rows laid out by the last layout
    qsizetype reachHi_ = -1;
    // The rows that may hold a layout: every layout made widens it, freeing far ones narrows it. The
    // last layout's reach alone missed rows laid out at another offset in the same layout (a place
    // keeper's correction moves it between passes) or asked for by painting, and a long scroll then
    // kept the layout of every row it passed.
    qsizetype laidLo_ = 0;
    qsizetype laidHi_ = -1;
    // Without a place keeper: the first row on screen and where it stood.
    QString defaultAnchorKey_;
    double defaultAnchorY_ = 0;
    bool defaultAnchorPinned_ = true;

    std::unique_ptr<async::Timer> ticker_;
    std::optional<Animation> animation_;
    std::optional<Swipe> swipe_;
    std::optional<QPointF> pressPos_;
    std::unique_ptr<async::Timer> longPress_;
    bool pressConsumed_ = false;  // a long press asked for the menu: the release clicks nothing
    qsizetype pressIndex_ = -1;
    qsizetype hover_ = -1;
    // The viewport's own cursor while a kind's shape is shown over it (restored when it ends).
    std::optional<std::optional<QCursor>> cursorBefore_;
    qsizetype current_ = -1;
    int currentPart_ = -1;
    qsizetype dropTarget_ = -1;
    double edgeScrollSpeed_ = 0;
    qint64 lastFrameMs_ = 0;
    // Rows that moved at the last frame: each is painted once more when it stops, so its still state
    // (a die where its throw ends) is drawn and what it tells at its end is told.
    QSet<QString> movedLastFrame_;

    // Embeds: pooled widgets per row kind and embed kind, and the ones bound to rows on screen. The
    // row kind is part of the pool: kinds number their embeds on their own (a voice message's player
    // and a game's card are both 1), and a widget goes back only to rows of the kind that made it.
    using EmbedPool = std::pair<int, int>;  // row kind, embed kind
    QHash<EmbedPool, QList<QWidget*>> pool_;
    QHash<QString, std::pair<EmbedPool, QWidget*>> bound_;

    int frames_ = 0;
    int rowsPainted_ = 0;
    qint64 areaPainted_ = 0;
    int layoutPasses_ = 0;
};

}  // namespace zt

/*
 * Shows a scrolling list of rows without a widget per row: delegates chosen by the row's kind
 * measure and paint into one viewport. heights_ starts from estimates and takes on measured
 * heights as relayout() reaches the rows, while slots_ caches layouts near the viewport. Model
 * signals, scrolling and resizing lead to relayout(), which measures, corrects the offset so that
 * the reader's place holds, and then brings the scroll bar and embedded widgets in line.
 * paintEvent() draws from the cached layouts. A timer runs frame() as long as something moves and
 * stops once all is still.
 */
#include "core/widgets/painted_list.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/cosmetics/frame_ahead.h"
#include "core/widgets/painted_list_accessible.h"
#include "core/widgets/painted_list_model.h"
#include "core/widgets/timed_animation.h"
#include "l10n/language_follow.h"
#include "libs/async/clock.h"

namespace zt {

namespace {
// How far past the viewport a row's overhang is looked for when painting.
constexpr double kOverhangReach = 64;
}  // namespace

// Fits as many columns of at least the minimum width as will go, then widens them to fill the row.
// The spacing is added to the width because n cells have n − 1 gaps: width 350, minimum 100 and
// spacing 10 give floor(360 / 110) = 3 columns of (350 − 20) / 3 = 110. There is at least one
// column, even when it is narrower than the minimum.
GridCells GridCells::fit(double width, double minCellWidth, double spacing) {
    GridCells grid;
    grid.spacing = std::max(0.0, spacing);
    const double min = std::max(1.0, minCellWidth);
    grid.columns = std::max(1, int(std::floor((width + grid.spacing) / (min + grid.spacing))));
    grid.cellWidth = std::max(0.0, (width - grid.spacing * (grid.columns - 1)) / grid.columns);
    return grid;
}

QRectF GridCells::cell(int column, double height) const {
    return QRectF(column * (cellWidth + spacing), 0, cellWidth, height);
}

// Gives −1 for a point in a gap as well as outside the columns. With cells of 110 and gaps of 10,
// x = 115 falls in the first gap, while x = 125 is 5 into column 1.
int GridCells::columnAt(double x) const {
    if (x < 0 || cellWidth <= 0)
        return -1;
    const int column = int(x / (cellWidth + spacing));
    if (column >= columns)
        return -1;
    return x - column * (cellWidth + spacing) < cellWidth ? column : -1;
}

PaintedList::PaintedList(async::Clock& clock, QWidget* parent)
    : QAbstractScrollArea(parent), clock_(clock), ticker_(clock.createTimer([this] { frame(); })) {
    // The timer made above is not running yet; scheduleFrame() starts it when there is something
    // to move.
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    painted_list_accessible::install();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking, Qt reports mouse moves only while a button is held.
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, false);
    viewport()->setAcceptDrops(true);
    setAcceptDrops(true);
    verticalScrollBar()->setSingleStep(20);
    // Delegates that read the catalogue while laying a row out show the new language's words.
    followLanguageChanges(
        this, [this] { bumpLayoutGeneration(); }, "layout");
}

PaintedList::~PaintedList() = default;

qint64 PaintedList::nowMs() const {
    return clock_.monotonicMs();
}

// Leaves the old model's signals before following the new one, and always resets, so a null model
// empties the list.
void PaintedList::setModel(PaintedListModel* model) {
    if (model_)
        disconnect(model_, nullptr, this, nullptr);
    model_ = model;
    if (model_) {
        connect(model_, &PaintedListModel::rowsInserted, this, &PaintedList::onInserted);
        connect(model_, &PaintedListModel::rowsRemoved, this, &PaintedList::onRemoved);
        connect(model_, &PaintedListModel::rowsChanged, this, &PaintedList::onChanged);
        connect(model_, &PaintedListModel::modelReset, this, &PaintedList::onReset);
    }
    onReset();
}

// The new generation makes layouts from the former delegate stale. Estimates already in heights_
// are not taken again here; rows get their true height as relayout() measures them.
void PaintedList::setDelegate(int kind, std::shared_ptr<const PaintedRowDelegate> delegate) {
    delegates_.insert(kind, std::move(delegate));
    bumpLayoutGeneration();
}

const PaintedRowDelegate* PaintedList::delegateFor(int kind) const {
    return delegates_.value(kind).get();
}

void PaintedList::setReversed(bool reversed) {
    if (reversed_ == reversed)
        return;
    reversed_ = reversed;
    // The layout is left to the next paint, which sees this flag. offset_ keeps its value, since
    // it counts from the leading end in both directions.
    layoutDue_ = true;
    syncScrollBar();
    viewport()->update();
}

void PaintedList::addOverlay(const PaintedListOverlay* overlay) {
    if (overlay && !overlays_.contains(overlay))
        overlays_.append(overlay);
    scheduleFrame();
    viewport()->update();
}

void PaintedList::removeOverlay(const PaintedListOverlay* overlay) {
    overlays_.removeAll(overlay);
    viewport()->update();
}

// Outdates every cached layout at once without touching the slots: ensureLayout() compares
// generations and rebuilds a row when it is next needed.
void PaintedList::bumpLayoutGeneration() {
    ++generation_;
    relayout();
    viewport()->update();
}

double PaintedList::viewportHeight() const {
    return viewport()->height();
}

double PaintedList::maxOffset() const {
    return std::max(0.0, heights_.total() - viewportHeight());
}

// Scroll positions grow from the leading end, which is the bottom when reversed. With a viewport
// 600 high and offset 100, position 150 is at y = 50, or at 600 − 50 = 550 when reversed.
double PaintedList::viewportYOf(double scrollY) const {
    return reversed_ ? viewportHeight() - (scrollY - offset_) : scrollY - offset_;
}

QRectF PaintedList::rowRect(qsizetype index) const {
    if (index < 0 || index >= heights_.size())
        return {};
    const double edge = heights_.before(index);
    const double h = heights_.at(index);
    // When reversed, the row's leading edge is its bottom, so its height is taken off to get the
    // top: row 0, 40 high at offset 0 in a viewport of 600, starts at y = 560.
    const double y = reversed_ ? viewportYOf(edge) - h : viewportYOf(edge);
    return QRectF(0, y, viewport()->width(), h);
}

std::optional<std::pair<qsizetype, qsizetype>> PaintedList::visibleRange() const {
    if (heights_.size() == 0 || viewportHeight() <= 0)
        return std::nullopt;
    const double h = std::min(viewportHeight(), heights_.total() - offset_);
    if (h <= 0)
        return std::nullopt;
    // The tiny step back leaves out a row that merely begins at the viewport's far edge: with rows
    // of 50 and a viewport of 100 at offset 0, the range ends with row 1 and not row 2.
    return std::make_pair(heights_.indexAt(offset_), heights_.indexAt(offset_ + h - 1e-6));
}

bool PaintedList::laidOut(qsizetype index) const {
    return index >= 0 && index < slots_.size() && slots_[index].layout != nullptr;
}

// The inverse of viewportYOf(). A point beyond the content gives −1 and not the nearest row.
qsizetype PaintedList::indexAt(QPointF p) const {
    if (heights_.size() == 0)
        return -1;
    const double scrollY = reversed_ ? offset_ + (viewportHeight() - p.y()) : offset_ + p.y();
    if (scrollY < 0 || scrollY >= heights_.total())
        return -1;
    return heights_.indexAt(scrollY);
}

QString PaintedList::keyAt(qsizetype index) const {
    return model_ && index >= 0 && index < model_->size() ? model_->at(index).key : QString();
}

qsizetype PaintedList::indexOf(const QString& key) const {
    return model_ ? model_->indexOf(key) : -1;
}

// Never builds a layout: null means the row was not reached yet, has no delegate, or had its
// layout freed. Callers have to allow for that.
const PaintedRowLayout* PaintedList::layoutOf(qsizetype index) const {
    return index >= 0 && index < slots_.size() ? slots_[index].layout.get() : nullptr;
}

// --- model changes ---------------------------------------------------------------------------------

void PaintedList::onInserted(qsizetype first, qsizetype count) {
    // New rows enter with estimated heights, 0 when their kind has no delegate, so inserting many
    // rows lays out only those near the viewport.
    QList<double> estimates;
    estimates.reserve(count);
    const int width = viewport()->width();
    for (qsizetype i = first; i < first + count; ++i) {
        const PaintedRow& row = model_->at(i);
        const PaintedRowDelegate* d = delegateFor(row.kind);
        estimates.append(d ? d->estimatedHeight(row, width) : 0);
    }
    heights_.insert(first, estimates);
    slots_.insert(first, count, Slot{});
    // Remembered indices move along with their rows: inserting 3 rows at 5 turns a hovered 7 into
    // 10. An unset index of −1 is below any insertion point and stays.
    for (qsizetype* index :
         {&current_, &hover_, &pressIndex_, &dropTarget_, &reachLo_, &reachHi_, &laidLo_, &laidHi_})
        if (*index >= first)
            *index += count;
    // Makes relayout() correct the offset even if no measured height differs from its estimate, as
    // the rows around the insertion have moved anyway.
    pendingContentChange_ = true;
    relayout();
    viewport()->update();
}

void PaintedList::onRemoved(qsizetype first, qsizetype count) {
    heights_.remove(first, count);
    slots_.remove(first, std::min(count, slots_.size() - first));
    // Removing 2 rows at 3 turns index 6 into 4, leaves 2 alone and sets 4 to −1, because its row
    // is gone.
    for (qsizetype* index : {&current_, &hover_, &pressIndex_, &dropTarget_}) {
        if (*index >= first + count)
            *index -= count;
        else if (*index >= first)
            *index = -1;
    }
    if (current_ < 0)
        currentPart_ = -1;
    // These are ends of ranges and not single rows, so an end inside the removed block closes up
    // to the block's start instead of becoming unset.
    for (qsizetype* index : {&reachLo_, &reachHi_, &laidLo_, &laidHi_})
        if (*index >= first)
            *index = std::max(first, *index - count);
    pendingContentChange_ = true;
    relayout();
    viewport()->update();
}

void PaintedList::onChanged(qsizetype first, qsizetype count) {
    // Marks the rows where they stand now, before relayout() can move them. ensureLayout() notices
    // a change by the row's data pointer, so a changed row must carry a new data object to be laid
    // out again.
    for (qsizetype i = first; i < first + count && i < slots_.size(); ++i)
        updateRow(i);
    relayout();
}

void PaintedList::onReset() {
    const qsizetype n = model_ ? model_->size() : 0;
    QList<double> estimates;
    estimates.reserve(n);
    const int width = viewport()->width();
    for (qsizetype i = 0; i < n; ++i) {
        const PaintedRow& row = model_->at(i);
        const PaintedRowDelegate* d = delegateFor(row.kind);
        estimates.append(d ? d->estimatedHeight(row, width) : 0);
    }
    heights_.reset(estimates);
    slots_ = QList<Slot>(n);
    // A low end above the high end means that no row is laid out.
    laidLo_ = 0;
    laidHi_ = -1;
    current_ = hover_ = pressIndex_ = dropTarget_ = -1;
    currentPart_ = -1;
    swipe_.reset();
    offset_ = 0;
    relayout();
    viewport()->update();
}

// --- layout ----------------------------------------------------------------------------------------

const PaintedRowLayout* PaintedList::ensureLayout(qsizetype index) {
    // Returns the cached layout as long as the row's data object, the width and the generation are
    // those it was made for; otherwise it builds a new one. Null is returned for an index out of
    // range and for a kind without a delegate.
    if (!model_ || index < 0 || index >= slots_.size())
        return nullptr;
    const PaintedRow& row = model_->at(index);
    Slot& slot = slots_[index];
    const int width = viewport()->width();
    if (slot.layout && slot.data == row.data.get() && slot.width == width && slot.generation == generation_)
        return slot.layout.get();
    const PaintedRowDelegate* d = delegateFor(row.kind);
    if (!d)
        return nullptr;
    const ZtTokens tokens = zt(this);
    // The context points at the local tokens, so a layout may read them while it is built but must
    // not keep the pointer.
    RowLayoutContext context{width, &tokens, devicePixelRatioF()};
    slot.layout = d->layout(row, context);
    // laidLo_ and laidHi_ enclose the rows that may hold a layout, which spares relayout() a walk
    // over the whole list when it frees them.
    if (laidLo_ > laidHi_) {
        laidLo_ = laidHi_ = index;
    } else {
        laidLo_ = std::min(laidLo_, index);
        laidHi_ = std::max(laidHi_, index);
    }
    slot.data = row.data.get();
    slot.width = width;
    slot.generation = generation_;
    return slot.layout.get();
}

double PaintedList::shownHeight(qsizetype index, const PaintedRowLayout& layout, qint64 now) const {
    const PaintedRow& row = model_->at(index);
    const PaintedRowDelegate* d = delegateFor(row.kind);
    return d ? std::max(0.0, d->shownHeight(row, layout, now)) : 0;
}

// Measures the rows around the viewport and repeats while heights change, because a new height or
// offset can bring other rows into reach. After that it frees distant layouts and updates all that
// depends on positions. Returns whether the content's dimensions changed.
bool PaintedList::relayout() {
    ++layoutPasses_;
    layoutDue_ = false;
    laidOutSize_ = viewport()->size();
    if (!model_ || heights_.size() == 0) {
        syncScrollBar();
        return false;
    }
    const qint64 now = nowMs();
    const double h = std::max(1.0, viewportHeight());
    bool changedAny = false;
    qsizetype lo = 0;
    qsizetype hi = -1;
    // Most lists settle sooner; the limit of six ends the loop for rows whose heights keep
    // changing one another.
    for (int pass = 0; pass < 6; ++pass) {
        // Covers one screen before and one after the visible one: at offset 1000 with a viewport
        // of 600, positions 400 to 2200.
        lo = heights_.indexAt(offset_ - h);
        hi = heights_.indexAt(offset_ + 2 * h);
        bool changed = false;
        for (qsizetype i = lo; i <= hi; ++i) {
            const PaintedRowLayout* layout = ensureLayout(i);
            double shown = layout ? shownHeight(i, *layout, now) : 0;
            if (layout) {
                const PaintedRow& row = model_->at(i);
                // Such a row takes the space the others leave: if they add up to 450 in a viewport
                // of 600, it becomes at least 150 high. total() still includes the row's own
                // height, hence the subtraction.
                if (const PaintedRowDelegate* d = delegateFor(row.kind); d && d->fillsRemaining(row))
                    shown = std::max(shown, viewportHeight() - (heights_.total() - heights_.at(i)));
            }
            if (shown != heights_.at(i)) {
                heights_.set(i, shown);
                changed = true;
            }
        }
        if (!changed && !pendingContentChange_)
            break;
        changedAny = true;
        pendingContentChange_ = false;
        // The content's dimensions changed: keep the reader's place.
        double target = offset_;
        // An installed keeper decides alone how the place is kept; the default anchor serves only
        // without one.
        if (keeper_) {
            target += keeper_->correctionFor(*this);
        } else if (!defaultAnchorKey_.isEmpty() && !defaultAnchorPinned_) {
            // The first row on screen stays where it was; at the leading end the list stays there.
            const qsizetype at = indexOf(defaultAnchorKey_);
            if (at >= 0) {
                // If a row above grows by 20, the anchor's top goes from 10 to 30 and the offset
                // rises by 20, which brings it back to 10. When reversed, a larger offset moves
                // rows down, so the sign turns.
                const double moved = rowRect(at).top() - defaultAnchorY_;
                target += reversed_ ? -moved : moved;
            }
        }
        // Called even when the target equals the offset, since shorter content may require
        // clamping. It does not count as the reader's scrolling.
        applyOffset(target, false);
    }
    // Free the layouts of rows two screens away; their heights stay.
    const qsizetype keepLo = heights_.indexAt(offset_ - 2 * h);
    // Wider than the range measured above, so scrolling a little back and forth doesn't throw
    // layouts away and build them again.
    const qsizetype keepHi = heights_.indexAt(offset_ + 3 * h);
    for (qsizetype i = laidLo_; i <= laidHi_ && i < slots_.size(); ++i)
        if (i < keepLo || i > keepHi)
            slots_[i].layout.reset();
    laidLo_ = std::max(laidLo_, keepLo);
    laidHi_ = std::min({laidHi_, keepHi, slots_.size() - 1});
    // movingNow() and frame() look for moving rows between these two.
    reachLo_ = lo;
    reachHi_ = hi;
    noteDefaultAnchor();
    syncScrollBar();
    syncEmbeds();
    prepareRows();
    scheduleFrame();
    // applyOffset() sets this flag during the passes above; left set, it would make the next paint
    // lay everything out once more.
    layoutDue_ = false;
    return changedAny;
}

void PaintedList::prepareRows() {
    if (!model_ || heights_.size() == 0 || !isVisible())
        return;
    // The painter of the next paint: the window's surface at the viewport's place, scaled to device
    // pixels, with what the paint sets on it.
    const qreal ratio = viewport()->devicePixelRatioF();
    const QPoint at = viewport()->mapTo(viewport()->window(), QPoint(0, 0));
    // Taken once from a real painter set up like the one in paintEvent(), so that Qt's default
    // hints are included.
    static const QPainter::RenderHints hints = [] {
        QImage blank(1, 1, QImage::Format_ARGB32_Premultiplied);
        QPainter fresh(&blank);
        fresh.setRenderHint(QPainter::Antialiasing);
        return fresh.renderHints();
    }();
    RowPainterState painter;
    painter.hints = hints;
    painter.font = viewport()->font();
    const qint64 now = nowMs();
    const ZtTokens tokens = zt(this);
    const qsizetype a = heights_.indexAt(offset_ - kOverhangReach);
    const qsizetype b = heights_.indexAt(offset_ + viewportHeight() + kOverhangReach);
    for (qsizetype i = a; i <= b; ++i) {
        const PaintedRowLayout* layout = layoutOf(i);
        const PaintedRow& row = model_->at(i);
        const PaintedRowDelegate* d = layout ? delegateFor(row.kind) : nullptr;
        if (!d)
            continue;
        const RowPaintContext context = contextFor(i, now, tokens);
        // A swiped row is painted away from its place, so something prepared for its resting place
        // would not fit.
        if (context.swipeOffset != 0)
            continue;
        const QPointF top = rowRect(i).topLeft();
        // Applied from left to right: the row within the viewport, the viewport within the window,
        // then the scale. A row at y = 50 in a viewport at y = 100 with ratio 2 lands at device y
        // = 300.
        painter.device = QTransform::fromTranslate(top.x(), top.y()) *
                         QTransform::fromTranslate(at.x(), at.y()) * QTransform::fromScale(ratio, ratio);
        d->prepare(row, *layout, context, painter);
    }
}

// Remembers the topmost visible row by key and not by index, so relayout() can find it again after
// rows were inserted or removed before it.
void PaintedList::noteDefaultAnchor() {
    defaultAnchorKey_.clear();
    defaultAnchorPinned_ = offset_ <= 0;
    const auto range = visibleRange();
    if (!range)
        return;
    const qsizetype first = reversed_ ? range->second : range->first;
    defaultAnchorKey_ = keyAt(first);
    defaultAnchorY_ = rowRect(first).top();
}

void PaintedList::layoutNow() {
    relayout();
}

// The one way by which scrolling changes offset_ here: it clamps, and does nothing more when the
// offset stays the same, so listeners hear of real moves only. byReader tells the keeper that the
// user moved the list and not a correction.
void PaintedList::applyOffset(double offset, bool byReader) {
    offset = std::clamp(offset, 0.0, maxOffset());
    const double delta = offset - offset_;
    if (delta == 0)
        return;
    offset_ = offset;
    layoutDue_ = true;
    if (byReader && keeper_)
        keeper_->scrolled(delta);
    if (auto* scope = CosmeticClockScope::of(this))
        scope->scrolled(delta);
    noteDefaultAnchor();
    syncScrollBar();
    viewport()->update();
    Q_EMIT offsetChanged(offset_);
}

void PaintedList::setOffset(double offset) {
    animation_.reset();
    applyOffset(offset, false);
    relayout();
}

// Alignment is the share of the viewport left before the row: a row starting at 1000 in a viewport
// of 600 gives 1000 for 0 and 700 for 0.5. The result may lie outside the scroll range;
// applyOffset() clamps it.
double PaintedList::offsetFor(qsizetype index, double alignment) const {
    index = std::clamp<qsizetype>(index, 0, std::max<qsizetype>(0, heights_.size() - 1));
    return heights_.before(index) - alignment * viewportHeight();
}

void PaintedList::jumpTo(qsizetype index, double alignment) {
    if (animation_) {
        // The callback is moved out and the animation cleared before the call, so a callback that
        // starts another animation doesn't have it wiped here.
        auto done = std::move(animation_->done);
        animation_.reset();
        if (done)
            done(false);
    }
    // Measure around the target first, then aim again with its true height and neighbours.
    for (int pass = 0; pass < 3; ++pass) {
        applyOffset(offsetFor(index, alignment), false);
        relayout();
    }
}

void PaintedList::animateTo(qsizetype index, double alignment, qint64 durationMs,
                            std::function<void(bool)> done) {
    if (animation_ && animation_->done) {
        auto previous = std::move(animation_->done);
        animation_.reset();
        previous(false);
    }
    // The starting offset stays fixed while frame() aims at the target afresh. A duration of at
    // least 1 keeps the division there away from zero.
    animation_ = Animation{offset_,        offsetFor(index, alignment),
                           nowMs(),        std::max<qint64>(1, durationMs),
                           index,          alignment,
                           std::move(done)};
    scheduleFrame();
}

// The reader's own scrolling takes over from a running animation, whose callback hears false.
void PaintedList::scrollByReader(double delta) {
    if (animation_) {
        auto done = std::move(animation_->done);
        animation_.reset();
        if (done)
            done(false);
    }
    applyOffset(offset_ + delta, true);
    relayout();
}

void PaintedList::syncScrollBar() {
    QScrollBar* bar = verticalScrollBar();
    // Less than half a pixel to scroll is nothing to scroll.
    const int max = int(std::lround(maxOffset()));
    // Reversed lists show the leading end at the bottom, so offset 0 puts the bar at its maximum.
    const int value = reversed_ ? max - int(std::lround(offset_)) : int(std::lround(offset_));
    // Setting the bar makes Qt call scrollContentsBy(); the flag stops the rounded value from
    // coming back as a scroll, which would pull an offset of 100.4 to 100.
    syncingBar_ = true;
    bar->setRange(0, max);
    bar->setPageStep(std::max(1, int(viewportHeight())));
    bar->setValue(std::clamp(value, 0, max));
    syncingBar_ = false;
}

void PaintedList::scrollContentsBy(int, int) {
    if (syncingBar_)
        return;
    const QScrollBar* bar = verticalScrollBar();
    const double target = reversed_ ? bar->maximum() - bar->value() : bar->value();
    // The bar holds whole numbers, so a smaller difference is just rounding and no movement by the
    // user.
    if (std::abs(target - offset_) < 0.5)
        return;
    scrollByReader(target - offset_);
}

void PaintedList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

// --- embeds ----------------------------------------------------------------------------------------

void PaintedList::syncEmbeds() {
    // Gives widgets to the visible rows that want one. It collects the wanted rows by key, takes
    // widgets back from the others, then binds and places one for each wanted row. Widgets are
    // reused within the same pair of row kind and embed kind.
    if (!model_)
        return;
    struct Want {
        qsizetype index;
        EmbedPool pool;
        const PaintedRowDelegate* delegate;
    };
    QHash<QString, Want> wanted;
    if (const auto range = visibleRange()) {
        for (qsizetype i = range->first; i <= range->second; ++i) {
            const PaintedRow& row = model_->at(i);
            const PaintedRowDelegate* d = delegateFor(row.kind);
            const int kind = d ? d->embedKind(row) : 0;
            if (kind != 0 && layoutOf(i))
                wanted.insert(row.key, Want{i, {row.kind, kind}, d});
        }
    }
    // Rows that left give their widgets back first, so the rows that came take them over.
    for (auto it = bound_.begin(); it != bound_.end();) {
        const auto want = wanted.constFind(it.key());
        // A row keeps its widget, and with it the widget's state, as long as it is visible and
        // wants the same kind.
        if (want != wanted.cend() && want->pool == it->first) {
            ++it;
            continue;
        }
        it->second->hide();
        pool_[it->first].append(it->second);
        it = bound_.erase(it);
    }
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        const Want& want = *it;
        QWidget* widget = nullptr;
        if (const auto found = bound_.constFind(it.key()); found != bound_.cend()) {
            widget = found->second;
        } else {
            QList<QWidget*>& free = pool_[want.pool];
            widget =
                free.isEmpty() ? want.delegate->createEmbed(want.pool.second, viewport()) : free.takeLast();
            if (!widget)
                continue;
            bound_.insert(it.key(), {want.pool, widget});
        }
        const PaintedRow& row = model_->at(want.index);
        // Binding is repeated on every pass, also for a kept widget, since the row's data or
        // height may have changed. The delegate's box is in the row's coordinates and is moved to
        // the viewport's.
        const QRectF box = want.delegate->bindEmbed(widget, row, *layoutOf(want.index), heightOf(want.index))
                               .translated(rowRect(want.index).topLeft());
        widget->setGeometry(box.toAlignedRect());
        widget->show();
    }
}

QHash<QString, QWidget*> PaintedList::boundEmbeds() const {
    QHash<QString, QWidget*> out;
    for (auto it = bound_.begin(); it != bound_.end(); ++it)
        out.insert(it.key(), it->second);
    return out;
}

// --- time ------------------------------------------------------------------------------------------

bool PaintedList::selfMoving() const {
    // A swipe counts only once released: before that it follows the pointer and not the clock.
    return animation_ || edgeScrollSpeed_ != 0 || (swipe_ && swipe_->releasedMs);
}

bool PaintedList::movingNow(qint64 now) const {
    if (selfMoving())
        return true;
    // Checked after selfMoving(), so that the list's own animations run to their end while
    // overlays and rows in a hidden list cause no frames.
    if (hidden_)
        return false;
    for (const PaintedListOverlay* overlay : overlays_)
        if (overlay->movingAt(now))
            return true;
    if (!model_)
        return false;
    for (qsizetype i = reachLo_; i <= reachHi_ && i < slots_.size(); ++i) {
        if (!slots_[i].layout)
            continue;
        const PaintedRow& row = model_->at(i);
        const PaintedRowDelegate* d = delegateFor(row.kind);
        if (d && d->movingAt(row, *slots_[i].layout, now))
            return true;
    }
    return false;
}

void PaintedList::scheduleFrame() {
    if (ticker_->isActive())
        return;
    const qint64 now = nowMs();
    if (!movingNow(now))
        return;
    // Starts the time measurement now, so that the first frame's step doesn't include the idle
    // time before it.
    lastFrameMs_ = now;
    ticker_->startRepeating(kFrameMs);
}

void PaintedList::frame() {
    // One step of all motion: the scroll animation, the returning swipe, edge scrolling, then the
    // moving rows. relayout() comes after them so that it sees their new heights, and the timer
    // stops at the end if nothing moves any more.
    const qint64 now = nowMs();
    const double dt = std::max<qint64>(0, now - lastFrameMs_) / 1000.0;
    lastFrameMs_ = now;
    if (animation_) {
        const double t = std::clamp(double(now - animation_->startMs) / animation_->durationMs, 0.0, 1.0);
        // Aim at the row again: heights measured on the way change where it is.
        animation_->to = offsetFor(animation_->index, animation_->alignment);
        applyOffset(animation_->from + (animation_->to - animation_->from) * easeOut(t), false);
        if (t >= 1) {
            auto done = std::move(animation_->done);
            animation_.reset();
            if (done)
                done(true);
        }
    }
    if (swipe_ && swipe_->releasedMs) {
        const double t = std::clamp(double(now - *swipe_->releasedMs) / kSwipeReturnMs, 0.0, 1.0);
        // The row goes back from where it was let go towards 0 as the eased progress nears 1.
        swipe_->offset = swipe_->releasedAt * (1 - easeOut(t));
        updateRow(swipe_->key);
        if (t >= 1)
            swipe_.reset();
    }
    // The speed is in pixels per second: 300 over a step of 0.016 s moves 4.8. It counts as the
    // reader's scrolling, so the keeper is told.
    if (edgeScrollSpeed_ != 0)
        applyOffset(offset_ + edgeScrollSpeed_ * dt, true);
    // Moving rows: their shown heights and their pixels; a row that has just stopped once more.
    QSet<QString> moved;
    if (model_) {
        for (qsizetype i = reachLo_; i <= reachHi_ && i < slots_.size(); ++i) {
            if (!slots_[i].layout)
                continue;
            const PaintedRow& row = model_->at(i);
            const PaintedRowDelegate* d = delegateFor(row.kind);
            if (d && d->movingAt(row, *slots_[i].layout, now)) {
                moved.insert(row.key);
                updateRow(i);
            } else if (movedLastFrame_.contains(row.key)) {
                // The extra repaint shows the row's resting state, as the previous frame drew it
                // still in motion.
                updateRow(i);
            }
        }
    }
    movedLastFrame_ = std::move(moved);
    if (!overlays_.isEmpty())
        viewport()->update();
    relayout();
    if (!movingNow(now))
        ticker_->cancel();
}

// --- paint -----------------------------------------------------------------------------------------

RowPaintContext PaintedList::contextFor(qsizetype index, qint64 now, const ZtTokens& tokens) const {
    // Gathers the row's state for one paint. The context keeps a pointer to the tokens, so the
    // caller's tokens must outlive it.
    RowPaintContext context;
    context.tokens = &tokens;
    context.pixelRatio = devicePixelRatioF();
    context.nowMs = now;
    if (const SharedCosmeticClock* shared = CosmeticClockScope::maybeOf(this))
        context.cosmeticSeconds = const_cast<SharedCosmeticClock*>(shared)->clock().value();
    context.index = index;
    context.width = viewport()->width();
    context.height = heightOf(index);
    context.current = index == current_ && hasFocus();
    context.currentPart = context.current ? currentPart_ : -1;
    context.hovered = index == hover_;
    context.pressed = index == pressIndex_ && pressPos_.has_value();
    context.dropTarget = index == dropTarget_;
    const QRectF box = rowRect(index);
    // The viewport in the row's own coordinates: for a row whose top is at −30, the visible part
    // begins at 30.
    context.visible = QRectF(0, -box.top(), viewport()->width(), viewportHeight());
    if (swipe_ && swipe_->key == keyAt(index)) {
        context.swipeOffset = swipe_->offset;
        context.swipePart = swipe_->part;
    }
    return context;
}

// The row's box plus what its delegate draws beyond it; a row without a layout has no known
// overhang and gives its plain box.
QRectF PaintedList::repaintRect(qsizetype index) const {
    QRectF box = rowRect(index);
    if (const PaintedRowLayout* layout = layoutOf(index); layout && model_) {
        const PaintedRow& row = model_->at(index);
        if (const PaintedRowDelegate* d = delegateFor(row.kind))
            box = box.marginsAdded(d->overhang(row, *layout));
    }
    return box;
}

void PaintedList::updateRow(qsizetype index) {
    if (index < 0 || index >= heights_.size())
        return;
    // Rounds outwards and adds a pixel on each side, which covers antialiased edges.
    viewport()->update(repaintRect(index).toAlignedRect().adjusted(-1, -1, 1, 1));
}

void PaintedList::updateRow(const QString& key) {
    updateRow(indexOf(key));
}

void PaintedList::paintEvent(QPaintEvent* event) {
    // The moving rows' frames for the next step go to the workers together once the rows are painted.
    const cosmetics::ahead::HandOver handOver;
    // An offset or size may have changed without a layout since; painting from old layouts would
    // leave rows missing.
    if (layoutDue_ || laidOutSize_ != viewport()->size())
        relayout();
    else
        scheduleFrame();  // a row may have begun to move since the last layout
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    ++frames_;
    const qint64 now = nowMs();
    const ZtTokens tokens = zt(this);
    const qreal ratio = viewport()->devicePixelRatioF();
    // The region, not its bounding box: steps of two bubbles far apart leave the rows between alone.
    const QRegion& region = event->region();
    for (const QRect& r : region)
        areaPainted_ += qint64(r.width()) * r.height();
    if (model_ && heights_.size() > 0) {
        const qsizetype a = heights_.indexAt(offset_ - kOverhangReach);
        const qsizetype b = heights_.indexAt(offset_ + viewportHeight() + kOverhangReach);
        for (qsizetype i = a; i <= b; ++i) {
            const PaintedRowLayout* layout = layoutOf(i);
            if (!layout)
                continue;
            const QRect reach = repaintRect(i).toAlignedRect();
            if (!region.intersects(reach))
                continue;
            const PaintedRow& row = model_->at(i);
            const PaintedRowDelegate* d = delegateFor(row.kind);
            if (!d)
                continue;
            RowPaintContext context = contextFor(i, now, tokens);
            // dirty is filled in only when part of the row needs painting, and is turned into the
            // row's coordinates. The swipe offset is taken off just when the list itself shifts
            // the whole row.
            const QRect part = (region & reach).boundingRect();
            if (part != reach)
                context.dirty = QRectF(part).translated(
                    -rowRect(i).topLeft() - QPointF(context.swipePart < 0 ? context.swipeOffset : 0, 0));
            painter.save();
            // The row draws within its dirty part, on whole device pixels: a canvas its kind paints
            // through then works on that part's pixels alone, not on a buffer of the whole viewport.
            const QRect pixels =
                QRectF(QPointF(part.topLeft()) * ratio, QSizeF(part.size()) * ratio).toAlignedRect();
            painter.setClipRect(QRectF(QPointF(pixels.topLeft()) / ratio, QSizeF(pixels.size()) / ratio));
            // A swiped part is moved by its kind; a swiped row by the list.
            painter.translate(rowRect(i).topLeft() +
                              QPointF(context.swipePart < 0 ? context.swipeOffset : 0, 0));
            d->paint(painter, row, *layout, context);
            painter.restore();
            ++rowsPainted_;
        }
    }
    if (!overlays_.isEmpty()) {
        RowPaintContext context = contextFor(-1, now, tokens);
        // Overlays paint over the rows in the viewport's coordinates, so the row-relative area
        // from contextFor() is replaced.
        context.visible = QRectF(0, 0, viewport()->width(), viewportHeight());
        for (const PaintedListOverlay* overlay : overlays_) {
            painter.save();
            overlay->paint(painter, *this, context);
            painter.restore();
        }
        scheduleFrame();  // an overlay may have begun to move in its paint (a colour aimed there)
    }
    // Closed before the signal and the keeper's call, so that neither runs while a painter is
    // active on the viewport.
    painter.end();
    Q_EMIT framePainted();
    if (keeper_)
        keeper_->framePainted(*this);
}

// Paints a laid-out row, with its overhang and a margin, into a transparent image; a row without a
// layout gives a null image. A row of 400 × 60 without overhang and with margin 8 gives 416 × 76,
// or 832 × 152 pixels at ratio 2.
QImage PaintedList::snapshot(qsizetype index, int margin) const {
    const PaintedRowLayout* layout = layoutOf(index);
    if (!layout || !model_)
        return {};
    const PaintedRow& row = model_->at(index);
    const PaintedRowDelegate* d = delegateFor(row.kind);
    if (!d)
        return {};
    const QMargins over = d->overhang(row, *layout) + QMargins(margin, margin, margin, margin);
    const QSizeF size(viewport()->width() + over.left() + over.right(),
                      heightOf(index) + over.top() + over.bottom());
    const qreal ratio = devicePixelRatioF();
    QImage image((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(over.left(), over.top());
    const ZtTokens tokens = zt(this);
    RowPaintContext context = contextFor(index, nowMs(), tokens);
    // The picture shows the row at rest, without swipe, hover, press, focus or drop state.
    context.swipeOffset = 0;
    context.swipePart = -1;
    context.hovered = context.pressed = context.current = context.dropTarget = false;
    d->paint(painter, row, *layout, context);
    return image;
}

// Like snapshot(), but for an area in the row's coordinates and with the given paint function in
// place of the delegate's. The shift puts the area's top left at the image's origin, and the image
// has at least one pixel even for a tiny area.
QImage PaintedList::snapshotPart(qsizetype index, const QRectF& area, const RowPainter& paint) const {
    const PaintedRowLayout* layout = layoutOf(index);
    if (!layout || !model_ || !paint || area.isEmpty())
        return {};
    const PaintedRow& row = model_->at(index);
    const qreal ratio = devicePixelRatioF();
    QImage image((area.size() * ratio).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(-area.topLeft());
    const ZtTokens tokens = zt(this);
    RowPaintContext context = contextFor(index, nowMs(), tokens);
    context.swipeOffset = 0;
    context.swipePart = -1;
    context.hovered = context.pressed = context.current = context.dropTarget = false;
    paint(painter, row, *layout, context);
    return image;
}

}  // namespace zt

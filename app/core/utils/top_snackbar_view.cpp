/*
 * Lays out, paints and animates one pill. FlashLayout::compute turns texts, fonts and available
 * width into left-to-right rectangles, which painting mirrors for right-to-left. FlashView puts
 * two sibling widgets on the overlay, shadow below and pill above, and drives them with one
 * animation and one timer. The pill reports mouse input back to the view as a drag, a tap or a
 * dismissal. Timer, tap and replacement go through leave, a swipe goes through dismiss, and both
 * end in finish, which runs the gone action once.
 */
#include "core/utils/top_snackbar_view.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QTimer>
#include <cmath>

#include "core/theme/color_utils.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/effects.h"
#include "core/widgets/timed_animation.h"
#include "libs/async/clock.h"

namespace zt::flash {

namespace {

constexpr qreal kPadEnd = 16;
constexpr qreal kPadVertical = 8;
// The disc and the gap of 10 between it and the text.
constexpr qreal kIconPart = FlashLayout::kDisc + 10;
constexpr qreal kChevron = 20;

qreal padStart(const FlashSpec& spec) {
    return spec.icon.isNull() ? 16 : 8;
}

struct Wrapped {
    QStringList lines;
    qreal widest = 0;
    bool overflowed = false;  // needed more than the allowed lines
};

// Breaks `text` into at most `maxLines` lines of `width`; the last shown line is elided when the
// text goes on.
Wrapped wrap(const QString& text, const QFont& font, qreal width, int maxLines) {
    Wrapped out;
    if (text.isEmpty()) {
        return out;
    }
    // A very narrow window can make the width zero or negative; at least 1 keeps the line breaking
    // meaningful.
    width = std::max<qreal>(1, width);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<std::pair<int, int>> ranges;
    // Lays out the whole text, even past maxLines, because the number of lines tells whether it
    // overflowed.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ranges.append({line.textStart(), line.textLength()});
        out.widest = std::max(out.widest, line.naturalTextWidth());
    }
    layout.endLayout();
    const QFontMetricsF metrics(font);
    out.overflowed = ranges.size() > maxLines;
    const int shown = std::min<int>(int(ranges.size()), maxLines);
    for (int i = 0; i < shown; ++i) {
        if (i == shown - 1 && out.overflowed) {
            // The last line takes all the remaining text, not just its own range, so that eliding
            // has something to cut. With five lines and room for three, the third starts at its
            // own first character and ends in an ellipsis.
            const QString rest = text.mid(ranges[i].first).simplified();
            out.lines.append(metrics.elidedText(rest, Qt::ElideRight, width));
            out.widest = std::max(out.widest, std::min(width, metrics.horizontalAdvance(out.lines.last())));
        } else {
            out.lines.append(text.mid(ranges[i].first, ranges[i].second).trimmed());
        }
    }
    // A single character wider than the line would otherwise report more than the width allowed.
    out.widest = std::min(out.widest, width);
    return out;
}

QRectF mirrored(const QRectF& rect, qreal width, bool rightToLeft) {
    if (!rightToLeft) {
        return rect;
    }
    // In a width of 200, a rectangle from 16 to 46 lands at 154 to 184.
    return QRectF(width - rect.right(), rect.top(), rect.width(), rect.height());
}

}  // namespace

// Serves both as the pill's accessible name and as the text by which a repeated message is
// recognised.
QString FlashSpec::said() const {
    return title.isEmpty() ? message : title + QStringLiteral(": ") + message;
}

FlashFonts FlashFonts::forFamily(const QString& family) {
    FlashFonts fonts;
    for (QFont* font : {&fonts.title, &fonts.message, &fonts.action}) {
        // An empty family keeps the default font of QFont.
        if (!family.isEmpty()) {
            font->setFamily(family);
        }
        font->setPixelSize(14);
    }
    fonts.title.setWeight(QFont::Bold);
    fonts.message.setWeight(QFont::Medium);
    fonts.action.setWeight(QFont::Bold);
    return fonts;
}

// Wraps the message in the room left beside the label and asks only whether it overflowed. Without
// an icon, an inner width of 300 and a label of 60 leave 300 - 12 - 60 = 228.
bool FlashLayout::fitsBesideAction(const FlashSpec& spec, const FlashFonts& fonts, qreal inner) {
    const qreal label = QFontMetricsF(fonts.action).horizontalAdvance(spec.actionLabel);
    const qreal room = inner - (spec.icon.isNull() ? 0 : kIconPart) - 12 - label;
    if (room <= 0) {
        return false;
    }
    return !wrap(spec.message, fonts.message, room, spec.title.isEmpty() ? 3 : 2).overflowed;
}

// Wraps the message in the widest column allowed, shrinks the column to the widest text, then
// builds the box around it. Short messages therefore give narrow pills, and maxWidth is only the
// upper limit.
FlashLayout FlashLayout::compute(const FlashSpec& spec, const FlashFonts& fonts, qreal maxWidth) {
    FlashLayout out;
    const qreal start = padStart(spec);
    const qreal inner = std::max<qreal>(1, maxWidth - start - kPadEnd);
    const bool icon = !spec.icon.isNull();
    const bool action = !spec.actionLabel.isEmpty();
    // A title takes up one of three text lines, which leaves two for the message. fitsBesideAction
    // uses the same numbers and has to stay in step.
    const int maxLines = spec.title.isEmpty() ? 3 : 2;
    const qreal label = action ? QFontMetricsF(fonts.action).horizontalAdvance(spec.actionLabel) : 0;

    out.actionBelow = action && !fitsBesideAction(spec, fonts, inner);
    // The chevron hints at a tap, so it needs a handler, and it gives way to an action label,
    // which already does that.
    out.chevron = !spec.title.isEmpty() && spec.onTap && !action;
    // Width to the right of the column, gap included: 12 plus the label beside the text, 26 for a
    // chevron, and 0 when the action sits below.
    const qreal trailing = action && !out.actionBelow ? 12 + label : out.chevron ? 6 + kChevron : 0;
    const qreal columnMax = std::max<qreal>(1, inner - (icon ? kIconPart : 0) - trailing);

    const Wrapped message = wrap(spec.message, fonts.message, columnMax, maxLines);
    out.messageLines = message.lines;
    qreal column = message.widest;
    if (!spec.title.isEmpty()) {
        const QFontMetricsF metrics(fonts.title);
        out.title = metrics.elidedText(spec.title, Qt::ElideRight, columnMax);
        column = std::max(column, std::min(columnMax, metrics.horizontalAdvance(out.title)));
    }
    if (out.actionBelow) {
        column = std::max(column, std::min(columnMax, label));
    }
    // Rounded up so that text measured at a fraction of a pixel still fits, but not beyond the
    // room there is.
    column = std::min(columnMax, std::ceil(column));

    const qreal titleHeight = out.title.isEmpty() ? 0 : kLineHeight;
    // A title, two message lines and an action below make four line heights plus the gap of 4.
    const qreal columnHeight =
        titleHeight + message.lines.size() * kLineHeight + (out.actionBelow ? 4 + kLineHeight : 0);
    // The height is that of the tallest part, and the shorter parts are centred against it further
    // down.
    qreal content = columnHeight;
    if (icon) {
        content = std::max(content, kDisc);
    }
    if (trailing > 0) {
        content = std::max(content, out.chevron ? kChevron : kLineHeight);
    }

    const qreal columnX = start + (icon ? kIconPart : 0);
    // Rounded up to whole pixels, so the conversion to QSize in place cannot round the pill
    // smaller than its content.
    out.size =
        QSizeF(std::ceil(columnX + column + trailing + kPadEnd), std::ceil(2 * kPadVertical + content));
    if (icon) {
        out.disc = QRectF(start, kPadVertical + (content - kDisc) / 2, kDisc, kDisc);
    }
    out.column = QRectF(columnX, kPadVertical + (content - columnHeight) / 2, column, columnHeight);
    out.titleAt = out.column.topLeft();
    out.messageAt = QPointF(columnX, out.column.top() + titleHeight);
    out.action = spec.actionLabel;
    if (action && out.actionBelow) {
        // Below the message the label takes the column's last line, set against its far end. A
        // label wider than the column gets the column's width and is elided when painted.
        out.actionRect = QRectF(out.column.right() - std::min(label, column),
                                out.column.bottom() - kLineHeight, std::min(label, column), kLineHeight);
    } else if (action) {
        out.actionRect =
            QRectF(columnX + column + 12, kPadVertical + (content - kLineHeight) / 2, label, kLineHeight);
    }
    if (out.chevron) {
        out.chevronRect =
            QRectF(columnX + column + 6, kPadVertical + (content - kChevron) / 2, kChevron, kChevron);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------

FlashPill::FlashPill(FlashView* view, QWidget* parent) : QWidget(parent), view_(view) {
    setObjectName(QStringLiteral("flash-pill"));
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint on enter and leave, which the underMouse tint in paintEvent depends on.
    setAttribute(Qt::WA_Hover);
    // A passing message must not take the keyboard focus from the page.
    setFocusPolicy(Qt::NoFocus);
    // Runs while FlashView is still being constructed, so the view's spec_ has to be initialised
    // before its pill_.
    setAccessibleName(view->spec().said());
}

void FlashPill::paintEvent(QPaintEvent*) {
    const FlashLayout& layout = view_->layout();
    const FlashColors& colors = view_->colors();
    const double v = view_->visibility();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const qreal w = width();

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setOpacity(v);
    // The pill grows about its centre as it fades in: scale 0.94 at visibility 0, 0.97 at 0.5 and
    // 1 at the end.
    const QPointF centre = QRectF(rect()).center();
    const qreal scale = 0.94 + 0.06 * v;
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);

    // Half a pixel in, so the rim of width 1 covers whole pixels and stays inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(colors.rim, 1));
    painter.setBrush(colors.background);
    painter.drawRoundedRect(box, FlashLayout::kRadius, FlashLayout::kRadius);
    // The press tint takes precedence over the hover tint and goes once the press has turned into
    // a drag.
    if (pressedAt_ && !dragged_) {
        QPainterPath shape;
        shape.addRoundedRect(box, FlashLayout::kRadius, FlashLayout::kRadius);
        painter.fillPath(shape, withAlpha(colors.ink, 0.10));
    } else if (underMouse()) {
        QPainterPath shape;
        shape.addRoundedRect(box, FlashLayout::kRadius, FlashLayout::kRadius);
        painter.fillPath(shape, withAlpha(colors.ink, 0.04));
    }

    if (layout.disc) {
        const QRectF disc = mirrored(*layout.disc, w, rtl);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.accent);
        painter.drawEllipse(disc);
        const QRectF glyph(disc.center() - QPointF(8, 8), QSizeF(16, 16));
        const qreal dpr = devicePixelRatioF();
        // The icon is tinted in an image of its own, since SourceIn on the pill would also work on
        // the background already painted there. The image has device resolution: at a ratio of 2
        // it is 32 by 32 pixels.
        QImage tinted((glyph.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        tinted.setDevicePixelRatio(dpr);
        tinted.fill(Qt::transparent);
        {
            QPainter icon(&tinted);
            view_->spec().icon.paint(&icon, QRect(0, 0, 16, 16));
            // Keeps the icon's alpha and replaces its colours, so an icon of several colours comes
            // out in one.
            icon.setCompositionMode(QPainter::CompositionMode_SourceIn);
            icon.fillRect(QRect(0, 0, 16, 16), colors.onAccent);
        }
        painter.drawImage(glyph.topLeft(), tinted);
    }

    const Qt::Alignment along = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    const qreal columnWidth = layout.column.width();
    painter.setPen(colors.ink);
    if (!layout.title.isEmpty()) {
        painter.setFont(view_->fonts().title);
        const QRectF line(layout.titleAt, QSizeF(columnWidth, FlashLayout::kLineHeight));
        painter.drawText(mirrored(line, w, rtl), along, layout.title);
    }
    const FlashFonts& fonts = view_->fonts();
    painter.setFont(fonts.message);
    for (int i = 0; i < layout.messageLines.size(); ++i) {
        const QRectF line(layout.messageAt + QPointF(0, i * FlashLayout::kLineHeight),
                          QSizeF(columnWidth, FlashLayout::kLineHeight));
        painter.drawText(mirrored(line, w, rtl), along, layout.messageLines[i]);
    }
    if (!layout.action.isEmpty()) {
        painter.setFont(fonts.action);
        painter.setPen(colors.action);
        // The spare pixel keeps a label that just fits from being elided through rounding.
        const QString label = QFontMetricsF(fonts.action)
                                  .elidedText(layout.action, Qt::ElideRight, layout.actionRect.width() + 1);
        painter.drawText(mirrored(layout.actionRect, w, rtl), along, label);
    }
    if (layout.chevron) {
        const QRectF chevron = mirrored(layout.chevronRect, w, rtl);
        QPen pen(withAlpha(colors.ink, 0.6), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const QPointF c = chevron.center();
        // The sign turns the arrow to point in the reading direction.
        const qreal tip = rtl ? -3 : 3;
        QPainterPath path;
        path.moveTo(c + QPointF(-tip, -5));
        path.lineTo(c + QPointF(tip, 0));
        path.lineTo(c + QPointF(-tip, 5));
        painter.drawPath(path);
    }
}

void FlashPill::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Global, because the pill moves with the drag and local coordinates would move along with it.
    pressedAt_ = event->globalPosition();
    dragged_ = false;
    update();
}

void FlashPill::mouseMoveEvent(QMouseEvent* event) {
    if (!pressedAt_) {
        return;
    }
    const QPointF moved = event->globalPosition() - *pressedAt_;
    // Less than 8 of travel still counts as a tap. Once passed, the press stays a drag even if the
    // pointer comes back.
    if (!dragged_ && moved.manhattanLength() >= 8) {
        dragged_ = true;
    }
    if (dragged_) {
        // Only upward movement is followed; pulling down leaves the pill at its resting place.
        view_->setDragOffset(std::min<qreal>(0, moved.y()));
    }
}

void FlashPill::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressedAt_ || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const QPointF moved = event->globalPosition() - *pressedAt_;
    // The distance is measured again because a release can arrive without a move event before it.
    const bool dragged = dragged_ || moved.manhattanLength() >= 8;
    pressedAt_.reset();
    dragged_ = false;
    update();
    if (dragged) {
        // Up is negative. Releasing short of the swipe distance puts the pill back at offset 0.
        if (moved.y() <= -FlashView::kSwipeDistance) {
            view_->dismiss();
        } else {
            view_->setDragOffset(0);
        }
        return;
    }
    // Nothing may follow this call: the handler can destroy the overlay and this pill with it.
    view_->tap();
}

// ---------------------------------------------------------------------------------------------------

FlashShadow::FlashShadow(FlashView* view, QWidget* parent) : QWidget(parent), view_(view) {
    // The shadow reaches beyond the pill, and clicks there belong to the page underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QString());
}

void FlashShadow::paintEvent(QPaintEvent*) {
    const double v = view_->visibility();
    if (v <= 0) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(v);
    // place sizes this widget with the margins of the same shadow values. Removing them gives back
    // the pill's rectangle, so the values here and there must change together.
    const QMarginsF margins = effects::shadowMargins(BoxShadow{view_->colors().shadow, QPointF(0, 6), 18, 0});
    const QRectF pill = QRectF(rect()).marginsRemoved(margins);
    const QPointF centre = pill.center();
    // The same scale as in the pill's own painting, or the shadow's edge would come apart from it
    // while moving.
    const qreal scale = 0.94 + 0.06 * v;
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);
    effects::paintBoxShadow(painter, pill, FlashLayout::kRadius,
                            BoxShadow{view_->colors().shadow, QPointF(0, 6), 18, 0});
}

// ---------------------------------------------------------------------------------------------------

FlashView::FlashView(FlashSpec spec, FlashColors colors, FlashFonts fonts, qreal top, QWidget* overlay,
                     Qt::LayoutDirection direction, std::function<void(FlashView*)> gone, async::Clock& clock)
    : QObject(overlay),
      spec_(std::move(spec)),
      colors_(colors),
      fonts_(std::move(fonts)),
      top_(top),
      overlay_(overlay),
      gone_(std::move(gone)),
      shadow_(new FlashShadow(this, overlay)),
      pill_(new FlashPill(this, overlay)),
      animation_(new TimedAnimation(clock, 0.0, this)),
      leaveTimer_(clock.createTimer([this] { leave(false); })) {
    pill_->setFont(fonts_.message);
    pill_->setLayoutDirection(direction);
    connect(animation_, &TimedAnimation::valueChanged, this, [this] {
        place();
        if (pill_ && shadow_) {
            shadow_->update();
            pill_->update();
        }
    });
    connect(animation_, &TimedAnimation::finished, this, [this](TimedAnimation::Direction d) {
        // The end of the entrance must not close the view; only a reverse run started by leave
        // does.
        if (d == TimedAnimation::Direction::reverse && leaving_) {
            finish();
        }
    });
    overlay->installEventFilter(this);
    // Done before the widgets are shown, so they first appear with their proper size and place.
    relayout();
    shadow_->show();
    pill_->show();
    // Shadow first, then pill, which leaves the pill on top of its shadow.
    shadow_->raise();
    pill_->raise();
}

FlashView::~FlashView() {
    // The widgets belong to the overlay; take them along unless it took them first.
    delete pill_.data();
    delete shadow_.data();
}

qreal FlashView::maxWidthFor(qreal width) {
    return std::min(width - 2 * kEdge, kMaxWidth);
}

void FlashView::relayout() {
    if (!overlay_ || !pill_ || !shadow_) {
        return;
    }
    // Depends on the overlay's width, hence the full recomputation on resize, while animation and
    // dragging need only place.
    layout_ = FlashLayout::compute(spec_, fonts_, maxWidthFor(overlay_->width()));
    place();
    pill_->update();
    shadow_->update();
}

void FlashView::place() {
    if (!overlay_ || !pill_ || !shadow_) {
        return;
    }
    const double v = visibility();
    const QSize size = layout_.size.toSize();
    const qreal x = std::round((overlay_->width() - size.width()) / 2.0);
    // The pill slides down from 10 above its resting place: 5 above at visibility 0.5, none at 1.
    // The drag offset is added on top.
    const qreal y = std::round(top_ - (1 - v) * 10 + dragOffset_);
    const QRect geometry(QPoint(int(x), int(y)), size);
    pill_->setGeometry(geometry);
    const QMarginsF margins = effects::shadowMargins(BoxShadow{colors_.shadow, QPointF(0, 6), 18, 0});
    shadow_->setGeometry(QRectF(geometry).marginsAdded(margins).toAlignedRect());
}

// Position, opacity and scale all derive from this one number and so stay in step.
double FlashView::visibility() const {
    const double t = animation_->value();
    const bool leavingCurve = leaving_ || animation_->direction() == TimedAnimation::Direction::reverse;
    return leavingCurve ? easeInCubic(t) : easeOutCubic(t);
}

void FlashView::start() {
    animation_->forward(Flash::kEnterMs);
    // The stay is counted from the start of the entrance: of 2500 ms, 260 go to sliding in and
    // 2240 remain.
    leaveTimer_->startSingleShot(spec_.durationMs);
}

void FlashView::leave(bool fast) {
    // The first request sets the pace; a later one neither restarts nor hurries the exit. An empty
    // gone_ means the view has already finished.
    if (leaving_ || gone_ == nullptr) {
        return;
    }
    leaving_ = true;
    leaveTimer_->cancel();
    animation_->reverse(fast ? Flash::kFastLeaveMs : Flash::kLeaveMs);
}

void FlashView::extend(qint64 durationMs) {
    // The new time counts from now and is not added to what was left.
    leaveTimer_->cancel();
    leaveTimer_->startSingleShot(durationMs);
}

qint64 FlashView::remainingMs() const {
    return leaveTimer_->remainingMs();
}

// Ends the view at once without an exit animation, also when an exit is already running.
void FlashView::dismiss() {
    leaveTimer_->cancel();
    animation_->stop();
    finish();
}

void FlashView::tap() {
    // A pill on its way out takes no more taps: its action must not run twice.
    if (gone_ == nullptr || leaving_) {
        return;
    }
    // The handler may close the window and destroy this view, so members are touched again only if
    // it is still alive.
    const QPointer<FlashView> alive(this);
    if (spec_.onTap) {
        // Called through a copy, because spec_ and the function in it could be destroyed while the
        // handler runs.
        const std::function<void()> onTap = spec_.onTap;
        onTap();
    }
    if (alive) {
        leave(false);
    }
}

void FlashView::setDragOffset(qreal dy) {
    dragOffset_ = dy;
    place();
}

void FlashView::finish() {
    if (gone_ == nullptr) {
        return;
    }
    // Taken out before the call, so a second finish, even from inside the gone action, returns at
    // once.
    auto gone = std::move(gone_);
    // Set explicitly because a moved-from std::function is not guaranteed to be empty, and other
    // methods test for empty.
    gone_ = nullptr;
    if (pill_) {
        pill_->hide();
    }
    if (shadow_) {
        shadow_->hide();
    }
    gone(this);
}

bool FlashView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == overlay_) {
        switch (event->type()) {
            case QEvent::Resize:
                relayout();
                break;
            case QEvent::ChildAdded:
                // Pages and sheets opened later are added above us: step back on top.
                QTimer::singleShot(0, this, [this] {
                    // Waits for the event loop because ChildAdded can arrive while the new widget
                    // is still being constructed. With this view as the timer's context, the call
                    // is dropped if the view goes first.
                    if (pill_ && shadow_) {
                        shadow_->raise();
                        pill_->raise();
                    }
                });
                break;
            default:
                break;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace zt::flash

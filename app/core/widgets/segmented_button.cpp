/*
 * Splits the widget into equal segments and paints them as one pill around a single selected
 * index. Mouse releases and arrow keys end in choose(), which checks the range, moves the
 * selection and then emits the signal; setSelectedIndex() called from code stays silent. Hit
 * testing and painting both take their geometry from segmentRect(), so what is clicked matches
 * what is drawn.
 */
#include "core/widgets/segmented_button.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "core/theme/theme_scope.h"
#include "core/widgets/glyphs.h"

namespace zt {

SegmentedButton::SegmentedButton(QStringList segments, int selected, QWidget* parent)
    : QWidget(parent), segments_(std::move(segments)), selected_(selected) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // value() gives an empty string for an index outside the list, where operator[] would assert.
    setAccessibleName(segments_.value(selected_));
}

void SegmentedButton::setSelectedIndex(int index) {
    if (index >= 0 && index < count() && index != selected_) {
        selected_ = index;
        setAccessibleName(segments_.value(selected_));
        update();
    }
}

QFont SegmentedButton::labelFont() const {
    QFont f = font();
    f.setPixelSize(14);
    f.setWeight(QFont::Medium);
    return f;
}

QSize SegmentedButton::sizeHint() const {
    const QFontMetrics m(labelFont());
    int widest = 0;
    for (const QString& s : segments_) {
        widest = std::max(widest, m.horizontalAdvance(s));
    }
    // Each segment gets room for the widest label, two margins of 12, a check mark of 18 and a gap
    // of 8. A widest label of 60 gives 110 a segment, or 330 for three. The mark's room is counted
    // in all of them, so moving the selection never changes the hint.
    return QSize(count() * (widest + 12 + 18 + 8 + 12), kHeight);
}

QSize SegmentedButton::minimumSizeHint() const {
    return QSize(count() * 48, kHeight);
}

QRectF SegmentedButton::segmentRect(int index) const {
    // Divides as a real number so that no strip is left over at the right: 100 over three segments
    // gives 33.33 each. Without segments the width is 0 rather than a division by zero.
    const double w = count() > 0 ? static_cast<double>(width()) / count() : 0;
    return QRectF(index * w, 0, w, height());
}

// QRectF counts its edges as inside, so a point on a shared edge goes to the lower index: at a
// width of 120 with three segments, x = 40 is segment 0.
int SegmentedButton::segmentAt(const QPoint& point) const {
    for (int i = 0; i < count(); ++i) {
        if (segmentRect(i).contains(point)) {
            return i;
        }
    }
    return -1;
}

// The range check absorbs both the -1 of segmentAt() and an arrow key pressed at either end, so
// the selection does not wrap around.
void SegmentedButton::choose(int index) {
    if (index < 0 || index >= count()) {
        return;
    }
    // Compared before setSelectedIndex() overwrites selected_; the signal goes out last, so its
    // receivers already read the new index.
    const bool changed = index != selected_;
    setSelectedIndex(index);
    if (changed) {
        Q_EMIT selectionChanged(index);
    }
}

void SegmentedButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // The segment under the release counts, wherever the button was pressed; a release outside
        // the widget chooses nothing.
        choose(segmentAt(event->position().toPoint()));
    }
}

void SegmentedButton::mouseMoveEvent(QMouseEvent* event) {
    const int at = segmentAt(event->position().toPoint());
    if (at != hovered_) {
        hovered_ = at;
        update();
    }
}

void SegmentedButton::leaveEvent(QEvent*) {
    hovered_ = -1;
    update();
}

void SegmentedButton::keyPressEvent(QKeyEvent* event) {
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    if (event->key() == Qt::Key_Left) {
        choose(selected_ + (rtl ? 1 : -1));
    } else if (event->key() == Qt::Key_Right) {
        choose(selected_ + (rtl ? -1 : 1));
    } else {
        QWidget::keyPressEvent(event);
    }
}

void SegmentedButton::paintEvent(QPaintEvent*) {
    const auto theme = ThemeScope::of(this);
    const SegmentedButtonStyle& s = theme->segmentedButton;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = outer.height() / 2;
    QPainterPath shape;
    shape.addRoundedRect(outer, radius, radius);
    painter.save();
    // The clip cuts the square fills of the end segments to the rounded shape. It is lifted before
    // the outline is drawn, as it would otherwise shave the line's outer half.
    painter.setClipPath(shape);
    for (int i = 0; i < count(); ++i) {
        const QRectF box = segmentRect(i);
        const bool on = i == selected_;
        QColor fill = on ? s.selectedBackground : s.background;
        if (fill.isValid()) {
            painter.fillRect(box, fill);
        }
        if (i == hovered_ || (hasFocus() && on)) {
            QColor layer = on ? s.selectedForeground : s.foreground;
            layer.setAlphaF(0.08f);
            painter.fillRect(box, layer);
        }
    }
    painter.restore();
    painter.setPen(QPen(s.side, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
    // Starts at 1 because the outer edges already belong to the outline.
    for (int i = 1; i < count(); ++i) {
        const qreal x = segmentRect(i).left();
        painter.drawLine(QPointF(x, outer.top()), QPointF(x, outer.bottom()));
    }
    painter.setFont(labelFont());
    const QFontMetrics m(labelFont());
    for (int i = 0; i < count(); ++i) {
        const QRectF box = segmentRect(i);
        const bool on = i == selected_;
        const QColor ink = on ? s.selectedForeground : s.foreground;
        const bool mark = on && showCheckMark_;
        const int check = mark ? 18 + 8 : 0;
        // The 24 is both side margins. A box of 110 with the mark's 26 leaves 60 for the label,
        // which agrees with sizeHint(); longer text is elided.
        const int available = static_cast<int>(box.width()) - 24 - check;
        const QString label = m.elidedText(segments_[i], Qt::ElideRight, std::max(0, available));
        // Mark and label are centred as one group: a label of 50 makes 76, so in a box of 110 the
        // mark starts at 17 and the label at 43.
        const double contentW = check + m.horizontalAdvance(label);
        double x = box.center().x() - contentW / 2;
        if (mark) {
            paintGlyph(painter, Glyph::check, QRectF(x, (height() - 18) / 2.0, 18, 18), ink);
            x += check;
        }
        painter.setPen(ink);
        painter.drawText(QRectF(x, 0, contentW - check + 1, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         label);
    }
}

}  // namespace zt

namespace zt {

// The size hint depends on the widest label, so layouts are told to ask again. The selected index
// is kept, so the new list needs the same segments in the same order.
void SegmentedButton::setSegments(QStringList segments) {
    segments_ = std::move(segments);
    updateGeometry();
    update();
}

void SegmentedButton::setShowCheckMark(bool show) {
    showCheckMark_ = show;
    update();
}

}  // namespace zt

/*
 * Shows its content on a painted surface that is moved and sized by hand inside a holder widget.
 * Layout requests and resizes are checked for a new wanted height or a crossing of the width
 * limit; either one stores the shape shown now in from_ and calls retarget. The animation then
 * drives place, which lays out the surface from shownSize, a blend of from_ and targetSize. Until
 * the surface has painted once, changes are taken without a move.
 */
#include "features/chat/presentation/widgets/speaker_panel.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <functional>

#include "core/theme/theme_scope.h"
#include "core/widgets/timed_animation.h"
#include "features/chat/presentation/widgets/composer_pill.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

namespace {

// Rounded top corners, square bottom corners; the holder tells it its first paint.
class SpeakerPanelSurface : public QWidget {
public:
    explicit SpeakerPanelSurface(QWidget* parent) : QWidget(parent) { setObjectName(u"speaker-panel"_s); }
    std::function<void()> onPainted;

protected:
    void paintEvent(QPaintEvent*) override {
        const ColorScheme scheme = ThemeScope::of(this)->scheme;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        const QRectF box(rect());
        const double r = SpeakerPanel::kCornerRadius;
        // The path ends 1 px below the widget, so the outline's bottom line is clipped away and
        // only the sides and top show an edge.
        path.moveTo(box.left(), box.bottom() + 1);
        path.lineTo(box.left(), box.top() + r);
        path.quadTo(box.topLeft(), QPointF(box.left() + r, box.top()));
        path.lineTo(box.right() - r, box.top());
        path.quadTo(box.topRight(), QPointF(box.right(), box.top() + r));
        path.lineTo(box.right(), box.bottom() + 1);
        path.closeSubpath();
        painter.fillPath(path,
                         scheme.surfaceContainerLow.isValid() ? scheme.surfaceContainerLow : scheme.surface);
        QColor edge = scheme.outlineVariant;
        edge.setAlphaF(0.6f);
        painter.setPen(QPen(edge, 1));
        painter.drawPath(path);
        if (onPainted) {
            onPainted();
        }
    }
};

}  // namespace

SpeakerPanel::SpeakerPanel(async::Clock& clock, int maxHeight, QWidget* parent)
    : QWidget(parent),
      surface_(new SpeakerPanelSurface(this)),
      shape_(new TimedAnimation(clock, 1, this)),
      maxHeight_(std::max(0, maxHeight)) {
    setObjectName(u"speaker-panel-holder"_s);
    auto* column = new QVBoxLayout(surface_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Without this the layout would force its minimum size on the surface, and place could not
    // make it smaller during a move.
    column->setSizeConstraint(QLayout::SetNoConstraint);
    surface_->setMaximumHeight(maxHeight_);
    // The surface asks for a new layout whenever the content's wanted size changed.
    surface_->installEventFilter(this);
    static_cast<SpeakerPanelSurface*>(surface_)->onPainted = [this] { settled_ = true; };
    connect(shape_, &TimedAnimation::valueChanged, this, [this] {
        updateGeometry();
        place();
    });
    connect(shape_, &TimedAnimation::finished, this, [this] {
        updateGeometry();
        place();
    });
}

void SpeakerPanel::setContent(QWidget* content) {
    surface_->layout()->addWidget(content);
    toHeight_ = wantedHeight();
    snap();
}

int SpeakerPanel::wantedHeight() const {
    // The constructor keeps maxHeight_ at 0 or more, so the bounds stay in order as std::clamp
    // requires. An invalid hint of -1 becomes 0.
    return std::clamp(surface_->sizeHint().height(), 0, maxHeight_);
}

QSize SpeakerPanel::targetSize() const {
    return {wide_ ? kWideWidth : width(), toHeight_};
}

QSize SpeakerPanel::shownSize() const {
    const QSize to = targetSize();
    if (!shape_->isRunning()) {
        return to;
    }
    // Only from_ is frozen; the target is read anew on each call. Halfway along the eased curve, a
    // move from 300 to 400 px high shows 350.
    const double t = easeOut(shape_->value());
    return {int(std::round(from_.width() + (to.width() - from_.width()) * t)),
            int(std::round(from_.height() + (to.height() - from_.height()) * t))};
}

bool SpeakerPanel::isAnimating() const {
    return shape_->isRunning();
}

QSize SpeakerPanel::sizeHint() const {
    return shownSize();
}

// Callers set from_ first, because the move starts there.
void SpeakerPanel::retarget() {
    if (!settled_) {
        snap();
        return;
    }
    shape_->setValue(0);
    shape_->forward(composerSwitchMs());
    updateGeometry();
    place();
}

void SpeakerPanel::snap() {
    shape_->setValue(1);
    updateGeometry();
    place();
}

void SpeakerPanel::followContent() {
    const int wanted = wantedHeight();
    // An unchanged height is ignored, so repeated layout requests do not restart a running move.
    // When it differs, from_ must be taken before toHeight_ is replaced, as shownSize reads
    // toHeight_.
    if (wanted != toHeight_) {
        from_ = shownSize();
        toHeight_ = wanted;
        retarget();
    }
}

bool SpeakerPanel::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) {
        followContent();
    }
    return QWidget::event(event);
}

bool SpeakerPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == surface_ && event->type() == QEvent::LayoutRequest) {
        followContent();
    }
    return QWidget::eventFilter(watched, event);
}

void SpeakerPanel::resizeEvent(QResizeEvent*) {
    const bool wide = width() >= kWideFrom;
    if (wide != wide_) {
        // Measured with the old side of 600 px, so the move starts where the panel stands.
        from_ = shownSize();
        if (!wide_) {
            from_.setWidth(std::min(from_.width(), width()));
        }
        // Changed only after from_ is taken, since targetSize picks the width by this flag. A room
        // going from 700 to 500 px starts at 420 and widens to 500.
        wide_ = wide;
        retarget();
        return;
    }
    place();
}

void SpeakerPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    place();
}

void SpeakerPanel::place() {
    const QSize shown = shownSize();
    // Measured up from the holder's bottom edge: a holder 300 px high showing 200 px puts the
    // surface at y = 100.
    surface_->setGeometry(0, height() - shown.height(), shown.width(), shown.height());
}

}  // namespace zt

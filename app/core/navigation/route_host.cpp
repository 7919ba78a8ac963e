#include "core/navigation/route_host.h"

#include <QApplication>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>
#include <utility>

#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/theme/theme_scope.h"

namespace zt {

namespace {

// Room kept free around a dialog, as on every dialog of the design.
constexpr int kDialogInsetX = 40;
constexpr int kDialogInsetY = 24;
// How far a page rises while it fades in (share of the navigator's height).
constexpr double kPageRise = 0.06;
// The scrim's opacity when the theme's scrim colour is opaque.
constexpr int kScrimAlpha = 138;
// A draggable sheet let go below this share of its lower bound closes.
constexpr double kSheetCloseShare = 0.75;

QColor scrimColor(const QWidget* widget) {
    QColor colour = ThemeScope::of(widget)->scheme.scrim;
    if (!colour.isValid()) {
        colour = widget->palette().color(QPalette::Shadow);
    }
    if (colour.alpha() == 255) {
        colour.setAlpha(kScrimAlpha);
    }
    return colour;
}

bool focusableByTab(const QWidget* w) {
    return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
}

}  // namespace

SheetPanel::SheetPanel(QWidget* content, bool dragHandle, QWidget* parent, SheetHandleLook handle)
    : QWidget(parent), dragHandle_(dragHandle), handle_(handle), content_(content) {
    setObjectName(QStringLiteral("sheet-panel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, topArea(), 0, 0);
    layout->setSpacing(0);
    // The content fills the panel; when the window leaves it less room than its least height it
    // scrolls instead of being squeezed, so its last button can still be reached.
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("sheet-scroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The keyboard goes to the fields and buttons inside; the wheel scrolls without focus.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setAutoFillBackground(false);
    // The scroll area would have the content fill its background; it keeps its own choice.
    const bool fills = content->autoFillBackground();
    scroll_->setWidget(content);
    content->setAutoFillBackground(fills);
    layout->addWidget(scroll_);
    // A content that grows or shrinks after it is shown asks the host for a new height.
    content->installEventFilter(this);
}

int SheetPanel::topArea() const {
    return dragHandle_ ? int(std::ceil(handle_.above + kHandleThickness + handle_.below)) : 0;
}

QSize SheetPanel::sizeHint() const {
    // The content's own wish, not the scroll area's capped one.
    const QSize hint = content_ ? content_->sizeHint().expandedTo(content_->minimumSizeHint()) : QSize();
    return {hint.width(), hint.height() + topArea()};
}

bool SheetPanel::hasHeightForWidth() const {
    return content_ && content_->hasHeightForWidth();
}

int SheetPanel::heightForWidth(int width) const {
    if (!content_) {
        return topArea();
    }
    const int own = content_->hasHeightForWidth() ? content_->heightForWidth(width) : -1;
    return (own >= 0 ? own : sizeHint().height() - topArea()) + topArea();
}

void SheetPanel::fitScrollBar() {
    if (!content_) {
        return;
    }
    // The scroll area shows its bar whenever the content would not fit at the width left beside a
    // bar, so content that fits the panel's full width only just would scroll inside a sheet with
    // room for it. Whether it fits is decided here, at the width the content really gets.
    const int room = height() - topArea();
    const int wanted = content_->hasHeightForWidth()
                           ? content_->heightForWidth(width())
                           : content_->minimumSizeHint().expandedTo(content_->minimumSize()).height();
    scroll_->setVerticalScrollBarPolicy(wanted <= room ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}

void SheetPanel::resizeEvent(QResizeEvent* event) {
    fitScrollBar();
    QWidget::resizeEvent(event);
}

bool SheetPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_ && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        fitScrollBar();
    }
    return QWidget::eventFilter(watched, event);
}

void SheetPanel::paintEvent(QPaintEvent*) {
    const auto theme = ThemeScope::of(this);
    QColor fill = theme->bottomSheet.modalBackground;
    if (!fill.isValid()) {
        fill =
            theme->bottomSheet.background.isValid() ? theme->bottomSheet.background : theme->scheme.surface;
    }
    const qreal r = theme->bottomSheet.topRadius;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const QRectF box = rect();
    path.moveTo(box.left(), box.bottom() + 1);
    path.lineTo(box.left(), box.top() + r);
    path.quadTo(box.topLeft(), QPointF(box.left() + r, box.top()));
    path.lineTo(box.right() + 1 - r, box.top());
    path.quadTo(QPointF(box.right() + 1, box.top()), QPointF(box.right() + 1, box.top() + r));
    path.lineTo(box.right() + 1, box.bottom() + 1);
    path.closeSubpath();
    painter.fillPath(path, fill);
    if (dragHandle_) {
        QColor handle = theme->bottomSheet.dragHandle;
        if (!handle.isValid()) {
            handle = theme->scheme.onSurfaceVariant;
        }
        handle.setAlphaF(handle.alphaF() * handle_.opacity);
        const QRectF bar((width() - handle_.width) / 2.0, handle_.above, handle_.width, kHandleThickness);
        painter.setPen(Qt::NoPen);
        painter.setBrush(handle);
        painter.drawRoundedRect(bar, 2, 2);
    }
}

void SheetPanel::setDraggable(bool draggable) {
    draggable_ = draggable && dragHandle_;
    setCursor(Qt::ArrowCursor);
}

void SheetPanel::mousePressEvent(QMouseEvent* event) {
    if (draggable_ && event->button() == Qt::LeftButton && event->position().y() < topArea()) {
        pressY_ = event->globalPosition().y();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void SheetPanel::mouseMoveEvent(QMouseEvent* event) {
    if (!pressY_) {
        // Over the handle's band the pointer shows that it can be dragged.
        if (draggable_) {
            setCursor(event->position().y() < topArea() ? Qt::OpenHandCursor : Qt::ArrowCursor);
        }
        QWidget::mouseMoveEvent(event);
        return;
    }
    event->accept();
    Q_EMIT dragged(event->globalPosition().y() - *pressY_);
}

void SheetPanel::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressY_ || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    pressY_.reset();
    Q_EMIT dragEnded();
}

RouteHost::RouteHost(Route* route, QWidget* content, Navigator* navigator)
    : QWidget(navigator), route_(route), navigator_(navigator), content_(content) {
    static quint64 made = 0;
    order_ = ++made;
    overlay_ = route->kind() == Route::Kind::overlay;
    setObjectName(QStringLiteral("route-host"));
    setFocusPolicy(Qt::ClickFocus);
    if (route->kind() == Route::Kind::sheet) {
        const auto* sheet = static_cast<const BottomSheetRoute*>(route);
        const BottomSheetOptions& options = sheet->options();
        panel_ = new SheetPanel(content, options.showDragHandle, this, options.handle);
        if (options.heightFactor && options.minHeightFactor && options.maxHeightFactor) {
            panel_->setMouseTracking(true);
            panel_->setDraggable(true);
            connect(panel_, &SheetPanel::dragged, this, &RouteHost::dragSheet);
            connect(panel_, &SheetPanel::dragEnded, this, &RouteHost::endSheetDrag);
        }
    } else {
        content->setParent(this);
    }
    if (route->kind() == Route::Kind::page) {
        // A page hides what lies below it, also before its content has painted.
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Window);
    }
    setGeometry(navigator->rect());
    relayout();
}

RouteHost::~RouteHost() = default;

QWidget* RouteHost::foreground() const {
    if (panel_) {
        return panel_;
    }
    return content_;
}

void RouteHost::enter(int ms, std::function<void()> done) {
    auto finish = [this, done = std::move(done)] {
        entered_ = true;
        setGraphicsEffect(nullptr);
        setProgress(1.0);
        if (done) {
            done();
        }
    };
    if (ms <= 0) {
        finish();
        return;
    }
    const bool overlay = route_ && route_->kind() == Route::Kind::overlay;
    if (!overlay) {
        setGraphicsEffect(new QGraphicsOpacityEffect(this));
    }
    setProgress(0.0);
    animation_ = new QVariantAnimation(this);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(ms);
    // An overlay's content shapes its own motion from the plain time.
    animation_->setEasingCurve(overlay ? QEasingCurve::Linear : QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setProgress(value.toDouble()); });
    connect(animation_, &QVariantAnimation::finished, this, finish);
    animation_->start();
}

void RouteHost::leave(int ms) {
    leaving_ = true;
    // Clicks during the exit belong to the route below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (animation_) {
        animation_->stop();
        animation_->deleteLater();
        animation_ = nullptr;
    }
    if (ms <= 0 || !isVisible()) {
        deleteLater();
        return;
    }
    raise();
    const bool overlay = route_ && route_->kind() == Route::Kind::overlay;
    if (!overlay) {
        setGraphicsEffect(new QGraphicsOpacityEffect(this));
    }
    applyProgress();
    animation_ = new QVariantAnimation(this);
    animation_->setStartValue(progress_);
    animation_->setEndValue(0.0);
    animation_->setDuration(std::max(1, static_cast<int>(ms * progress_)));
    animation_->setEasingCurve(overlay ? QEasingCurve::Linear : QEasingCurve::InCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setProgress(value.toDouble()); });
    connect(animation_, &QVariantAnimation::finished, this, &QObject::deleteLater);
    animation_->start();
}

void RouteHost::setProgress(double t) {
    progress_ = std::clamp(t, 0.0, 1.0);
    applyProgress();
}

void RouteHost::applyProgress() {
    if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect())) {
        effect->setOpacity(progress_);
    }
    relayout();
    update();
    Q_EMIT progressChanged(progress_);
}

void RouteHost::relayout() {
    if (navigator_ && geometry() != navigator_->rect()) {
        setGeometry(navigator_->rect());
        return;  // resizeEvent lays out again
    }
    if (!content_ || !route_) {
        return;
    }
    const QSize area = size();
    switch (route_->kind()) {
        case Route::Kind::overlay:
            content_->setGeometry(rect());
            break;
        case Route::Kind::page: {
            const int rise = static_cast<int>((1.0 - progress_) * kPageRise * area.height());
            content_->setGeometry(0, rise, area.width(), area.height());
            break;
        }
        case Route::Kind::dialog: {
            const int maxW = std::max(0, area.width() - 2 * kDialogInsetX);
            const int maxH = std::max(0, area.height() - 2 * kDialogInsetY);
            const QSize hint = content_->sizeHint().expandedTo(content_->minimumSizeHint());
            const int w = std::clamp(hint.width(), std::min(content_->minimumWidth(), maxW), maxW);
            int h = content_->hasHeightForWidth() ? content_->heightForWidth(w) : hint.height();
            h = std::min(h, maxH);
            content_->setGeometry((area.width() - w) / 2, (area.height() - h) / 2, w, h);
            break;
        }
        case Route::Kind::sheet: {
            const auto* sheet = static_cast<const BottomSheetRoute*>(route_.data());
            const BottomSheetOptions& options = sheet->options();
            const int w = std::min(area.width(), BottomSheetRoute::kMaxWidth);
            int h = 0;
            if (sheetFactor_) {
                h = static_cast<int>(*sheetFactor_ * area.height());
            } else if (options.heightFactor) {
                h = static_cast<int>(*options.heightFactor * area.height());
            } else {
                // As tall as the content asks, up to the whole navigator; past that the panel scrolls.
                h = panel_->hasHeightForWidth() ? panel_->heightForWidth(w) : panel_->sizeHint().height();
            }
            h = std::clamp(h, 0, area.height());
            const int y = area.height() - static_cast<int>(progress_ * h);
            panel_->setGeometry((area.width() - w) / 2, y, w, h);
            break;
        }
    }
}

void RouteHost::paintEvent(QPaintEvent*) {
    if (!route_ || route_->kind() == Route::Kind::page || route_->kind() == Route::Kind::overlay) {
        return;  // the page's background fills it; an overlay draws its own
    }
    QPainter painter(this);
    painter.fillRect(rect(), scrimColor(this));
}

void RouteHost::resizeEvent(QResizeEvent*) {
    relayout();
}

void RouteHost::takeFocus() {
    const bool withoutFocus = std::exchange(coveredWithoutFocus_, false);
    if (savedFocus_ && isAncestorOf(savedFocus_) && savedFocus_->isVisible() && savedFocus_->isEnabled()) {
        savedFocus_->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (withoutFocus) {
        // Back to no widget: handed to the first one, the keyboard would press a button nobody chose
        // (a space on the back arrow closes the page).
        setFocus(Qt::OtherFocusReason);
        return;
    }
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (isAncestorOf(w) && focusableByTab(w)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    setFocus(Qt::OtherFocusReason);
}

void RouteHost::rememberFocus() {
    QWidget* focused = QApplication::focusWidget();
    if (focused && (focused == this || isAncestorOf(focused))) {
        savedFocus_ = focused;
        coveredWithoutFocus_ = false;
    } else if (!focused && QApplication::activeWindow() == window()) {
        savedFocus_ = nullptr;
        coveredWithoutFocus_ = true;
    }
}

bool RouteHost::focusNextPrevChild(bool next) {
    // A page of a navigator that stands inside another route (the chat pane beside the chat list)
    // keeps the keyboard from the routes it covers in its own navigator, not from the rest of the
    // window: past its last widget Tab goes on through the enclosing route (the list, the navigation
    // rail). A dialog or a sheet keeps it to itself.
    QWidget* scope = this;
    if (route_ && route_->kind() == Route::Kind::page && navigator_) {
        for (QWidget* w = navigator_->parentWidget(); w; w = w->parentWidget()) {
            if (auto* outer = qobject_cast<RouteHost*>(w)) {
                scope = outer;
                break;
            }
        }
    }
    // Only the top route of each navigator on the way takes the keyboard.
    const auto reachable = [scope](QWidget* w) {
        for (QWidget* up = w; up && up != scope; up = up->parentWidget()) {
            if (const auto* host = qobject_cast<const RouteHost*>(up);
                host && (host->leaving_ || !host->route_ || !host->route_->isCurrent())) {
                return false;
            }
        }
        return true;
    };
    QWidget* start = QApplication::focusWidget();
    if (!start || !(start == scope || scope->isAncestorOf(start))) {
        start = this;
    }
    QWidget* w = start;
    // The focus chain is a ring through the whole window; stop after one round.
    for (;;) {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == start) {
            break;
        }
        if (scope->isAncestorOf(w) && focusableByTab(w) && reachable(w)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    // Nothing else to go to inside the route: the focus stays where it is.
    return true;
}

void RouteHost::dragSheet(double dy) {
    if (!route_ || route_->kind() != Route::Kind::sheet || leaving_ || height() <= 0) {
        return;
    }
    const BottomSheetOptions& options = static_cast<const BottomSheetRoute*>(route_.data())->options();
    if (!dragging_) {
        dragging_ = true;
        dragFrom_ = sheetFactor_.value_or(options.heightFactor.value_or(0));
    }
    // Above the top it stops; below the lower bound it follows the pointer down, so letting go there
    // closes what the user sees going.
    sheetFactor_ = std::clamp(dragFrom_ - dy / height(), 0.0, *options.maxHeightFactor);
    relayout();
}

void RouteHost::endSheetDrag() {
    if (!dragging_ || !route_) {
        return;
    }
    dragging_ = false;
    const BottomSheetOptions& options = static_cast<const BottomSheetRoute*>(route_.data())->options();
    const double least = *options.minHeightFactor;
    if (sheetFactor_ && *sheetFactor_ < least * kSheetCloseShare && tryDismiss()) {
        return;
    }
    sheetFactor_ = std::clamp(sheetFactor_.value_or(least), least, *options.maxHeightFactor);
    relayout();
}

bool RouteHost::tryDismiss() {
    if (!route_ || !navigator_ || leaving_ || !route_->isCurrent() || !route_->dismissible()) {
        return false;
    }
    if (route_->kind() == Route::Kind::page && !navigator_->canPop()) {
        return false;
    }
    return navigator_->pop();
}

void RouteHost::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        if (tryDismiss()) {
            event->accept();
            return;
        }
    }
    event->ignore();
}

void RouteHost::mousePressEvent(QMouseEvent* event) {
    event->accept();  // nothing reaches the routes below
    if (event->button() == Qt::BackButton) {
        tryDismiss();
        return;
    }
    pressOnScrim_ = false;
    if (event->button() == Qt::LeftButton && route_ && route_->kind() != Route::Kind::page) {
        QWidget* front = foreground();
        pressOnScrim_ = !front || !front->geometry().contains(event->position().toPoint());
    }
}

void RouteHost::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (!pressOnScrim_ || event->button() != Qt::LeftButton || !route_) {
        return;
    }
    pressOnScrim_ = false;
    QWidget* front = foreground();
    if (front && front->geometry().contains(event->position().toPoint())) {
        return;
    }
    if (route_->kind() == Route::Kind::dialog &&
        !static_cast<const DialogRoute*>(route_.data())->barrierDismissible()) {
        return;
    }
    tryDismiss();
}

void RouteHost::wheelEvent(QWheelEvent* event) {
    event->accept();
}

bool RouteHost::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) {
        relayout();
        return true;
    }
    return QWidget::event(event);
}

// ---- RouteProgress ----

RouteProgress::RouteProgress(QWidget* content, std::function<void(double)> changed)
    : QObject(content), content_(content), changed_(std::move(changed)) {
    content_->installEventFilter(this);
    attach();
}

RouteProgress::~RouteProgress() = default;

bool RouteProgress::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_ && event->type() == QEvent::ParentChange) {
        attach();
    }
    return QObject::eventFilter(watched, event);
}

void RouteProgress::attach() {
    auto* host = qobject_cast<RouteHost*>(content_->parentWidget());
    if (host == host_.data()) {
        return;
    }
    disconnect(connection_);
    host_ = host;
    value_ = host != nullptr ? host->progress() : 1;
    if (host != nullptr) {
        connection_ = connect(host, &RouteHost::progressChanged, this, [this](double t) {
            value_ = t;
            if (changed_) {
                changed_(t);
            }
        });
    }
}

}  // namespace zt

/*
 * Shows one body widget beside a bottom bar, a rail or a sidebar, all three of which exist for the
 * frame's whole life. relayout picks the mode from the window's width, shows the matching one and
 * gives the body the rest of the frame. Destinations and the selected index go to all three, so a
 * mode switch needs no catching up. Clicks travel the other way: a sidebar item's clicked signal
 * becomes the sidebar's destinationSelected, which the frame forwards, and the selection moves
 * only when the owner calls setSelectedIndex.
 */
#include "core/layout/adaptive_navigation.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/layout/window_class.h"
#include "core/theme/theme_scope.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/last_input.h"

namespace zt {

namespace {

constexpr int kSidebarPadX = 12;
constexpr int kItemGap = 4;
constexpr int kItemPadX = 16;
constexpr int kIconSize = 24;
constexpr int kIconGap = 16;
constexpr int kFadeMs = 200;

// Keeps the red, green and blue of the colour, so a fade to or from it changes the opacity alone
// and never passes through another hue.
QColor transparentOf(const QColor& c) {
    QColor t = c;
    t.setAlpha(0);
    return t;
}

// The brand row at the top of the sidebar: the application icon and the product name.
class Brand : public QWidget {
public:
    explicit Brand(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("sidebar-brand"));
        // 20 above the icon, 32 for the icon and 24 below, 76 in all. iconBox in paintEvent uses
        // the same 20 and 32, so change them together.
        setFixedHeight(20 + 32 + 24);
        icon_.load(QString::fromLatin1(AdaptiveSidebar::kAppIconAsset));
        setAccessibleName(QString::fromLatin1(AdaptiveSidebar::kProductName));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ZtTokens tokens = zt(this);
        const auto theme = ThemeScope::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF iconBox(12, 20, 32, 32);
        QPainterPath clip;
        clip.addRoundedRect(iconBox, 8, 8);
        if (!icon_.isNull()) {
            painter.save();
            painter.setClipPath(clip);
            painter.drawPixmap(iconBox.toRect(), icon_);
            painter.restore();
        } else {
            // Without the icon file the brand colours stand in for it.
            painter.fillPath(clip, tokens.brandGradient(iconBox));
        }
        QFont f = font();
        f.setPixelSize(16);
        f.setWeight(QFont::Bold);
        painter.setFont(f);
        painter.setPen(theme->scheme.onSurface);
        // Starts 12 after the icon and ends 12 before the right edge. In the sidebar the row is
        // 232 - 24 = 208 wide, so the name starts at 56 and has 140 before it is elided.
        const QRectF textBox(iconBox.right() + 12, iconBox.top(), width() - iconBox.right() - 12 - 12, 32);
        const QString name =
            painter.fontMetrics().elidedText(QString::fromLatin1(AdaptiveSidebar::kProductName),
                                             Qt::ElideRight, static_cast<int>(textBox.width()));
        painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
    }

private:
    QPixmap icon_;
};

}  // namespace

SidebarItem::SidebarItem(const AdaptiveDestination& destination, QWidget* parent)
    : QAbstractButton(parent), fade_(new QVariantAnimation(this)) {
    setText(destination.label);
    setAccessibleName(destination.label);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setFixedHeight(kHeight);
    watchInput();
    fade_->setDuration(kFadeMs);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        background_ = value.value<QColor>();
        update();
    });
    // A plain click must not untoggle: selection belongs to the frame.
    connect(this, &QAbstractButton::clicked, this, [this] { setChecked(selected_); });
    setDestination(destination);
}

void SidebarItem::setDestination(const AdaptiveDestination& destination) {
    setText(destination.label);
    setAccessibleName(destination.label);
    // After the icons are built they are placed, shown for the current selection and coloured
    // again here, since a new label or icon at the same size brings no resize event to do it.
    destination.buildIcons(this, icon_, selectedIcon_);
    placeIcons();
    AdaptiveDestination::showIcons(icon_, selectedIcon_, selected_);
    applyColours(false);
}

QColor SidebarItem::foreground() const {
    const auto theme = ThemeScope::of(this);
    return selected_ ? theme->scheme.onSecondaryContainer : theme->scheme.onSurfaceVariant;
}

bool SidebarItem::showsFocusFrame() const { return hasFocus() && lastInputWasKeyboard(); }

// The unselected background is the selected colour at zero opacity, which gives the fade a
// matching end on both sides.
QColor SidebarItem::targetBackground() const {
    const QColor selectedColour = ThemeScope::of(this)->scheme.secondaryContainer;
    return selected_ ? selectedColour : transparentOf(selectedColour);
}

// selected_ has to change before applyColours, which reads it through targetBackground and
// foreground. Only a real change on a visible item fades; calling it again with the same value
// stops a running fade and jumps to its end colour.
void SidebarItem::setSelected(bool selected) {
    const bool changed = selected != selected_;
    selected_ = selected;
    setChecked(selected);
    AdaptiveDestination::showIcons(icon_, selectedIcon_, selected);
    applyColours(changed && isVisible());
}

void SidebarItem::applyColours(bool animate) {
    const QColor target = targetBackground();
    fade_->stop();
    if (animate) {
        // Starts from the colour on show, so a selection reversed in the middle of a fade turns
        // back from there without a jump.
        fade_->setStartValue(background_.isValid() ? background_ : transparentOf(target));
        fade_->setEndValue(target);
        fade_->start();
    } else {
        background_ = target;
    }
    // The icons change colour at once while the background fades. The palette is set on the icons
    // and not on the button, so no PaletteChange comes back to changeEvent from here.
    for (QWidget* w : {icon_, selectedIcon_}) {
        if (w) {
            QPalette p = w->palette();
            p.setColor(QPalette::WindowText, foreground());
            w->setPalette(p);
        }
    }
    update();
}

QSize SidebarItem::sizeHint() const {
    // 232 less 12 on both sides: 208 wide.
    return QSize(AdaptiveSidebar::kWidth - 2 * kSidebarPadX, kHeight);
}

void SidebarItem::resizeEvent(QResizeEvent*) {
    placeIcons();
}

// Both icons get the same box, so swapping them on selection moves nothing. In the 48 high item
// the 24 high icon sits 12 from the top.
void SidebarItem::placeIcons() {
    for (QWidget* w : {icon_, selectedIcon_}) {
        if (w) {
            w->setGeometry(kItemPadX, (height() - kIconSize) / 2, kIconSize, kIconSize);
        }
    }
}

void SidebarItem::changeEvent(QEvent* event) {
    // A new palette is taken as a change of theme colours: background_ holds a computed colour and
    // would otherwise keep the old one. It is applied without a fade.
    if (event->type() == QEvent::PaletteChange) {
        applyColours(false);
    }
    QAbstractButton::changeEvent(event);
}

// Return and Enter click the item here; other keys, Space among them, keep the base class's
// handling.
void SidebarItem::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// Paints from the back to the front: selection background, hover or press tint, focus frame,
// label. The icons are child widgets and draw themselves on top.
void SidebarItem::paintEvent(QPaintEvent*) {
    const qreal radius = zt(this).borderRadius(24);
    const QColor fg = foreground();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(background_);
    painter.drawRoundedRect(box, radius, radius);
    if (isDown() || underMouse()) {
        QColor layer = fg;
        layer.setAlphaF(isDown() ? 0.12f : 0.08f);
        painter.setBrush(layer);
        painter.drawRoundedRect(box, radius, radius);
    }
    if (showsFocusFrame()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(fg, 2));
        // A 2 wide pen is centred on its path, so the path is moved in by 1 to keep the whole
        // stroke inside the widget.
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius, radius);
    }
    QFont f = font();
    f.setPixelSize(14);
    f.setWeight(selected_ ? QFont::Bold : QFont::Medium);
    painter.setFont(f);
    painter.setPen(fg);
    // The label starts at 16 + 24 + 16 = 56 and leaves 16 free on the right, so an item 208 wide
    // has 136 for it.
    const int x = kItemPadX + kIconSize + kIconGap;
    const QRect textBox(x, 0, width() - x - kItemPadX, height());
    const QString label = painter.fontMetrics().elidedText(text(), Qt::ElideRight, textBox.width());
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label);
}

AdaptiveSidebar::AdaptiveSidebar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("adaptive-sidebar"));
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kSidebarPadX, 0, kSidebarPadX, 0);
    column->setSpacing(0);
    column->addWidget(new Brand(this));
    column->addStretch(1);
}

SidebarItem* AdaptiveSidebar::item(int index) const {
    return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

void AdaptiveSidebar::setDestinations(const QList<AdaptiveDestination>& destinations) {
    auto* column = static_cast<QVBoxLayout*>(layout());
    // Items and their gaps sit between the brand (first) and the closing stretch (last). Items are
    // updated in place: the click that asked for the new destinations may still be running in one.
    for (int i = 0; i < destinations.size(); ++i) {
        if (i < items_.size()) {
            items_[i]->setDestination(destinations[i]);
            continue;
        }
        auto* item = new SidebarItem(destinations[i], this);
        // The captured index stays right because items are only added and removed at the end. This
        // connection is made after the item's own clicked handler, so the checked state is already
        // restored when the owner hears of the click.
        connect(item, &QAbstractButton::clicked, this, [this, i] { Q_EMIT destinationSelected(i); });
        // The brand is entry 0, and an item and its gap take two entries each: item 0 is at 1,
        // item 2 at 5 with its gap at 6.
        const int at = 1 + 2 * i;
        column->insertWidget(at, item);
        column->insertSpacing(at + 1, kItemGap);
        items_.append(item);
    }
    while (items_.size() > destinations.size()) {
        SidebarItem* item = items_.takeLast();
        // items_ has already lost the item, so its size is now that item's index. Going from five
        // to four, the index is 4, the item sits at 9 and its gap at 10. Taking the gap first
        // leaves the item's position unchanged.
        const int at = 1 + 2 * static_cast<int>(items_.size());
        delete column->takeAt(at + 1);  // its gap
        delete column->takeAt(at);      // its layout item; the item itself goes once the loop is back
        // Until the event loop deletes it the item is still a child of the sidebar, so it is cut
        // off from its signals and hidden now.
        item->disconnect();
        item->hide();
        item->deleteLater();
    }
    // New items start unselected, so the current index is applied again to all. An index outside
    // the list leaves no item selected.
    setSelectedIndex(selected_);
}

void AdaptiveSidebar::setSelectedIndex(int index) {
    selected_ = index;
    for (int i = 0; i < items_.size(); ++i) {
        items_[i]->setSelected(i == index);
    }
}

AdaptiveNavigation::AdaptiveNavigation(QWidget* body, QWidget* parent)
    : QWidget(parent),
      body_(body),
      bar_(new NavigationBar(this)),
      rail_(new NavigationRail(this)),
      sidebar_(new AdaptiveSidebar(this)) {
    setObjectName(QStringLiteral("adaptive-navigation"));
    if (body_) {
        body_->setParent(this);
        // setParent hides a widget, so the body has to be shown again.
        body_->show();
    }
    connect(bar_, &NavigationBar::destinationSelected, this, &AdaptiveNavigation::destinationSelected);
    connect(rail_, &NavigationRail::destinationSelected, this, &AdaptiveNavigation::destinationSelected);
    connect(sidebar_, &AdaptiveSidebar::destinationSelected, this, &AdaptiveNavigation::destinationSelected);
    relayout();
}

void AdaptiveNavigation::setDestinations(const QList<AdaptiveDestination>& destinations) {
    bar_->setDestinations(destinations);
    rail_->setDestinations(destinations);
    sidebar_->setDestinations(destinations);
    relayout();
}

void AdaptiveNavigation::setSelectedIndex(int index) {
    selected_ = index;
    bar_->setSelectedIndex(index);
    rail_->setSelectedIndex(index);
    sidebar_->setSelectedIndex(index);
}

double AdaptiveNavigation::bodyWidthOf(const QWidget* context) {
    return bodyWidthFor(windowWidthOf(context));
}

// The mode depends on the window, not on the frame's own size, so the frame listens to the
// window's resize events. When it moves to another window the filter moves along. A frame that is
// its own window needs no filter, as resizeEvent covers it.
void AdaptiveNavigation::followWindow() {
    QWidget* w = window();
    if (w == watchedWindow_) {
        return;
    }
    if (watchedWindow_) {
        watchedWindow_->removeEventFilter(this);
    }
    watchedWindow_ = w;
    if (w && w != this) {
        w->installEventFilter(this);
    }
}

bool AdaptiveNavigation::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedWindow_ && event->type() == QEvent::Resize) {
        relayout();
    }
    return QWidget::eventFilter(watched, event);
}

// A frame is often built before it has its final window. Being given a parent and being shown are
// the moments to look the window up again and lay out for its width.
bool AdaptiveNavigation::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        followWindow();
        relayout();
    }
    return QWidget::event(event);
}

void AdaptiveNavigation::resizeEvent(QResizeEvent*) {
    relayout();
}

void AdaptiveNavigation::relayout() {
    // The window's width chooses the mode, while the boxes below use the frame's own width and
    // height.
    const double windowWidth = windowWidthOf(this);
    const Mode before = mode_;
    // A large window also counts as wide, so wideness is ruled out first and largeness only
    // separates the sidebar from the rail. At 1300 the result is the sidebar, at 900 the rail, at
    // 599 the bar.
    mode_ = !isWideLayoutFor(windowWidth)   ? Mode::bar
            : isLargeLayoutFor(windowWidth) ? Mode::sidebar
                                            : Mode::rail;
    bar_->setVisible(mode_ == Mode::bar);
    rail_->setVisible(mode_ == Mode::rail);
    sidebar_->setVisible(mode_ == Mode::sidebar);
    bar_->setShrinkLabels(windowWidth < layout::kShrinkLabelsBelow);
    const int w = width();
    const int h = height();
    QRect bodyBox;
    if (mode_ == Mode::bar) {
        const int barH = NavigationBar::kHeight;
        bar_->setGeometry(0, h - barH, w, barH);
        // The clamp keeps the height from going negative when the frame is lower than the bar; the
        // side layout does the same for its width.
        bodyBox = QRect(0, 0, w, std::max(0, h - barH));
    } else {
        QWidget* side = mode_ == Mode::rail ? static_cast<QWidget*>(rail_) : static_cast<QWidget*>(sidebar_);
        const int sideW = mode_ == Mode::rail ? NavigationRail::kWidth : AdaptiveSidebar::kWidth;
        side->setGeometry(0, 0, sideW, h);
        const int divider = static_cast<int>(layout::kDividerWidth);
        bodyBox = QRect(sideW + divider, 0, std::max(0, w - sideW - divider), h);
    }
    if (body_) {
        body_->setGeometry(bodyBox);
    }
    // paintEvent draws differently per mode, and a mode change need not come with a resize of the
    // frame, so it asks for a repaint itself.
    if (before != mode_) {
        update();
    }
}

// The frame paints the colour behind the rail or sidebar and the divider in the strip that
// relayout leaves free before the body. Both functions must use the same side width and divider
// width.
void AdaptiveNavigation::paintEvent(QPaintEvent*) {
    if (mode_ == Mode::bar) {
        return;
    }
    const ZtTokens tokens = zt(this);
    const int sideW = mode_ == Mode::rail ? NavigationRail::kWidth : AdaptiveSidebar::kWidth;
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, sideW, height()), tokens.colors.navBar);
    painter.fillRect(QRect(sideW, 0, static_cast<int>(layout::kDividerWidth), height()), tokens.colors.line);
}

}  // namespace zt

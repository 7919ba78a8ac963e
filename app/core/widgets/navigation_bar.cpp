/*
 * Shows an app's top-level destinations as a horizontal bar or a vertical rail, both built from
 * the same button class, whose mode picks the measures and the theme style. A click only emits
 * destinationSelected with the button's index; the highlight moves when setSelectedIndex is
 * called. setDestinations reuses buttons by position, appends new ones and retires surplus ones
 * from the end, then applies the remembered selection again. Each button paints its indicator,
 * overlays and label itself, while its icons are child widgets that it places, colours and shows
 * or hides.
 */
#include "core/widgets/navigation_bar.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "core/theme/theme_scope.h"
#include "core/widgets/last_input.h"

namespace zt {

namespace {

constexpr int kBarIndicatorWidth = 64;
constexpr int kRailIndicatorWidth = 56;
constexpr int kIndicatorHeight = 32;
constexpr int kBarIndicatorTop = 12;
// Rail destinations are padded 4 above and below.
constexpr int kRailPad = 4;
constexpr int kLabelGap = 4;
constexpr int kLabelHeight = 16;
// A label a little wider than its room (a translated destination name) steps down this many pixels
// at most before it is cut short.
constexpr int kLabelShrinkLimit = 2;
// 4 + 32 + 4 + 16 + 4 = 60 pixels; the rail's size hint multiplies this by the number of buttons.
constexpr int kRailButtonHeight = kRailPad + kIndicatorHeight + kLabelGap + kLabelHeight + kRailPad;

// A valid theme colour is used as it is, with its own alpha; `alpha` applies only to the fallback
// made from the content colour.
QColor overlay(const QColor& given, const QColor& content, double alpha) {
    if (given.isValid()) {
        return given;
    }
    QColor c = content;
    c.setAlphaF(alpha);
    return c;
}

// Buttons past `keep` leave: hidden and out of the layout at once, deleted once the event loop is
// back, since the click that asked for fewer destinations may be one of theirs.
void retireButtons(QList<NavigationDestinationButton*>& buttons, qsizetype keep) {
    while (buttons.size() > keep) {
        NavigationDestinationButton* b = buttons.takeLast();
        // Cuts the clicked connection, so a button waiting for deletion can't report an index that
        // no longer exists.
        b->disconnect();
        b->hide();
        if (QWidget* parent = b->parentWidget(); parent && parent->layout()) {
            parent->layout()->removeWidget(b);
        }
        b->deleteLater();
    }
}

}  // namespace

// Replaces the icons held in the caller's two pointers, which must be null or point to live
// widgets. The button becomes the new icons' parent and so owns them. Reparenting leaves a widget
// hidden, so showIcons has to follow, as setDestination does through setSelected.
void AdaptiveDestination::buildIcons(QWidget* button, QWidget*& built, QWidget*& builtSelected) const {
    delete built;
    delete builtSelected;
    built = icon ? icon() : nullptr;
    builtSelected = selectedIcon ? selectedIcon() : nullptr;
    for (QWidget* w : {built, builtSelected}) {
        if (w) {
            w->setParent(button);
            // Lets clicks and hover on the icon reach the button beneath it.
            w->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
    }
}

void AdaptiveDestination::showIcons(QWidget* icon, QWidget* selectedIcon, bool selected) {
    if (icon) {
        // Without a selected icon the plain one stays visible in both states.
        icon->setVisible(!selected || !selectedIcon);
    }
    if (selectedIcon) {
        selectedIcon->setVisible(selected);
    }
}

NavigationDestinationButton::NavigationDestinationButton(const AdaptiveDestination& destination, Mode mode,
                                                         QWidget* parent)
    : QAbstractButton(parent), mode_(mode) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // Without tracking, move events come only while a mouse button is held, and the hover overlay
    // would not appear.
    setMouseTracking(true);
    watchInput();
    labelSize_ = static_cast<int>(style().labelSize);
    setDestination(destination);
}

void NavigationDestinationButton::setDestination(const AdaptiveDestination& destination) {
    setText(destination.label);
    setAccessibleName(destination.label);
    // The order matters: fresh icons have no geometry, visibility or colour yet. placeIcons gives
    // the first, and setSelected, called with the unchanged state, gives the other two.
    destination.buildIcons(this, icon_, selectedIcon_);
    placeIcons();
    setSelected(selected_);
    updateGeometry();
}

// Hides QWidget::style(), so within this class style() means the theme's navigation style. It is
// looked up on each call and not stored.
NavigationStyle NavigationDestinationButton::style() const {
    const auto theme = ThemeScope::of(this);
    return mode_ == Mode::bar ? theme->navigationBar : theme->navigationRail;
}

void NavigationDestinationButton::setSelected(bool selected) {
    selected_ = selected;
    setChecked(selected);
    AdaptiveDestination::showIcons(icon_, selectedIcon_, selected);
    updateIconColours();
    update();
}

void NavigationDestinationButton::setLabelPixelSize(int size) {
    if (size != labelSize_) {
        labelSize_ = size;
        updateGeometry();
        update();
    }
}

QSize NavigationDestinationButton::sizeHint() const {
    if (mode_ == Mode::bar) {
        return QSize(kBarIndicatorWidth + 16, NavigationBar::kHeight);
    }
    return QSize(NavigationRail::kWidth, kRailButtonHeight);
}

// In the bar a button may shrink from its hint of 80 pixels down to the indicator's 64; in the
// rail it keeps its hint.
QSize NavigationDestinationButton::minimumSizeHint() const {
    return mode_ == Mode::bar ? QSize(kBarIndicatorWidth, NavigationBar::kHeight) : sizeHint();
}

QRectF NavigationDestinationButton::indicatorRect() const {
    const int w = mode_ == Mode::bar ? kBarIndicatorWidth : kRailIndicatorWidth;
    const int top = mode_ == Mode::bar ? kBarIndicatorTop : kRailPad;
    // Centred across the button: at a width of 80 the bar's indicator of 64 starts at x = 8.
    return QRectF((width() - w) / 2.0, top, w, kIndicatorHeight);
}

QRectF NavigationDestinationButton::labelRect() const {
    const QRectF indicator = indicatorRect();
    return QRectF(2, indicator.bottom() + kLabelGap, width() - 4, kLabelHeight);
}

// Gives the font that is really painted. The weight is set before measuring, since a heavier
// selected label is wider and may need a smaller size than the same label unselected. A size of 12
// goes no lower than 10; text that is still too wide is elided in paintEvent.
QFont NavigationDestinationButton::labelFont() const {
    QFont f = font();
    f.setPixelSize(labelSize_);
    f.setWeight(static_cast<QFont::Weight>(selected_ ? style().selectedLabelWeight : style().labelWeight));
    const qreal room = labelRect().width();
    for (int step = 0; step < kLabelShrinkLimit && QFontMetricsF(f).horizontalAdvance(text()) > room;
         ++step) {
        f.setPixelSize(f.pixelSize() - 1);
    }
    return f;
}

int NavigationDestinationButton::shownLabelPixelSize() const {
    return labelFont().pixelSize();
}

void NavigationDestinationButton::placeIcons() {
    const QRectF indicator = indicatorRect();
    for (QWidget* w : {icon_, selectedIcon_}) {
        if (w) {
            // Icons without a size hint of their own count as 24 × 24. In a bar button 80 wide the
            // indicator's centre is (40, 28), which puts such an icon at (28, 16).
            const QSize s = w->sizeHint().isValid() ? w->sizeHint() : QSize(24, 24);
            w->setGeometry(QRect(QPoint(static_cast<int>(indicator.center().x() - s.width() / 2.0),
                                        static_cast<int>(indicator.center().y() - s.height() / 2.0)),
                                 s));
        }
    }
}

void NavigationDestinationButton::updateIconColours() {
    const NavigationStyle s = style();
    for (QWidget* w : {icon_, selectedIcon_}) {
        if (w) {
            QPalette p = w->palette();
            // Icons get their colour through the palette's WindowText role, both of them at once,
            // so the hidden one is ready when the selection changes.
            p.setColor(QPalette::WindowText, selected_ ? s.selectedIcon : s.icon);
            w->setPalette(p);
        }
    }
}

void NavigationDestinationButton::resizeEvent(QResizeEvent*) {
    placeIcons();
}

void NavigationDestinationButton::mouseMoveEvent(QMouseEvent* event) {
    // The whole button counts as hovered, though the overlay fills only the indicator. The test is
    // needed because a held mouse button keeps sending moves from outside the widget.
    const bool over = rect().contains(event->position().toPoint());
    if (over != overIndicator_) {
        overIndicator_ = over;
        update();
    }
    QAbstractButton::mouseMoveEvent(event);
}

void NavigationDestinationButton::leaveEvent(QEvent* event) {
    overIndicator_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void NavigationDestinationButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) {
        // A label size that is already set, for instance by the bar's shrinking, survives a
        // palette change; only an unset one is read from the theme.
        labelSize_ = labelSize_ > 0 ? labelSize_ : static_cast<int>(style().labelSize);
        updateIconColours();
    }
    QAbstractButton::changeEvent(event);
}

void NavigationDestinationButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Goes through click(), so the keyboard emits the same clicked signal as the mouse.
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

bool NavigationDestinationButton::showsFocusFrame() const {
    return hasFocus() && lastInputWasKeyboard();
}

// Paints from back to front: indicator, pressed or hover overlay, focus frame, label. The icons
// are child widgets and come on top afterwards. Pressed wins over hover, so the two overlays never
// add up.
void NavigationDestinationButton::paintEvent(QPaintEvent*) {
    const NavigationStyle s = style();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF indicator = indicatorRect();
    const qreal r = indicator.height() / 2;
    painter.setPen(Qt::NoPen);
    if (selected_) {
        painter.setBrush(s.indicator);
        painter.drawRoundedRect(indicator, r, r);
    }
    const QColor content = selected_ ? s.selectedIcon : s.icon;
    if (isDown()) {
        painter.setBrush(overlay(s.pressedOverlay, content, 0.12));
        painter.drawRoundedRect(indicator, r, r);
    } else if (overIndicator_) {
        painter.setBrush(overlay(s.hoverOverlay, content, 0.08));
        painter.drawRoundedRect(indicator, r, r);
    }
    if (showsFocusFrame()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(s.selectedIcon, 2));
        // The frame lies 2 pixels outside the indicator, and its radius grows by the same 2, from
        // 16 to 18, to keep the curves parallel.
        painter.drawRoundedRect(indicator.adjusted(-2, -2, 2, 2), r + 2, r + 2);
    }
    painter.setPen(selected_ ? s.selectedLabel : s.label);
    painter.setFont(labelFont());
    const QRectF box = labelRect();
    const QString shown =
        painter.fontMetrics().elidedText(text(), Qt::ElideRight, static_cast<int>(box.width()));
    painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, shown);
}

NavigationBar::NavigationBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("navigation-bar"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(8);
}

NavigationDestinationButton* NavigationBar::button(int index) const {
    return index >= 0 && index < buttons_.size() ? buttons_[index] : nullptr;
}

// The cast relies on the constructor having installed a QHBoxLayout.
void NavigationBar::setDestinations(const QList<AdaptiveDestination>& destinations) {
    auto* row = static_cast<QHBoxLayout*>(layout());
    for (int i = 0; i < destinations.size(); ++i) {
        if (i < buttons_.size()) {
            buttons_[i]->setDestination(destinations[i]);
            continue;
        }
        auto* b =
            new NavigationDestinationButton(destinations[i], NavigationDestinationButton::Mode::bar, this);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The captured index stays right because buttons are added and removed only at the end of
        // the list.
        connect(b, &QAbstractButton::clicked, this, [this, i] { Q_EMIT destinationSelected(i); });
        row->addWidget(b, 1);
        buttons_.append(b);
    }
    retireButtons(buttons_, destinations.size());
    // New buttons start with the theme's label size, so a shrink already in effect has to be
    // applied to them too.
    applyLabelSize();
    setSelectedIndex(selected_);
}

void NavigationBar::setSelectedIndex(int index) {
    // Kept even when no button has this index: nothing is highlighted then, and a later
    // setDestinations with enough entries highlights it.
    selected_ = index;
    for (int i = 0; i < buttons_.size(); ++i) {
        buttons_[i]->setSelected(i == index);
    }
}

void NavigationBar::setShrinkLabels(bool shrink) {
    if (shrink != shrink_) {
        shrink_ = shrink;
        applyLabelSize();
    }
}

void NavigationBar::applyLabelSize() {
    const int size = shrink_ ? 11 : static_cast<int>(ThemeScope::of(this)->navigationBar.labelSize);
    for (auto* b : buttons_) {
        b->setLabelPixelSize(size);
    }
}

QSize NavigationBar::sizeHint() const {
    return QSize(360, kHeight);
}

void NavigationBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ThemeScope::of(this)->navigationBar.background);
}

void NavigationBar::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) {
        // The label size comes from the theme too, so it is read again here unless the labels are
        // shrunk.
        applyLabelSize();
    }
    QWidget::changeEvent(event);
}

NavigationRail::NavigationRail(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("navigation-rail"));
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, kLeadingGap, 0, 0);
    column->setSpacing(0);
    // The stretch stays last and pushes the buttons to the top.
    column->addStretch(1);
}

NavigationDestinationButton* NavigationRail::button(int index) const {
    return index >= 0 && index < buttons_.size() ? buttons_[index] : nullptr;
}

void NavigationRail::setDestinations(const QList<AdaptiveDestination>& destinations) {
    auto* column = static_cast<QVBoxLayout*>(layout());
    for (int i = 0; i < destinations.size(); ++i) {
        if (i < buttons_.size()) {
            buttons_[i]->setDestination(destinations[i]);
            continue;
        }
        auto* b =
            new NavigationDestinationButton(destinations[i], NavigationDestinationButton::Mode::rail, this);
        connect(b, &QAbstractButton::clicked, this, [this, i] { Q_EMIT destinationSelected(i); });
        // Inserted at its index, ahead of the stretch; addWidget would put it below. This needs
        // retired buttons to have left the layout already, which retireButtons ensures.
        column->insertWidget(i, b);
        buttons_.append(b);
    }
    retireButtons(buttons_, destinations.size());
    // The size hint depends on the number of buttons, so the parent layout has to ask again.
    updateGeometry();
    setSelectedIndex(selected_);
}

void NavigationRail::setSelectedIndex(int index) {
    selected_ = index;
    for (int i = 0; i < buttons_.size(); ++i) {
        buttons_[i]->setSelected(i == index);
    }
}

QSize NavigationRail::sizeHint() const {
    return QSize(kWidth, kLeadingGap + static_cast<int>(buttons_.size()) * kRailButtonHeight);
}

}  // namespace zt

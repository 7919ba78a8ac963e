/*
 * Draws the standard Qt widgets from the theme that applies to each widget, as a proxy over the
 * Fusion style. Qt calls the draw methods with an option. A case either looks up the theme and
 * paints the shape itself, or recolours a copy of the option and lets the base style lay out text
 * and icons; what no case handles goes to the base style. Geometry and painting depend on each
 * other: the margins in `buttonBox` are added back in `sizeFromContents`, the scroll bar is
 * painted where `subControlRect` puts its thumb, and the indicator and slider sizes come from
 * `pixelMetric`.
 */
#include "core/theme/zt_style.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSlider>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabBar>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <optional>

#include "core/theme/color_utils.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/effects.h"
#include "core/widgets/row_fills.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/menu_glyph.h"

namespace zt {

namespace {

// State layers over a control: how much of its content colour shows on hover, focus and press.
constexpr double kHoverLayer = 0.08;
constexpr double kFocusLayer = 0.10;
constexpr double kPressLayer = 0.12;

// The returned reference points into the theme that `holder` keeps alive, so the holder has to
// outlive each use of it. Passing the same holder again replaces what it held, and an earlier
// reference may then dangle.
const ToolkitTheme& themeOf(const QWidget* widget, std::shared_ptr<const ToolkitTheme>& holder) {
    holder = ThemeScope::of(widget);
    return *holder;
}

// The first matching state wins and layers do not add up: a button that is pressed, focused and
// under the mouse gets 0.12, one that is focused and hovered 0.10. A disabled control gets 0
// whatever its other states.
double stateLayer(const QStyleOption* option) {
    if (!(option->state & QStyle::State_Enabled)) {
        return 0;
    }
    if (option->state & QStyle::State_Sunken) {
        return kPressLayer;
    }
    if (option->state & QStyle::State_HasFocus) {
        return kFocusLayer;
    }
    if (option->state & QStyle::State_MouseOver) {
        return kHoverLayer;
    }
    return 0;
}

// An unset or fully transparent colour paints nothing, so callers can pass a role the theme leaves
// out, or a state layer of strength 0, without a test of their own. The painter's pen and brush
// are left changed; callers wrap their drawing in save and restore.
void fillRounded(QPainter* painter, const QRectF& box, qreal radius, const QColor& colour) {
    if (!colour.isValid() || colour.alpha() == 0) {
        return;
    }
    painter->setPen(Qt::NoPen);
    painter->setBrush(colour);
    // In bands: a scroll bar's thumb or a wide button is anti-aliased spans enough for QPainter to hand
    // the fill to its threads, on every frame of a scrolling page.
    fillRoundedRect(*painter, box, radius, radius, colour);
}

void strokeRounded(QPainter* painter, const QRectF& box, qreal radius, const QColor& colour, qreal width) {
    if (!colour.isValid() || width <= 0) {
        return;
    }
    // QPainter centres a pen on its path, so the path moves inward by half the width to keep the
    // whole line inside the box. With a width of 2 and a radius of 12 the path is inset by 1 and
    // gets radius 11, which puts the outer edge back on the 12 px corner. The lower bound of 0
    // covers square corners, where the subtraction would go negative.
    const qreal half = width / 2;
    const QRectF inner = box.adjusted(half, half, -half, -half);
    painter->setPen(QPen(colour, width));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(inner, std::max<qreal>(0, radius - half), std::max<qreal>(0, radius - half));
}

// A small elevation as two soft offset layers; bigger elevations are painted with the effects helper
// by the custom controls that have them.
void drawElevation(QPainter* painter, const QRectF& box, qreal radius, qreal elevation,
                   const QColor& shadow) {
    if (elevation <= 0) {
        return;
    }
    painter->setPen(Qt::NoPen);
    // The second layer lies twice as far down at half the strength. Elevation 1 gives offsets of
    // 0.5 and 1 px at 0.10 and 0.05; from elevation 2 up the offsets stay at 1 and 2 px, which is
    // as far as the room `buttonBox` leaves below.
    for (int i = 1; i <= 2; ++i) {
        painter->setBrush(withAlpha(shadow, 0.10 / i));
        painter->drawRoundedRect(box.translated(0, std::min<qreal>(elevation, 2) * i / 2.0), radius, radius);
    }
}

// The colour a button set for itself through its palette, when it differs from what it inherits: the
// callers that give a button its own ink or fill (danger, warning, on-tertiary) mean it to show.
std::optional<QColor> ownColour(const QWidget* widget, QPalette::ColorRole role) {
    // Without this attribute no palette was set on the widget itself, so whatever it shows is
    // inherited.
    if (widget == nullptr || !widget->testAttribute(Qt::WA_SetPalette)) {
        return std::nullopt;
    }
    const QPalette& own = widget->palette();
    if (!own.isBrushSet(QPalette::Active, role)) {
        return std::nullopt;
    }
    const QColor colour = own.color(QPalette::Active, role);
    const QWidget* parent = widget->parentWidget();
    // A palette set for one role can still carry others from the parent. A colour equal to the
    // parent's therefore counts as inherited, and the theme's colour for the kind stays in use.
    if (parent != nullptr && parent->palette().color(QPalette::Active, role) == colour) {
        return std::nullopt;
    }
    return colour;
}

// The kind's style with the button's own ink and, for kinds that have a fill, its own fill.
ButtonStyle withOwnColours(ButtonStyle style, const QWidget* widget) {
    if (const std::optional<QColor> ink = ownColour(widget, QPalette::ButtonText)) {
        style.foreground = *ink;
        // The outline follows the ink on two conditions: the kind has an outline in this theme,
        // and the button asks for it through the property. Otherwise the theme's outline stays
        // beside the button's own text colour.
        if (style.side.isValid() && widget->property(ZtStyle::kSideFromInk).toBool()) {
            style.side = *ink;
        }
    }
    // A kind without a visible fill stays that way even when the button has its own Button colour,
    // so a text button does not turn into a filled one.
    if (style.background.isValid() && style.background.alpha() > 0) {
        if (const std::optional<QColor> fill = ownColour(widget, QPalette::Button)) {
            style.background = *fill;
        }
    }
    return style;
}

// The kind's style with the button's own corner radius, when it has one.
ButtonStyle withOwnRadius(ButtonStyle style, const QWidget* widget, const ToolkitTheme& theme) {
    if (widget == nullptr) {
        return style;
    }
    bool ok = false;
    // An unset property fails the conversion and leaves the kind's radius alone. Zero is accepted
    // and means square corners; a negative value is ignored.
    const qreal radius = widget->property(ZtStyle::kRadius).toReal(&ok);
    if (ok && radius >= 0) {
        // With tokens the value goes through their `borderRadius`, and a plain theme takes it as
        // it stands.
        style.radius = theme.tokens ? theme.tokens->borderRadius(radius) : radius;
    }
    return style;
}

// What the window paints under `widget` inside the rounded `box`, blurred by `sigma` and drawn
// clipped to the box (a button over a painted plate).
void drawBackdropBlur(QPainter* painter, const QWidget* widget, const QRectF& box, qreal radius,
                      qreal sigma) {
    // Written as a negated comparison so that a NaN sigma is turned away too.
    if (!(sigma > 0) || widget == nullptr || box.isEmpty()) {
        return;
    }
    // A Gaussian has almost faded out three sigmas from its centre. Capturing that much around the
    // box lets pixels at its edge blend with what really lies beside them: a sigma of 4 captures
    // 12 px more on each side.
    const qreal reach = std::ceil(3 * sigma);
    const QRectF area = box.adjusted(-reach, -reach, reach, reach);
    QImage behind = effects::captureBehind(widget, area, 1.0);
    effects::blurImage(behind, sigma);
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    painter->save();
    // Intersecting keeps the clip the painter already had, so a partial repaint does not spill
    // over. The blurred image is larger than the button, and this clip cuts it to the rounded
    // shape; the restore below lifts it again.
    painter->setClipPath(shape, Qt::IntersectClip);
    painter->drawImage(area, behind);
    painter->restore();
}

// The box in which a push button is painted. One pixel on each side keeps smoothed edges within
// the widget, and an elevated button gives up a second one at the bottom. `sizeFromContents` adds
// the same pixels, so a change here needs one there.
QRectF buttonBox(const QRect& rect, const ButtonStyle& style) {
    // Leave room below for the elevation shadow.
    return QRectF(rect).adjusted(1, 1, -1, style.elevation > 0 ? -2 : -1);
}

}  // namespace

// The proxy takes ownership of the Fusion style, which supplies everything not handled here.
// Naming the base explicitly gives the same fallback drawing on every platform.
ZtStyle::ZtStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {
    setObjectName(QStringLiteral("zt"));
}

// Picks the theme's settings from the button's kind property. A named kind goes before the flat
// flag, so a flat button marked "filled" is drawn filled; with an empty or unknown kind a flat
// push button counts as text and the rest as elevated. The result refers into `theme`, which has
// to stay alive while it is read.
const ButtonStyle& ZtStyle::buttonStyleOf(const ToolkitTheme& theme, const QWidget* button) {
    const QString kind = button ? button->property(kButtonKind).toString() : QString();
    if (kind == QLatin1String("filled")) {
        return theme.filledButton;
    }
    if (kind == QLatin1String("outlined")) {
        return theme.outlinedButton;
    }
    if (kind == QLatin1String("tonal")) {
        // The filled button's shape on the secondary container colours; read right away by the caller.
        static ButtonStyle tonal;
        // One object serves every tonal button and is written anew on each request, so a reference
        // kept across a second call would see the later values. A theme without a secondary
        // container, such as one read from a palette, leaves the tonal button looking like the
        // filled one.
        tonal = theme.filledButton;
        if (theme.scheme.secondaryContainer.isValid()) {
            tonal.background = theme.scheme.secondaryContainer;
            tonal.foreground = theme.scheme.onSecondaryContainer;
        }
        return tonal;
    }
    const auto* push = qobject_cast<const QPushButton*>(button);
    if (kind == QLatin1String("text") || (push && push->isFlat())) {
        return theme.textButton;
    }
    return theme.elevatedButton;
}

// Runs when a widget gets this style. The hover attribute makes Qt repaint the widget as the mouse
// enters and leaves, which the hover layer in `stateLayer` needs in order to appear and go away.
// The hand replaces a cursor set earlier, so a control that wants another one has to set it after
// this step.
void ZtStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget) ||
        qobject_cast<QSlider*>(widget) || qobject_cast<QTabBar*>(widget)) {
        widget->setCursor(Qt::PointingHandCursor);
        widget->setAttribute(Qt::WA_Hover);
    }
    // The tooltip's label is a private Qt class with no header to cast to, so it is recognised by
    // its class name.
    if (qobject_cast<QMenu*>(widget) || widget->inherits("QTipLabel")) {
        // Rounded popups: the corners outside the rounded panel stay see-through.
        widget->setAttribute(Qt::WA_TranslucentBackground);
    }
}

// Takes the hand cursor back when the style is removed, for the same widget types that `polish`
// gave it to; the two lists have to stay in step.
void ZtStyle::unpolish(QWidget* widget) {
    if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget) ||
        qobject_cast<QSlider*>(widget) || qobject_cast<QTabBar*>(widget)) {
        widget->unsetCursor();
    }
    QProxyStyle::unpolish(widget);
}

// Paints the simple parts. A case that returns has drawn the whole element, or leaves it blank on
// purpose; a case that breaks hands it to the base style. The holder is declared before the switch
// so that the theme outlives the case that fetched it.
void ZtStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const {
    std::shared_ptr<const ToolkitTheme> holder;
    switch (element) {
        case PE_PanelLineEdit: {
            // A frameless editor sits inside a box its owner paints (search fields, floating labels):
            // a panel of its own would show as a second box inside that one.
            if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
                frame && frame->lineWidth <= 0) {
                return;
            }
            const ToolkitTheme& t = themeOf(widget, holder);
            const InputStyle& in = t.input;
            const bool enabled = option->state & State_Enabled;
            const bool focused = option->state & State_HasFocus;
            const bool error = widget && widget->property(kError).toBool();
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            const QRectF box = QRectF(option->rect);
            fillRounded(painter, box, in.radius, enabled ? in.fill : withAlpha(in.fill, 0.5));
            QColor side = in.border;
            qreal width = in.borderWidth;
            // An error outranks focus, and focus outranks the disabled look. A focused field with
            // an error keeps the error colour and shows its focus through the width alone: with
            // the default settings the line grows from 1 to 2.
            if (error) {
                side = in.errorBorder;
                width = focused ? in.focusedErrorBorderWidth : in.errorBorderWidth;
            } else if (focused) {
                side = in.focusedBorder;
                width = in.focusedBorderWidth;
            } else if (!enabled) {
                side = withAlpha(in.border, 0.5);
            }
            strokeRounded(painter, box, in.radius, side, width);
            painter->restore();
            return;
        }
        case PE_FrameLineEdit:
            return;  // the panel draws the outline
        // The label's window is translucent, as set in `polish`, so what shows around the rounded
        // panel is whatever lies behind the tooltip.
        case PE_PanelTipLabel: {
            const ToolkitTheme& t = themeOf(widget, holder);
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            fillRounded(painter, option->rect, t.tooltip.radius, t.tooltip.background);
            painter->restore();
            return;
        }
        case PE_PanelMenu: {
            const ToolkitTheme& t = themeOf(widget, holder);
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            fillRounded(painter, option->rect, t.popupMenu.radius, t.popupMenu.color);
            // Drawn inside the panel's edge, in the one pixel that `PM_MenuPanelWidth` reserves
            // around the entries.
            strokeRounded(painter, option->rect, t.popupMenu.radius, withAlpha(t.divider, 0.5), 1);
            painter->restore();
            return;
        }
        case PE_FrameMenu:
            // The outline is already part of the panel; the base style's frame would add a second
            // one.
            return;
        case PE_IndicatorCheckBox: {
            const ToolkitTheme& t = themeOf(widget, holder);
            const bool enabled = option->state & State_Enabled;
            // A partly checked box counts as on: it gets the same fill and differs in its mark, a
            // dash instead of a tick.
            const bool on = option->state & (State_On | State_NoChange);
            const QRectF box = QRectF(option->rect).adjusted(1, 1, -1, -1);
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            if (on) {
                fillRounded(painter, box, 2, enabled ? t.checkbox.fillSelected : t.disabled);
                QPen mark(t.checkbox.checkmark, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
                painter->setPen(mark);
                if (option->state & State_NoChange) {
                    // The dash covers the middle half of the box, from a quarter in at the left to
                    // a quarter in at the right.
                    painter->drawLine(QPointF(box.left() + box.width() * 0.25, box.center().y()),
                                      QPointF(box.right() - box.width() * 0.25, box.center().y()));
                } else {
                    QPainterPath check;
                    // The tick is given in fractions of the box so that it scales with the
                    // indicator. An 18 px indicator has a 16 px box, where the stroke starts at
                    // about (3.5, 8.3), turns at (6.7, 11.5) and ends at (12.5, 4.8).
                    check.moveTo(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52);
                    check.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.72);
                    check.lineTo(box.left() + box.width() * 0.78, box.top() + box.height() * 0.30);
                    painter->drawPath(check);
                }
            } else {
                strokeRounded(painter, box, 2, enabled ? t.checkbox.side : t.disabled, t.checkbox.sideWidth);
            }
            painter->restore();
            return;
        }
        case PE_IndicatorRadioButton: {
            const ToolkitTheme& t = themeOf(widget, holder);
            const bool enabled = option->state & State_Enabled;
            const bool on = option->state & State_On;
            const QColor colour = !enabled ? t.disabled : on ? t.radio.fillSelected : t.radio.fill;
            const QRectF box = QRectF(option->rect).adjusted(1, 1, -1, -1);
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(QPen(colour, 2));
            painter->setBrush(Qt::NoBrush);
            // The further inset of 1 makes up for half of the 2 px pen, so the outer edge of the
            // ring touches the box. A 20 px indicator has a box of 18 and a ring path of 16.
            painter->drawEllipse(box.adjusted(1, 1, -1, -1));
            if (on) {
                painter->setPen(Qt::NoPen);
                painter->setBrush(colour);
                // Leaves a dot of 46% of the box: in a box of 18 the inset is 4.86 and the dot
                // about 8.3 px across, clear of the ring.
                const qreal inset = box.width() * 0.27;
                painter->drawEllipse(box.adjusted(inset, inset, -inset, -inset));
            }
            painter->restore();
            return;
        }
        case PE_PanelButtonTool: {
            const ToolkitTheme& t = themeOf(widget, holder);
            const double layer = stateLayer(option);
            const bool checked = option->state & State_On;
            const bool background = t.iconButton.background.isValid() || t.iconButton.side.isValid();
            // A tool button at rest, unchecked and in a theme that gives icon buttons neither fill
            // nor outline, has nothing to paint, so the surface below shows through.
            if (layer == 0 && !checked && !background) {
                return;
            }
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            const QRectF box = QRectF(option->rect).adjusted(1, 1, -1, -1);
            // Half the shorter side: a 40 by 40 button has a box of 38 and becomes a circle of
            // radius 19, while a wider one gets fully round ends.
            const qreal radius = std::min(box.width(), box.height()) / 2;
            const ButtonStyle& style = t.iconButton;
            if (style.background.isValid() || style.side.isValid()) {
                drawBackdropBlur(painter, widget, box, radius, style.backdropBlur);
                fillRounded(painter, box, radius, style.background);
                strokeRounded(painter, box, radius, style.side, style.sideWidth);
            }
            // The checked fill goes over the theme's own fill and under the state layer, so hover
            // and press still show on a checked button. At rest the layer has strength 0 and
            // `fillRounded` skips it.
            if (checked) {
                fillRounded(painter, box, radius, t.scheme.primaryContainer);
            }
            fillRounded(painter, box, radius, withAlpha(t.iconButton.foreground, layer));
            painter->restore();
            return;
        }
        case PE_FrameTabBarBase: {
            const ToolkitTheme& t = themeOf(widget, holder);
            painter->save();
            painter->setPen(QPen(t.tabBar.divider, 1));
            const QRect r = option->rect;
            painter->drawLine(r.bottomLeft(), r.bottomRight());
            painter->restore();
            return;
        }
        case PE_FrameFocusRect:
            // Focus shows as a state layer on the control itself.
            if (qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QTabBar*>(widget)) {
                return;
            }
            // Widgets other than buttons and tab bars have no such layer from here and keep the
            // base style's focus rectangle.
            break;
        default:
            break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

// Paints the larger parts of the controls. Shapes are drawn here outright. For labels and menu
// entries the option is copied and recoloured, and the base style then places text, icons and
// shortcuts, so their layout stays Qt's own.
void ZtStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                          const QWidget* widget) const {
    std::shared_ptr<const ToolkitTheme> holder;
    switch (element) {
        case CE_PushButtonBevel: {
            const ToolkitTheme& t = themeOf(widget, holder);
            // Held by value: the helpers change a copy and the theme stays untouched, and the
            // shared tonal object may be rewritten later without effect here. The label below
            // skips the radius step because it reads nothing but the ink.
            const ButtonStyle style =
                withOwnRadius(withOwnColours(buttonStyleOf(t, widget), widget), widget, t);
            const bool enabled = option->state & State_Enabled;
            const QRectF box = buttonBox(option->rect, style);
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            // Painted from the bottom up: blurred backdrop, shadow, fill, outline, state layer.
            // The shadow has to come before the fill, which covers the part of it that falls
            // within the button.
            if (enabled) {
                drawBackdropBlur(painter, widget, box, style.radius, style.backdropBlur);
            }
            if (style.background.isValid()) {
                if (enabled) {
                    drawElevation(painter, box, style.radius, style.elevation, t.scheme.shadow);
                    fillRounded(painter, box, style.radius, style.background);
                } else {
                    // A disabled button loses its own colour and its shadow and gets a faint wash
                    // of the surface ink. A kind with no background at all skips this too and
                    // shows just its dimmed label.
                    fillRounded(painter, box, style.radius, withAlpha(t.scheme.onSurface, 0.12));
                }
            }
            if (style.side.isValid() && style.sideWidth > 0) {
                strokeRounded(painter, box, style.radius,
                              enabled ? style.side : withAlpha(t.scheme.onSurface, 0.12), style.sideWidth);
            }
            // A square style still gets a rounded state layer: half the height, at most 20. A box
            // 38 px high gives 19, one 60 px high gives 20.
            const qreal layerRadius = style.radius > 0 ? style.radius : std::min<qreal>(box.height() / 2, 20);
            fillRounded(painter, box, layerRadius, withAlpha(style.foreground, stateLayer(option)));
            painter->restore();
            return;
        }
        case CE_PushButtonLabel: {
            if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
                const ToolkitTheme& t = themeOf(widget, holder);
                const ButtonStyle style = withOwnColours(buttonStyleOf(t, widget), widget);
                QStyleOptionButton label = *button;
                const QColor ink = (option->state & State_Enabled) ? style.foreground : t.disabled;
                // Both text roles are set, so the ink holds whichever of them the base style
                // reads. The change is made on a copy because the option is shared and const.
                label.palette.setColor(QPalette::ButtonText, ink);
                label.palette.setColor(QPalette::WindowText, ink);
                QProxyStyle::drawControl(element, &label, painter, widget);
                return;
            }
            break;
        }
        case CE_MenuItem: {
            // Entries in the popup menu's ink; their glyphs in the icon colour of the theme where the
            // menu opened (the ink; over a nameplate the plate's muted ink, as its menus ask).
            const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
            // Separators carry no text or glyph to recolour and go to the base style as they are.
            if (item == nullptr || item->menuItemType == QStyleOptionMenuItem::Separator) {
                break;
            }
            const ToolkitTheme& t = themeOf(widget, holder);
            QStyleOptionMenuItem own = *item;
            const bool enabled = option->state & State_Enabled;
            // A theme that leaves the menu ink unset, such as one read from a palette, keeps the
            // colours the option came with.
            if (t.popupMenu.text.isValid()) {
                const QColor ink = enabled ? t.popupMenu.text : t.disabled;
                own.palette.setColor(QPalette::Text, ink);
                own.palette.setColor(QPalette::WindowText, ink);
                own.palette.setColor(QPalette::ButtonText, ink);
            }
            // Icons recognised as one of the application's glyphs are drawn again in the theme's
            // colour, at the size they were made for; another icon, such as a picture, stays as
            // the action supplied it. A disabled entry has its glyph at 38% strength.
            if (const std::optional<MenuGlyph> glyph = menuGlyphOf(item->icon)) {
                const QColor tint = t.icon.isValid() ? t.icon : t.popupMenu.text;
                if (tint.isValid()) {
                    own.icon = glyphIcon(glyph->glyph, enabled ? tint : withAlpha(tint, 0.38), glyph->size);
                }
            }
            QProxyStyle::drawControl(element, &own, painter, widget);
            return;
        }
        case CE_ProgressBarGroove: {
            const ToolkitTheme& t = themeOf(widget, holder);
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            const QRectF box = option->rect;
            // Corners of 4 px at most, and no more than half the thinner side: a bar 4 px high
            // gets a radius of 2 and so fully round ends.
            fillRounded(painter, box, std::min<qreal>(4, std::min(box.width(), box.height()) / 2),
                        t.progress.linearTrack);
            painter->restore();
            return;
        }
        case CE_ProgressBarContents: {
            const auto* bar = qstyleoption_cast<const QStyleOptionProgressBar*>(option);
            if (bar == nullptr || bar->maximum <= bar->minimum) {
                break;  // the busy animation stays the base style's, in the theme's highlight
            }
            const ToolkitTheme& t = themeOf(widget, holder);
            // A progress of 30 in a range of 0 to 120 gives 0.25. The clamp matters for values
            // outside the range: a reset QProgressBar reports one less than its minimum and is
            // drawn empty. The test above has already ruled out a division by zero.
            const double fraction = std::clamp(
                double(bar->progress - bar->minimum) / double(bar->maximum - bar->minimum), 0.0, 1.0);
            const bool vertical = !(bar->state & State_Horizontal);
            // Right-to-left layout flips a horizontal bar, and an inverted bar in such a layout is
            // flipped twice and fills from the left again. A vertical bar ignores the layout
            // direction: it fills from the bottom, or from the top when inverted.
            const bool inverted = bar->invertedAppearance != (bar->direction == Qt::RightToLeft && !vertical);
            QRectF box = option->rect;
            if (vertical) {
                const qreal h = box.height() * fraction;
                box = inverted ? QRectF(box.left(), box.top(), box.width(), h)
                               : QRectF(box.left(), box.bottom() - h, box.width(), h);
            } else {
                const qreal w = box.width() * fraction;
                box = inverted ? QRectF(box.right() - w, box.top(), w, box.height())
                               : QRectF(box.left(), box.top(), w, box.height());
            }
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            // The radius is taken from the whole bar and not from the filled part, so the corners
            // match the groove's and do not change as the bar advances.
            fillRounded(painter, box,
                        std::min<qreal>(4, std::min(option->rect.width(), option->rect.height()) / 2.0),
                        t.progress.color);
            painter->restore();
            return;
        }
        case CE_TabBarTabShape: {
            const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option);
            if (tab == nullptr) {
                break;
            }
            const ToolkitTheme& t = themeOf(widget, holder);
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            const QRectF box = option->rect;
            // Somewhat weaker than on buttons: hover comes to 0.064 and press to 0.096. At rest
            // the strength is 0 and nothing is painted.
            fillRounded(painter, box, 0, withAlpha(t.tabBar.indicator, stateLayer(option) * 0.8));
            if (tab->state & State_Selected) {
                QRectF line;
                // The indicator lies on the edge that faces the page: tabs below the page have it
                // at the top, tabs on the left at their right edge, tabs on the right at their
                // left edge, and the remaining shapes, tabs above the page, at the bottom. It
                // stops 8 px short of both ends, so a tab 100 px wide has a line of 84.
                switch (tab->shape) {
                    case QTabBar::RoundedSouth:
                    case QTabBar::TriangularSouth:
                        line = QRectF(box.left() + 8, box.top(), box.width() - 16, 3);
                        break;
                    case QTabBar::RoundedWest:
                    case QTabBar::TriangularWest:
                        line = QRectF(box.right() - 3, box.top() + 8, 3, box.height() - 16);
                        break;
                    case QTabBar::RoundedEast:
                    case QTabBar::TriangularEast:
                        line = QRectF(box.left(), box.top() + 8, 3, box.height() - 16);
                        break;
                    default:
                        line = QRectF(box.left() + 8, box.bottom() - 2, box.width() - 16, 3);
                        break;
                }
                fillRounded(painter, line, 1.5, t.tabBar.indicator);
            }
            painter->restore();
            return;
        }
        case CE_TabBarTabLabel: {
            if (const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option)) {
                const ToolkitTheme& t = themeOf(widget, holder);
                QStyleOptionTab label = *tab;
                // Disabled is tested first, so a selected tab that is disabled still looks
                // disabled.
                const QColor ink = !(option->state & State_Enabled)   ? t.disabled
                                   : (option->state & State_Selected) ? t.tabBar.label
                                                                      : t.tabBar.unselectedLabel;
                label.palette.setColor(QPalette::WindowText, ink);
                label.palette.setColor(QPalette::ButtonText, ink);
                QProxyStyle::drawControl(element, &label, painter, widget);
                return;
            }
            break;
        }
        default:
            break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

// Paints sliders, scroll bars and frameless combo boxes, and passes the rest to the base style.
// Positions come from `subControlRect`, which Qt also uses to find what the mouse is on, so the
// painted parts and the ones that react to clicks agree.
void ZtStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                 const QWidget* widget) const {
    if (control == CC_Slider) {
        if (const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
            std::shared_ptr<const ToolkitTheme> holder;
            const ToolkitTheme& t = themeOf(widget, holder);
            const bool enabled = option->state & State_Enabled;
            const QRect groove = subControlRect(CC_Slider, slider, SC_SliderGroove, widget);
            const QRectF handle = subControlRect(CC_Slider, slider, SC_SliderHandle, widget);
            const bool horizontal = slider->orientation == Qt::Horizontal;
            const QPointF centre = handle.center();
            // A 4 px track centred on the groove, whatever thickness the base style gives the
            // groove itself.
            QRectF track = horizontal ? QRectF(groove.left(), groove.center().y() - 2, groove.width(), 4)
                                      : QRectF(groove.center().x() - 2, groove.top(), 4, groove.height());
            QRectF active;
            if (horizontal) {
                // On a horizontal slider the active part joins the minimum's end to the handle.
                // Upside down the minimum is on the right, as in a right-to-left layout, so the
                // part runs from the handle to the right end.
                active = slider->upsideDown ? QRectF(QPointF(centre.x(), track.top()), track.bottomRight())
                                            : QRectF(track.topLeft(), QPointF(centre.x(), track.bottom()));
            } else {
                active = slider->upsideDown ? QRectF(track.topLeft(), QPointF(track.right(), centre.y()))
                                            : QRectF(QPointF(track.left(), centre.y()), track.bottomRight());
            }
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            fillRounded(painter, track, 2,
                        enabled ? t.slider.inactiveTrack : withAlpha(t.slider.inactiveTrack, 0.5));
            fillRounded(painter, active, 2, enabled ? t.slider.activeTrack : t.disabled);
            // The knob is 2 px smaller than the handle's rectangle: the 20 px from `pixelMetric`
            // give a knob of 18.
            const qreal d = std::min(handle.width(), handle.height()) - 2;
            const QRectF knob(centre.x() - d / 2, centre.y() - d / 2, d, d);
            const double layer = stateLayer(option);
            // The halo reaches 4 px past the knob, 26 px across for a knob of 18, which fits in
            // the 28 px slider thickness. It is painted first so that the knob covers its middle
            // and a ring remains. Its strength is double the usual layer: 0.16 on hover, 0.24 on
            // press.
            if (layer > 0) {
                painter->setPen(Qt::NoPen);
                painter->setBrush(withAlpha(t.slider.thumb, layer * 2));
                painter->drawEllipse(knob.adjusted(-4, -4, 4, 4));
            }
            painter->setPen(Qt::NoPen);
            painter->setBrush(enabled ? t.slider.thumb : t.disabled);
            painter->drawEllipse(knob);
            painter->restore();
            return;
        }
    }
    if (control == CC_ScrollBar) {
        if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
            if (bar->maximum <= bar->minimum) {
                return;  // nothing to scroll: a clear track
            }
            std::shared_ptr<const ToolkitTheme> holder;
            const ToolkitTheme& t = themeOf(widget, holder);
            const bool horizontal = bar->orientation == Qt::Horizontal;
            const QRectF slider = subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget);
            // Inset by 3 px across the bar and 2 px at the ends, which leaves a gap around the
            // thumb while the mouse can still grab the full rectangle.
            const QRectF thumb = horizontal ? slider.adjusted(2, 3, -2, -3) : slider.adjusted(3, 2, -3, -2);
            // Hover and press count when they concern the thumb itself. A press on the track
            // beside it leaves the thumb at its resting strength of 0.28.
            const bool onThumb = bar->activeSubControls & SC_ScrollBarSlider;
            double alpha = 0.28;
            if (onThumb && (bar->state & State_Sunken)) {
                alpha = 0.6;
            } else if (onThumb && (bar->state & State_MouseOver)) {
                alpha = 0.45;
            }
            const QColor ink =
                t.scheme.onSurface.isValid() ? t.scheme.onSurface : bar->palette.color(QPalette::Text);
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            // Half the thickness as radius gives round ends: a bar 12 px across has a 6 px thumb
            // with a radius of 3.
            const qreal across = horizontal ? thumb.height() : thumb.width();
            fillRounded(painter, thumb, across / 2, withAlpha(ink, alpha));
            painter->restore();
            return;
        }
    }
    if (control == CC_ComboBox) {
        // A frameless combo sits inside a box its owner paints with its own chevron (floating-label
        // fields): a button and arrow of its own would show as a second box inside that one.
        if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
            combo && !combo->frame && !combo->editable) {
            return;
        }
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

// Places the parts of frameless combo boxes and of scroll bars, for painting and for mouse hits
// alike. Other controls, and combo boxes that are framed or editable, take the base style's
// geometry.
QRect ZtStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                              const QWidget* widget) const {
    if (control == CC_ComboBox) {
        // Frameless: the choice starts flush with the owner's label; the arrow's place at the end is
        // where the owner paints its chevron.
        if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
            combo && !combo->frame && !combo->editable) {
            const QRect r = combo->rect;
            // In a box narrower than 28 px the arrow takes the full width and the text field
            // shrinks to nothing instead of going negative.
            const int arrow = std::min(r.width(), 28);
            if (sub == SC_ComboBoxEditField) {
                // `visualRect` mirrors the result in right-to-left layouts, so the sums can be
                // written for left-to-right. In a box 100 px wide the text gets the first 72 px
                // and the arrow the last 28.
                return visualRect(combo->direction, r, QRect(r.x(), r.y(), r.width() - arrow, r.height()));
            }
            if (sub == SC_ComboBoxArrow) {
                // `QRect::right()` is the last pixel inside the rectangle, one less than x plus
                // width, hence the added 1.
                return visualRect(combo->direction, r,
                                  QRect(r.right() - arrow + 1, r.y(), arrow, r.height()));
            }
        }
    }
    const auto* bar =
        control == CC_ScrollBar ? qstyleoption_cast<const QStyleOptionSlider*>(option) : nullptr;
    if (bar == nullptr) {
        return QProxyStyle::subControlRect(control, option, sub, widget);
    }
    // The whole bar is the track; the thumb's length is the page's share of everything that scrolls.
    const QRect r = bar->rect;
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const int length = horizontal ? r.width() : r.height();
    // Computed in 64 bits, since the difference of two int limits, or the product with the bar's
    // length below, can exceed an int.
    const qint64 range = qint64(bar->maximum) - qint64(bar->minimum);
    const qint64 whole = range + std::max(bar->pageStep, 0);
    int thumb = length;
    if (range > 0 && whole > 0) {
        // With a bar of 200 px, a range of 0 to 900 and a page of 100, the whole is 1000 and the
        // thumb 200 * 100 / 1000 = 20 px before the minimum size applies. A negative page step
        // counts as 0. With nothing to scroll the thumb keeps the full length.
        thumb = int(qint64(length) * std::max(bar->pageStep, 0) / whole);
        // Very long content would shrink the thumb to a speck, so the minimum size holds it up. On
        // a bar shorter than that minimum the lower bound drops to the bar's length, because
        // `std::clamp` requires its lower bound not to exceed the upper one.
        thumb = std::clamp(thumb, std::min(pixelMetric(PM_ScrollBarSliderMin, bar, widget), length), length);
    }
    // The thumb travels over what it leaves free of the bar. In the example above that is 180 px,
    // so position 450 of 900 starts the thumb at 90.
    const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, length - thumb,
                                              bar->upsideDown);
    // Turns a stretch measured along the bar into a rectangle over its full thickness, so the
    // cases below need no branch for the orientation.
    const auto along = [&](int from, int size) {
        return horizontal ? QRect(r.x() + from, r.y(), size, r.height())
                          : QRect(r.x(), r.y() + from, r.width(), size);
    };
    // The two page areas and the thumb cover the bar without gap or overlap: 90, 20 and 90 px in
    // the example. The line buttons get an empty rectangle, so there is no arrow to see or to
    // click.
    switch (sub) {
        case SC_ScrollBarAddLine:
        case SC_ScrollBarSubLine:
            return {};
        case SC_ScrollBarGroove:
            return r;
        case SC_ScrollBarSlider:
            return along(start, thumb);
        case SC_ScrollBarSubPage:
            return along(0, start);
        case SC_ScrollBarAddPage:
            return along(start + thumb, length - start - thumb);
        default:
            return QProxyStyle::subControlRect(control, option, sub, widget);
    }
}

// Works out how much room a control needs around its contents. The sums mirror the insets used
// when painting, so text is not squeezed when a theme changes its padding.
QSize ZtStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                const QWidget* widget) const {
    switch (type) {
        case CT_PushButton: {
            std::shared_ptr<const ToolkitTheme> holder;
            // The theme's style is enough here: a button's own colours and radius change neither
            // padding nor elevation.
            const ButtonStyle& style = buttonStyleOf(themeOf(widget, holder), widget);
            const QMarginsF& pad = style.padding;
            // The added pixels are the margins `buttonBox` takes off again. Contents of 50 by 20
            // with paddings of 24 at the sides and 10 above and below give 100 by 42, or 43 high
            // with a shadow.
            const int w = int(size.width() + pad.left() + pad.right()) + 2;
            const int h = int(size.height() + pad.top() + pad.bottom()) + (style.elevation > 0 ? 3 : 2);
            // The lower bounds keep a button with a very short label, or none, wide and high
            // enough to hit.
            return QSize(std::max(w, 64), std::max(h, 40));
        }
        case CT_LineEdit: {
            std::shared_ptr<const ToolkitTheme> holder;
            const qreal pad = themeOf(widget, holder).input.padding;
            // The padding counts on both sides of each axis, less 4 px in height. The default
            // padding of 16 adds 32 to the width and 28 to the height.
            return QSize(size.width() + int(2 * pad), size.height() + int(2 * pad) - 4);
        }
        default:
            break;
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

// Sets where the text of a line edit goes. The side padding is the one `sizeFromContents` allowed
// for. A field marked as flush drops it, so its text starts at the widget's edge, and keeps the 2
// px above and below.
QRect ZtStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const {
    if (element == SE_LineEditContents) {
        if (widget && widget->property(kFlushText).toBool()) {
            return option->rect.adjusted(0, 2, 0, -2);
        }
        std::shared_ptr<const ToolkitTheme> holder;
        const int pad = int(themeOf(widget, holder).input.padding);
        return option->rect.adjusted(pad, 2, -pad, -2);
    }
    return QProxyStyle::subElementRect(element, option, widget);
}

// Fixed sizes that the painting code builds on. The indicator sizes set the boxes for the tick and
// the radio dot, the slider length sets the knob, and the slider thickness leaves room for its
// halo; a change here shifts those drawings as well.
int ZtStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    switch (metric) {
        case PM_IndicatorWidth:
        case PM_IndicatorHeight:
            return 18;
        case PM_ExclusiveIndicatorWidth:
        case PM_ExclusiveIndicatorHeight:
            return 20;
        case PM_SliderLength:
        case PM_SliderControlThickness:
            return 20;
        case PM_SliderThickness:
            return 28;
        case PM_ButtonShiftHorizontal:
        case PM_ButtonShiftVertical:
            // The label stays put while a button is pressed; the press layer shows the state
            // instead.
            return 0;
        case PM_ToolTipLabelFrameWidth:
            // Space between the tooltip's text and the edge of its rounded panel.
            return 6;
        case PM_MenuPanelWidth:
            return 1;
        case PM_MenuHMargin:
        case PM_MenuVMargin:
            return 6;
        default:
            break;
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}

int ZtStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                       QStyleHintReturn* returnData) const {
    switch (hint) {
        case SH_DialogButtonBox_ButtonsHaveIcons:
            return 0;
        case SH_Menu_Mask:
        case SH_ToolTip_Mask:
            // No window mask for menus and tooltips. A mask cuts along whole pixels and would make
            // the rounded corners jagged, while the translucent background from `polish` lets
            // their smoothed edges blend with what is behind.
            return 0;
        case SH_LineEdit_PasswordCharacter:
            // The bullet the password hints are written with ("••••••••"), not the platform's disc.
            return 0x2022;
        default:
            break;
    }
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

}  // namespace zt

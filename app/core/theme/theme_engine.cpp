/*
 * Derives a complete toolkit theme from the few palette colours of a spec and keeps the result for
 * reuse. build() looks the spec up in a process-wide hash; on a miss it passes the spec through
 * fixContrast(), hands that to derive() and stores the shared result. derive() itself touches no
 * shared state: it fills one theme value section by section from the palette, the tokens and the
 * radius scale. The hash has no lock, so calls must stay on one thread.
 */
#include "core/theme/theme_engine.h"

#include <QHash>

#include "core/theme/color_utils.h"
#include "core/theme/contrast.h"

namespace zt {

namespace {

// A function-local static is created on first use, so a build during static initialisation
// elsewhere would still find it. It is returned by reference because build() inserts into it.
QHash<ThemeSpec, std::shared_ptr<const ToolkitTheme>>& cache() {
    static QHash<ThemeSpec, std::shared_ptr<const ToolkitTheme>> themes;
    return themes;
}

const QColor kBlack = QColor::fromRgba(0xFF000000);
// A valid colour with zero alpha. This differs from QColor(), which is invalid and is used below
// where a style carries no colour of its own.
const QColor kTransparent = QColor::fromRgba(0x00000000);

// Fills the fields the button kinds share. The side is left at its default, so the outlined button
// sets it afterwards.
ButtonStyle button(QColor background, QColor foreground, qreal elevation, QMarginsF padding, qreal radius) {
    ButtonStyle style;
    style.background = background;
    style.foreground = foreground;
    style.elevation = elevation;
    style.padding = padding;
    style.radius = radius;
    return style;
}

}  // namespace

std::shared_ptr<const ToolkitTheme> ThemeEngine::build(const ThemeSpec& spec) {
    auto& themes = cache();
    if (const auto found = themes.constFind(spec); found != themes.constEnd()) {
        // Callers receive another owner of the same const theme, so they may compare pointers and
        // none can alter what the others draw with.
        return *found;
    }
    auto theme = std::make_shared<const ToolkitTheme>(derive(fixContrast(spec)));
    // The key is the spec as passed in, not the contrast-fixed one. Keyed by the fixed spec, a
    // palette that needed fixing would miss on each lookup and be derived again.
    themes.insert(spec, theme);
    return theme;
}

int ThemeEngine::cacheSize() {
    // Specs that differ in any compared field count separately, even if their derived themes look
    // alike.
    return int(cache().size());
}

// Expects a spec that already went through fixContrast(), as it copies text and background colours
// as they come. Changing a colour here affects the themes built after it, not those already
// cached.
ToolkitTheme ThemeEngine::derive(const ThemeSpec& spec) {
    const ThemeColors& c = spec.colors;
    const bool dark = spec.isDark();
    // Scales a corner radius by the theme's own factor: with a scale of 1.5, r(12) gives 18, and
    // with 0 all corners passed through it are square. Paddings and border widths are not scaled.
    auto r = [&spec](qreal radius) { return radius * spec.radiusScale; };
    const ZtTokens tokens = ZtTokens::fromSpec(spec);
    // One colour for what floats above the page: dialogs, bottom sheets and menus share it, so
    // they stay alike in light and dark themes.
    const QColor overlay = ZtTokens::overlayOf(c, dark);

    ToolkitTheme t;
    t.brightness = spec.brightness;
    // A spec without a font gives an empty family name.
    t.fontFamily = spec.font.value_or(QString());
    t.tokens = tokens;

    // s, like in and bar further down, is a reference into t, so writing to it fills the theme
    // directly.
    ColorScheme& s = t.scheme;
    s.primary = c.primary;
    s.onPrimary = c.onPrimary;
    s.secondary = c.secondary;
    s.onSecondary = c.onSecondary;
    s.error = c.danger;
    s.onError = c.onDanger;
    s.surface = c.surface;
    s.onSurface = c.ink;
    s.primaryContainer = c.primaryContainer;
    s.onPrimaryContainer = c.onPrimaryContainer;
    // The secondary container reuses the primary container pair. Both halves must come from the
    // same pair, because the text colour is matched to that background.
    s.secondaryContainer = c.primaryContainer;
    s.onSecondaryContainer = c.onPrimaryContainer;
    s.tertiary = c.warning;
    s.onTertiary = tokens.onWarning();
    // A 16% tint of the danger colour over the surface, light enough that the text on it can stay
    // ink instead of needing a colour of its own.
    s.errorContainer = alphaBlend(withAlpha(c.danger, 0.16), c.surface);
    s.onErrorContainer = c.ink;
    s.surfaceContainerLowest = c.surface;
    s.surfaceContainerLow = c.surface;
    // The container steps are not five separate shades: the two lowest are the surface, this one
    // is the navigation bar and the two highest are the muted surface.
    s.surfaceContainer = c.navBar;
    s.surfaceContainerHigh = c.surfaceMuted;
    s.surfaceContainerHighest = c.surfaceMuted;
    s.onSurfaceVariant = c.inkMuted;
    s.outline = c.line;
    s.outlineVariant = c.line;
    s.shadow = kBlack;
    s.scrim = kBlack;
    // Inverse surfaces swap ink and page background; the snack bar and tooltip below use the same
    // pair, so they stand out in both brightnesses.
    s.inverseSurface = c.ink;
    s.onInverseSurface = c.bg;
    s.inversePrimary = c.primaryContainer;
    // A transparent tint keeps raised surfaces in their palette colour; the tints set on the
    // components below do the same.
    s.surfaceTint = kTransparent;

    t.scaffoldBackground = c.bg;
    t.canvas = c.bg;
    t.card = c.surface;
    t.divider = c.line;
    t.hint = c.inkMuted;
    t.disabled = withAlpha(c.inkMuted, 0.5);
    t.icon = c.ink;

    t.appBar.background = c.surface;
    t.appBar.foreground = c.ink;
    t.appBar.icon = c.ink;
    t.appBar.actionIcon = c.ink;
    t.appBar.surfaceTint = kTransparent;
    t.appBar.elevation = 0;
    t.appBar.scrolledUnderElevation = 0;
    t.appBar.centerTitle = true;
    // The icons take the opposite brightness to the theme, as they must show against it: a dark
    // theme asks for light ones.
    t.appBar.statusBarIcons = dark ? Brightness::light : Brightness::dark;

    t.cardStyle.color = c.surface;
    // Shadows are hard to see on dark backgrounds, so a dark theme doubles both the opacity, from
    // 0.2 to 0.4, and the elevation, from 2 to 4.
    t.cardStyle.shadow = withAlpha(kBlack, dark ? 0.4 : 0.2);
    t.cardStyle.elevation = dark ? 4 : 2;
    t.cardStyle.surfaceTint = kTransparent;
    t.cardStyle.radius = r(12);

    InputStyle& in = t.input;
    in.fill = c.surfaceMuted;
    in.padding = 16;
    in.label = c.inkMuted;
    in.floatingLabel = c.primary;
    in.hint = c.inkMuted;
    in.prefixIcon = c.inkMuted;
    in.suffixIcon = c.inkMuted;
    in.radius = r(12);
    in.border = c.line;
    in.borderWidth = 1;
    in.focusedBorder = c.primary;
    // Focus is shown by width as well as colour: the border grows from 1 to 2, and likewise in the
    // error state, where the colour is already taken by the error.
    in.focusedBorderWidth = 2;
    in.errorBorder = c.danger;
    in.errorBorderWidth = 1;
    in.focusedErrorBorderWidth = 2;

    // QMarginsF takes left, top, right, bottom, so this is 24 at the sides and 16 above and below.
    const QMarginsF wide(24, 16, 24, 16);
    t.elevatedButton = button(c.primary, c.onPrimary, 2, wide, r(12));
    t.filledButton = button(c.primary, c.onPrimary, 0, wide, r(12));
    // The invalid QColor() means no background of its own; the primary colour goes into the text
    // and the side instead.
    t.outlinedButton = button(QColor(), c.primary, 0, wide, r(12));
    t.outlinedButton.side = c.primary;
    t.outlinedButton.sideWidth = 1.5;
    // Text and icon buttons pass a plain 0 as radius, so the theme's scale has no effect on them.
    t.textButton = button(QColor(), c.primary, 0, QMarginsF(16, 12, 16, 12), 0);
    t.iconButton = button(QColor(), c.ink, 0, QMarginsF(8, 8, 8, 8), 0);
    t.floatingActionButton = button(c.primary, c.onPrimary, 4, QMarginsF(16, 16, 16, 16), r(16));

    t.chip.background = c.surfaceMuted;
    t.chip.disabled = withAlpha(c.surfaceMuted, 0.5);
    t.chip.selected = c.primaryContainer;
    t.chip.secondarySelected = c.primaryContainer;
    t.chip.checkmark = c.onPrimaryContainer;
    t.chip.side = c.line;
    t.chip.radius = r(8);
    t.chip.label = c.ink;
    t.chip.secondaryLabel = c.onPrimaryContainer;

    t.dialog.background = overlay;
    t.dialog.elevation = 8;
    t.dialog.surfaceTint = kTransparent;
    t.dialog.radius = r(16);
    t.dialog.icon = c.primary;
    t.dialog.title = c.ink;
    t.dialog.titleSize = 22;
    t.dialog.titleWeight = 600;
    t.dialog.content = c.ink;
    t.dialog.contentSize = 15;
    t.dialog.minWidth = 280;
    t.dialog.maxWidth = 560;

    t.bottomSheet.background = overlay;
    t.bottomSheet.modalBackground = overlay;
    t.bottomSheet.surfaceTint = kTransparent;
    t.bottomSheet.elevation = 8;
    // Only the top corners have a radius field here, and it is the largest in the theme, 20 before
    // scaling.
    t.bottomSheet.topRadius = r(20);
    t.bottomSheet.dragHandle = c.line;

    t.snackBar.background = c.ink;
    t.snackBar.action = c.primaryContainer;
    t.snackBar.content = c.bg;
    t.snackBar.radius = r(12);
    t.snackBar.floating = true;

    t.dividerStyle.color = c.line;
    t.dividerStyle.space = 1;
    t.dividerStyle.thickness = 1;

    t.switchStyle.thumbSelected = c.primary;
    t.switchStyle.thumb = c.inkMuted;
    // The track is a 45% version of the thumb's primary colour, which keeps the thumb visible on
    // it.
    t.switchStyle.trackSelected = withAlpha(c.primary, 0.45);
    t.switchStyle.track = c.surfaceMuted;
    t.switchStyle.outlineSelected = kTransparent;
    t.switchStyle.outline = c.line;

    t.checkbox.fillSelected = c.primary;
    t.checkbox.checkmark = c.onPrimary;
    t.checkbox.side = c.inkMuted;
    t.checkbox.sideWidth = 1.5;

    t.radio.fillSelected = c.primary;
    t.radio.fill = c.inkMuted;

    NavigationStyle& bar = t.navigationBar;
    bar.background = c.navBar;
    bar.elevation = 0;
    bar.surfaceTint = kTransparent;
    bar.indicator = c.primaryContainer;
    bar.labelSize = 12;
    bar.selectedLabel = c.ink;
    bar.selectedLabelWeight = 600;
    bar.label = c.inkMuted;
    bar.labelWeight = 500;
    bar.selectedIcon = c.onPrimaryContainer;
    bar.icon = c.inkMuted;
    // Pressed is stronger than hover, 14% against 8%, so a press still shows while the pointer
    // rests on the item.
    bar.pressedOverlay = withAlpha(c.primary, 0.14);
    bar.hoverOverlay = withAlpha(c.primary, 0.08);

    // Copies the bar as it stands, so this has to follow the last bar assignment; a field set on
    // bar later would not reach the rail. The three lines below then take back the tint and
    // overlays, which the rail does not share.
    t.navigationRail = bar;
    t.navigationRail.surfaceTint = QColor();
    t.navigationRail.pressedOverlay = QColor();
    t.navigationRail.hoverOverlay = QColor();

    t.tabBar.indicator = c.primary;
    t.tabBar.divider = c.line;
    t.tabBar.label = c.primary;
    t.tabBar.unselectedLabel = c.inkMuted;

    t.listTile.selectedColor = c.primary;
    t.listTile.icon = c.inkMuted;
    t.listTile.text = c.ink;
    t.listTile.selectedTile = withAlpha(c.primaryContainer, 0.4);

    t.popupMenu.color = overlay;
    t.popupMenu.radius = r(12);
    t.popupMenu.surfaceTint = kTransparent;
    t.popupMenu.text = c.ink;
    t.menuBackground = overlay;
    t.menuSurfaceTint = kTransparent;

    // At 92% opacity a little of what lies beneath shows through, unlike the snack bar, which uses
    // the same ink in full.
    t.tooltip.background = withAlpha(c.ink, 0.92);
    t.tooltip.radius = r(6);
    t.tooltip.text = c.bg;
    t.tooltip.textSize = 12;

    t.progress.color = c.primary;
    t.progress.linearTrack = c.surfaceMuted;
    t.progress.circularTrack = c.surfaceMuted;

    t.slider.activeTrack = c.primary;
    t.slider.inactiveTrack = c.surfaceMuted;
    t.slider.thumb = c.primary;

    // Both badge colours come from the tokens and belong together; replacing just one could leave
    // the text unreadable.
    t.badge.background = tokens.notice();
    t.badge.text = tokens.onNotice();

    t.textSelection.cursor = c.primary;
    t.textSelection.selection = withAlpha(c.primary, 0.3);
    t.textSelection.handle = c.primary;

    t.segmentedButton.selectedBackground = c.primaryContainer;
    // Unselected segments show whatever lies behind them, so their ink text relies on the control
    // being placed on a page or surface colour.
    t.segmentedButton.background = kTransparent;
    t.segmentedButton.selectedForeground = c.onPrimaryContainer;
    t.segmentedButton.foreground = c.ink;
    t.segmentedButton.side = c.line;
    return t;
}

}  // namespace zt

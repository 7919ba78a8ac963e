#pragma once
// The theme the whole interface is drawn with: a colour scheme of named roles, the theme-wide
// colours, the font family and the settings of every standard control, with the design tokens
// attached. The theme engine builds one per theme spec; custom-painted controls read their settings
// here (`ThemeScope::of(widget)`), and the application style (`ZtStyle`) draws the standard Qt
// widgets from it. `palette()` is the same theme as a QPalette for everything Qt draws itself.
//
// An invalid QColor is a role the theme leaves unset (only themes built from a plain QPalette have
// such roles; the engine sets every one).

#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QPalette>
#include <QPointF>
#include <QString>
#include <memory>
#include <optional>

#include "core/theme/theme_spec.h"
#include "core/theme/zt_tokens.h"

namespace zt {

struct ColorScheme {
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor tertiary, onTertiary;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor surface, onSurface, onSurfaceVariant;
    QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh,
        surfaceContainerHighest;
    QColor outline, outlineVariant, shadow, scrim;
    QColor inverseSurface, onInverseSurface, inversePrimary, surfaceTint;

    bool operator==(const ColorScheme&) const = default;
};

// A shadow under text: its colour, offset and blur radius (a Gaussian of sigma 0.57735 r + 0.5).
struct TextShadow {
    QColor color;
    QPointF offset;
    qreal blurRadius = 0;
    bool operator==(const TextShadow&) const = default;
};

// A list of text shadows as the text styles carry it: shared, and compared by identity (a style may
// ask for something by carrying one particular list). Null: no shadows.
using TextShadows = std::shared_ptr<const QList<TextShadow>>;

// Corner radii, paddings, elevations and sizes are in logical pixels, radii already scaled by the
// theme's radius scale.
struct AppBarStyle {
    QColor background, foreground, icon, actionIcon, surfaceTint;
    qreal elevation = 0, scrolledUnderElevation = 0;
    bool centerTitle = true;
    Brightness statusBarIcons = Brightness::dark;  // dark icons on light themes
    bool operator==(const AppBarStyle&) const = default;
};

struct CardStyle {
    QColor color, shadow, surfaceTint;
    qreal elevation = 0, radius = 0;
    bool operator==(const CardStyle&) const = default;
};

struct InputStyle {
    QColor fill, label, floatingLabel, hint, prefixIcon, suffixIcon;
    QColor border, focusedBorder, errorBorder;
    qreal borderWidth = 1, focusedBorderWidth = 2, errorBorderWidth = 1, focusedErrorBorderWidth = 2;
    qreal padding = 16, radius = 0;
    bool floatingLabelAuto = true, floatingLabelAtStart = true, dense = false, collapsed = false;
    bool alignLabelWithHint = false;
    bool operator==(const InputStyle&) const = default;
};

struct ButtonStyle {
    QColor background, foreground, side;  // invalid background: transparent; invalid side: none
    qreal sideWidth = 0, elevation = 0, radius = 0;
    // Sigma of the blur of what lies under the button, clipped to its shape; 0: none.
    qreal backdropBlur = 0;
    QMarginsF padding;
    bool operator==(const ButtonStyle&) const = default;
};

struct ChipStyle {
    QColor background, disabled, selected, secondarySelected, checkmark, side, label, secondaryLabel;
    qreal radius = 0;
    bool operator==(const ChipStyle&) const = default;
};

struct DialogStyle {
    QColor background, surfaceTint, icon, title, content;
    qreal elevation = 0, radius = 0, titleSize = 22, contentSize = 15, minWidth = 280, maxWidth = 560;
    int titleWeight = 600;
    bool operator==(const DialogStyle&) const = default;
};

struct BottomSheetStyle {
    QColor background, modalBackground, surfaceTint, dragHandle;
    qreal elevation = 0, topRadius = 0;  // bottom corners are square
    bool operator==(const BottomSheetStyle&) const = default;
};

struct SnackBarStyle {
    QColor background, action, content;
    qreal radius = 0;
    bool floating = true;
    bool operator==(const SnackBarStyle&) const = default;
};

struct DividerStyle {
    QColor color;
    qreal space = 1, thickness = 1;
    bool operator==(const DividerStyle&) const = default;
};

struct SwitchStyle {
    QColor thumbSelected, thumb, trackSelected, track, outlineSelected, outline;
    bool operator==(const SwitchStyle&) const = default;
};

struct CheckboxStyle {
    QColor fillSelected, checkmark, side;  // unselected fill: none
    qreal sideWidth = 1.5;
    bool operator==(const CheckboxStyle&) const = default;
};

struct RadioStyle {
    QColor fillSelected, fill;
    bool operator==(const RadioStyle&) const = default;
};

struct NavigationStyle {
    QColor background, surfaceTint, indicator;
    QColor selectedLabel, label, selectedIcon, icon;
    QColor pressedOverlay, hoverOverlay;  // invalid: none
    qreal elevation = 0, labelSize = 12;
    int selectedLabelWeight = 600, labelWeight = 500;
    bool operator==(const NavigationStyle&) const = default;
};

struct TabBarStyle {
    QColor indicator, divider, label, unselectedLabel;
    bool operator==(const TabBarStyle&) const = default;
};

struct ListTileStyle {
    QColor selectedColor, icon, text, selectedTile;
    bool operator==(const ListTileStyle&) const = default;
};

struct PopupMenuStyle {
    QColor color, surfaceTint, text;
    qreal radius = 0;
    bool operator==(const PopupMenuStyle&) const = default;
};

struct TooltipStyle {
    QColor background, text;
    qreal radius = 0, textSize = 12;
    bool operator==(const TooltipStyle&) const = default;
};

struct ProgressStyle {
    QColor color, linearTrack, circularTrack;
    bool operator==(const ProgressStyle&) const = default;
};

struct SliderStyle {
    QColor activeTrack, inactiveTrack, thumb;
    bool operator==(const SliderStyle&) const = default;
};

struct BadgeStyle {
    QColor background, text;
    bool operator==(const BadgeStyle&) const = default;
};

struct TextSelectionStyle {
    QColor cursor, selection, handle;
    bool operator==(const TextSelectionStyle&) const = default;
};

struct SegmentedButtonStyle {
    QColor selectedBackground, background, selectedForeground, foreground, side;
    bool operator==(const SegmentedButtonStyle&) const = default;
};

struct ToolkitTheme {
    Brightness brightness = Brightness::light;
    ColorScheme scheme;
    QString fontFamily;  // empty: the default font

    QColor scaffoldBackground, canvas, card, divider, hint, disabled, icon;

    AppBarStyle appBar;
    CardStyle cardStyle;
    InputStyle input;
    ButtonStyle elevatedButton, filledButton, outlinedButton, textButton, iconButton, floatingActionButton;
    ChipStyle chip;
    DialogStyle dialog;
    BottomSheetStyle bottomSheet;
    SnackBarStyle snackBar;
    DividerStyle dividerStyle;
    SwitchStyle switchStyle;
    CheckboxStyle checkbox;
    RadioStyle radio;
    NavigationStyle navigationBar, navigationRail;
    TabBarStyle tabBar;
    ListTileStyle listTile;
    PopupMenuStyle popupMenu;
    QColor menuBackground, menuSurfaceTint;
    TooltipStyle tooltip;
    ProgressStyle progress;
    SliderStyle slider;
    BadgeStyle badge;
    TextSelectionStyle textSelection;
    SegmentedButtonStyle segmentedButton;

    // The shadows of the text styles: one list shared by the display, headline, title, body and label
    // styles (large, medium and small), the large label keeping its own. Null in engine-built themes.
    TextShadows textShadows;
    TextShadows labelLargeShadows;

    // The design tokens; absent on a plain theme (read them through `zt` or `tokensOrFallback`).
    std::optional<ZtTokens> tokens;

    bool operator==(const ToolkitTheme&) const = default;

    bool isDark() const { return brightness == Brightness::dark; }
    ZtTokens tokensOrFallback() const { return tokens ? *tokens : ZtTokens::fallback(*this); }

    // The theme as a Qt palette (window, base, text, highlight, tooltip, link and disabled roles).
    QPalette palette() const;

    // A plain theme read from a palette: no tokens, and the roles a palette has no word for unset.
    static ToolkitTheme fromPalette(const QPalette& palette);
};

}  // namespace zt

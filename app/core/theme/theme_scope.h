#pragma once
// Which theme a widget is drawn with. The application theme covers every window; a subtree may
// carry a theme of its own (a chat's theme inside its screens), which wins below its owner.
//
// Applying a theme sets palettes and fonts, which Qt propagates to the widgets below as palette and
// font changes (a repaint, no re-polish); the application style is installed once and reads the
// theme in effect at each draw. No style sheet is involved.
//
//     ThemeScope::setAppTheme(ThemeEngine::build(catalog.light()));
//     ThemeScope::install(chatScreen, ThemeEngine::build(*chatThemes.themeFor(chatId)));
//     const std::shared_ptr<const ToolkitTheme> held = ThemeScope::of(button);  // held while read
//     const ToolkitTheme& theme = *held;

#include <QObject>
#include <memory>

#include "core/theme/toolkit_theme.h"

class QWidget;

namespace zt {

class ThemeScope : public QObject {
    Q_OBJECT

public:
    // The notifier of application theme changes.
    static ThemeScope& app();

    // Makes `theme` the application theme: the application palette and font family, and the
    // application style on first use. A null theme is ignored.
    static void setAppTheme(std::shared_ptr<const ToolkitTheme> theme);
    // The application theme; null until one was set.
    static std::shared_ptr<const ToolkitTheme> appTheme();

    // Gives `owner` and everything below it `theme` (null removes the owner's own theme).
    static void install(QWidget* owner, std::shared_ptr<const ToolkitTheme> theme);
    // Gives `owner` the theme in effect for `from` (a chat's own theme included) and keeps it so as that
    // changes, for overlays that lie outside `from`'s scope yet are drawn as if inside it (a dialog or a
    // hold menu over the whole window). Once `from` has gone, `owner` keeps what it had; with no
    // `from` it takes `otherwise`, as install does.
    static void installFrom(QWidget* owner, const QWidget* from,
                            std::shared_ptr<const ToolkitTheme> otherwise);
    // The theme `owner` itself carries; null when none.
    static std::shared_ptr<const ToolkitTheme> ownedBy(const QWidget* owner);

    // The theme in effect for `widget`: the nearest owner's at or above it, else the application
    // theme, else a plain theme read from the widget's (or the application's) palette, which only the
    // returned pointer holds: a reference into it lives no longer than that pointer.
    static std::shared_ptr<const ToolkitTheme> of(const QWidget* widget);

Q_SIGNALS:
    void appThemeChanged();
    // `owner` was given a theme of its own, another one, or lost it; emitted once its palette is set.
    void ownedThemeChanged(QWidget* owner);

private:
    ThemeScope() = default;
};

}  // namespace zt

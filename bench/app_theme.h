#pragma once
// The application's own look for a paint benchmark of its widgets: its style and its light theme, as
// the application sets them once it starts. Without them the widgets paint in Qt's Fusion style with
// its palette, whose scroll bars (a groove filled down the whole column on every frame) and controls
// no user sees, and a frame is timed for work the application never does.

#include "core/theme/theme_catalog.h"
#include "core/theme/theme_engine.h"
#include "core/theme/theme_scope.h"
#include "testing/support/test_support.h"

namespace zt::bench {

// Call after the QApplication is made and before the widgets are.
inline void useAppTheme() {
    const ThemeCatalog themes = zt::testing::await(ThemeCatalog::load());
    ThemeScope::setAppTheme(ThemeEngine::build(themes.light()));
}

}  // namespace zt::bench

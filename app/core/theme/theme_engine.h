#pragma once
// Turns a theme spec into the toolkit theme the interface is drawn with. The palette's text colours
// are first raised to 4.5:1 against their backgrounds (fixContrast); the theme's tokens are the
// fixed palette's.
//
// Built themes are cached for the process, keyed by the spec as passed in (value equality over all
// its fields): the root asks on every rebuild of the theme state and each chat theme scope on every
// build, so a repeated request is a map lookup and returns the identical object. The cache only
// grows, bounded by the number of distinct specs (the catalogue's themes). UI thread only.

#include <memory>

#include "core/theme/theme_spec.h"
#include "core/theme/toolkit_theme.h"

namespace zt {

class ThemeEngine {
public:
    ThemeEngine() = delete;

    static std::shared_ptr<const ToolkitTheme> build(const ThemeSpec& spec);

    // The derivation without the cache and without the contrast fix (for the fixed spec).
    static ToolkitTheme derive(const ThemeSpec& fixedSpec);

    // Number of distinct specs built so far.
    static int cacheSize();
};

}  // namespace zt

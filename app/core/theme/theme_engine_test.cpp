/*
 * Tests ThemeEngine's two ways in: build, which caches finished themes by spec and applies the
 * contrast fix, and derive, which works out a ToolkitTheme from a spec. The first two tests
 * compare addresses to tell a cached theme from a new one; the others compare derived colours and
 * sizes with the palette they come from. The cache outlives a single test, so each test uses spec
 * ids of its own and cache sizes are compared as differences.
 */
#include "core/theme/theme_engine.h"

#include <gtest/gtest.h>

#include "core/theme/color_utils.h"
#include "core/theme/contrast.h"
#include "core/theme/theme_test_support.h"

namespace zt {
namespace {

// Parses the fixture anew on each call, so two specs with the same id are equal by value yet share
// no object.
ThemeSpec spec(const QString& id, const QString& brightness = QStringLiteral("light")) {
    return ThemeSpec::fromJson(testing::themeJson(id, brightness));
}

TEST(ThemeEngineTest, EqualSpecsShareOneBuiltTheme) {
    const auto first = ThemeEngine::build(spec("engine-a"));
    const auto again = ThemeEngine::build(spec("engine-a"));  // parsed separately
    EXPECT_EQ(first.get(), again.get());

    // Only price or only name differs here, and each alone must make a separate cache entry.
    ThemeSpec priced = spec("engine-a");
    priced.price = 10;
    ThemeSpec renamed = spec("engine-a");
    renamed.name = QStringLiteral("Another name");
    // Counted after "engine-a" is already cached, so the two new specs add exactly two. `first` is
    // still held, so its address cannot be reused by a new theme and the pointer comparisons below
    // mean something.
    const int before = ThemeEngine::cacheSize();
    EXPECT_NE(ThemeEngine::build(priced).get(), first.get());
    EXPECT_NE(ThemeEngine::build(renamed).get(), first.get());
    EXPECT_EQ(ThemeEngine::cacheSize(), before + 2);
}

TEST(ThemeEngineTest, TheCacheKeyIsTheSpecBeforeTheContrastFix) {
    ThemeSpec weak = spec("engine-weak");
    // Grey 777777 on white has a contrast of about 4.48:1, just short of the 4.5:1 that WCAG asks
    // for normal text. The expected 747474 is slightly darker.
    weak.colors.ink = QColor::fromRgba(0xFF777777);
    weak.colors.surfaceMuted = QColor::fromRgba(0xFFFFFFFF);
    const auto theme = ThemeEngine::build(weak);
    // Stops the test here when there are no tokens, because the next lines dereference the
    // optional.
    ASSERT_TRUE(theme->tokens.has_value());
    EXPECT_EQ(theme->tokens->colors.ink.rgba(), 0xFF747474u);  // the fixed palette
    EXPECT_EQ(theme->scheme.onSurface.rgba(), 0xFF747474u);
    // Had the cache stored the theme under the fixed spec, this second lookup with the unfixed one
    // would miss and give another object.
    EXPECT_EQ(ThemeEngine::build(weak).get(), theme.get());
    // A spec that is already fixed must come out unchanged by a second fix. The tokens are
    // compared by value, since the fixed spec is a key of its own.
    EXPECT_EQ(ThemeEngine::build(fixContrast(weak))->tokens, theme->tokens);
}

TEST(ThemeEngineTest, DerivesSchemeAndComponentsFromThePalette) {
    ThemeSpec light = spec("engine-light");
    // Divided by 1.5, the radii expected below are 12 for the card, 16 for the dialog, 20 for the
    // sheet, 6 for the tooltip and 8 for the chip. The text button's 0 stays 0 at any scale.
    light.radiusScale = 1.5;
    light.font = QStringLiteral("Noto Sans");
    const ToolkitTheme t = ThemeEngine::derive(light);
    const ThemeColors& c = light.colors;
    EXPECT_EQ(t.fontFamily, u"Noto Sans");
    EXPECT_EQ(t.scheme.tertiary, c.warning);
    EXPECT_EQ(t.scheme.onTertiary, ZtTokens::onColor(c.warning));
    EXPECT_EQ(t.scheme.secondaryContainer, c.primaryContainer);
    EXPECT_EQ(t.scheme.surfaceContainer, c.navBar);
    EXPECT_EQ(t.scheme.surfaceContainerHighest, c.surfaceMuted);
    EXPECT_EQ(t.scheme.inverseSurface, c.ink);
    EXPECT_EQ(t.scheme.onInverseSurface, c.bg);
    EXPECT_EQ(t.scheme.surfaceTint.alpha(), 0);
    // The danger colour at 16 % is blended onto the surface beforehand, so the container itself is
    // opaque, as the next check confirms.
    EXPECT_EQ(t.scheme.errorContainer, alphaBlend(withAlpha(c.danger, 0.16), c.surface));
    EXPECT_EQ(t.scheme.errorContainer.alpha(), 255);
    EXPECT_EQ(t.disabled, withAlpha(c.inkMuted, 0.5));
    EXPECT_EQ(t.cardStyle.radius, 18);
    EXPECT_EQ(t.cardStyle.elevation, 2);
    EXPECT_EQ(t.dialog.radius, 24);
    EXPECT_EQ(t.bottomSheet.topRadius, 30);
    EXPECT_EQ(t.tooltip.radius, 9);
    EXPECT_EQ(t.chip.radius, 12);
    EXPECT_EQ(t.textButton.radius, 0);
    EXPECT_EQ(t.outlinedButton.sideWidth, 1.5);
    EXPECT_EQ(t.elevatedButton.padding, QMarginsF(24, 16, 24, 16));
    // The icons take the opposite of the theme's brightness: dark on a light theme, light on the
    // dark one below.
    EXPECT_EQ(t.appBar.statusBarIcons, Brightness::dark);
    // Floating surfaces of a light theme: surface blended 60 % towards the navigation bar.
    EXPECT_EQ(t.dialog.background, lerpColor(c.surface, c.navBar, 0.6));
    EXPECT_EQ(t.navigationBar.pressedOverlay, withAlpha(c.primary, 0.14));
    // An invalid QColor means that no overlay was set, which differs from a transparent one.
    EXPECT_FALSE(t.navigationRail.pressedOverlay.isValid());

    const ToolkitTheme dark = ThemeEngine::derive(spec("engine-dark", "dark"));
    // A dark theme's dialog takes the plain surface, without the blend towards the navigation bar.
    EXPECT_EQ(dark.dialog.background, dark.tokens->colors.surface);
    EXPECT_EQ(dark.cardStyle.elevation, 4);
    EXPECT_EQ(dark.cardStyle.shadow.alpha(), 102);  // 0.4
    EXPECT_EQ(dark.appBar.statusBarIcons, Brightness::light);
}

TEST(ThemeEngineTest, ThePaletteCarriesTheThemeToQt) {
    const auto theme = ThemeEngine::build(spec("engine-palette"));
    const QPalette palette = theme->palette();
    // Read from the built theme, not from the spec, because build may have changed text colours in
    // the contrast fix.
    const ThemeColors& c = theme->tokens->colors;
    EXPECT_EQ(palette.color(QPalette::Window), c.bg);
    EXPECT_EQ(palette.color(QPalette::WindowText), c.ink);
    EXPECT_EQ(palette.color(QPalette::Text), c.ink);
    EXPECT_EQ(palette.color(QPalette::PlaceholderText), c.inkMuted);
    EXPECT_EQ(palette.color(QPalette::Link), c.primary);
    EXPECT_EQ(palette.color(QPalette::Highlight), withAlpha(c.primary, 0.3));
    EXPECT_EQ(palette.color(QPalette::ToolTipBase), withAlpha(c.ink, 0.92));
    EXPECT_EQ(palette.color(QPalette::ToolTipText), c.bg);
    // The disabled group needs its own check: the calls above name no group and so read the
    // palette's current one.
    EXPECT_EQ(palette.color(QPalette::Disabled, QPalette::Text), withAlpha(c.inkMuted, 0.5));
}

}  // namespace
}  // namespace zt

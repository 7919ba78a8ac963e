/*
 * Checks the token set through three routes: built from a JSON test theme, derived from a bare
 * palette, and looked up from a widget inside nested theme scopes. The token tests start from a
 * fresh set and change their own copy, so they do not affect one another. The scope test differs,
 * as it sets the application's theme. The last test covers the dot widget, whose default fill
 * comes from the same lookup.
 */
#include "core/theme/zt_tokens.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "core/theme/color_utils.h"
#include "core/theme/contrast.h"
#include "core/theme/notice_dot.h"
#include "core/theme/theme_engine.h"
#include "core/theme/theme_scope.h"
#include "core/theme/theme_test_support.h"

namespace zt {
namespace {

QColor argb(quint32 value) {
    return QColor::fromRgba(value);
}

ZtTokens tokens(const QString& brightness = QStringLiteral("light")) {
    return ZtTokens::fromSpec(ThemeSpec::fromJson(testing::themeJson("tokens", brightness)));
}

TEST(ZtTokensTest, NoticeColoursAreDerivedUnlessThePaletteHasThem) {
    struct Case {
        const char* name;
        quint32 primary;
        std::optional<quint32> notice, onNotice;
        bool expectSecondary;  // else primary
    };
    // The last two rows sit on either side of the limit: 0x80 - 0x5A = 38, or 0.149 of 255, and
    // 0x80 - 0x59 = 39, or 0.153.
    const Case cases[] = {
        {"plain primary", 0xFF3366CC, {}, {}, false},
        {"grey primary", 0xFF808080, {}, {}, true},
        {"spread 38/255 is near grey", 0xFF806A5A, {}, {}, true},
        {"spread 39/255 is not", 0xFF806A59, {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZtTokens t = tokens();
        t.colors.primary = argb(c.primary);
        EXPECT_EQ(t.notice(), c.expectSecondary ? t.colors.secondary : t.colors.primary);
        EXPECT_EQ(t.onNotice(), c.expectSecondary ? t.colors.onSecondary : t.colors.onPrimary);
    }
    ZtTokens withNotice = tokens();
    withNotice.colors.notice = argb(0xFFFF4FA3);
    EXPECT_EQ(withNotice.notice(), argb(0xFFFF4FA3));
    EXPECT_EQ(withNotice.onNotice(), withNotice.colors.onPrimary);  // not derived from notice
    // Turning primary grey moves the content colour to onSecondary even though notice is still set
    // explicitly: the two fields are resolved independently.
    withNotice.colors.primary = argb(0xFF808080);
    EXPECT_EQ(withNotice.onNotice(), withNotice.colors.onSecondary);
    // An explicit content colour wins over the derived one, with primary still grey.
    withNotice.colors.onNotice = argb(0xFF000001);
    EXPECT_EQ(withNotice.onNotice(), argb(0xFF000001));
}

TEST(ZtTokensTest, DerivedColoursAndShapes) {
    EXPECT_EQ(ZtTokens::onColor(argb(0xFF000000)), argb(0xFFFFFFFF));
    EXPECT_EQ(ZtTokens::onColor(argb(0xFFFFFFFF)), argb(0xFF1C1B1F));
    EXPECT_EQ(ZtTokens::onColor(argb(0xFFB26A00)), tokens().onWarning());

    ZtTokens light = tokens();
    light.radiusScale = 1.5;
    EXPECT_EQ(light.borderRadius(12), 18);
    EXPECT_EQ(light.overlay(), lerpColor(light.colors.surface, light.colors.navBar, 0.6));
    ASSERT_EQ(light.shadowSoft().size(), 1);
    EXPECT_EQ(light.shadowSoft()[0], (BoxShadow{withAlpha(argb(0xFF000000), 0.08), QPointF(0, 4), 16, 0}));
    const ZtTokens dark = tokens("dark");
    EXPECT_EQ(dark.overlay(), dark.colors.surface);
    // 0.35 * 255 = 89.25, stored as 89.
    EXPECT_EQ(dark.shadowSoft()[0].color.alpha(), 89);

    light.brand = {argb(0xFFFF0000), argb(0xFF00FF00), argb(0xFF0000FF)};
    const QLinearGradient gradient = light.brandGradient(QRectF(0, 0, 10, 20));
    EXPECT_EQ(gradient.start(), QPointF(0, 0));
    EXPECT_EQ(gradient.finalStop(), QPointF(10, 20));
    ASSERT_EQ(gradient.stops().size(), 3);
    // The middle one of three colours: 1 / (3 - 1) = 0.5.
    EXPECT_EQ(gradient.stops()[1], QGradientStop(0.5, argb(0xFF00FF00)));
}

TEST(ZtTokensTest, TokensDoNotBlendWhileTheThemeAnimates) {
    const ZtTokens a = tokens();
    const ZtTokens b = tokens("dark");
    // Just below the switch the result must equal the first set in every field, since the
    // defaulted comparison covers them all; the next line hits the switch exactly.
    EXPECT_EQ(a.lerp(&b, 0.49), a);
    EXPECT_EQ(a.lerp(&b, 0.5), b);
    // 0.9 is past the switch, so it is the null check alone that keeps the first set.
    EXPECT_EQ(a.lerp(nullptr, 0.9), a);
}

TEST(ZtTokensTest, FallbackTokensOfAPlainTheme) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QPalette palette;
        palette.setColor(QPalette::Window, argb(dark ? 0xFF101010 : 0xFFFAFAFA));
        palette.setColor(QPalette::Base, argb(dark ? 0xFF202020 : 0xFFFFFFFF));
        palette.setColor(QPalette::Text, argb(dark ? 0xFFEEEEEE : 0xFF111111));
        palette.setColor(QPalette::Highlight, argb(0xFF3366CC));
        // Only the palette is passed in, not the brightness, so the isDark() check at the end of
        // the loop shows that it was worked out from the colours.
        const ToolkitTheme plain = ToolkitTheme::fromPalette(palette);
        // Without this, tokensOrFallback() could return tokens the theme already carries and the
        // checks below would not exercise the fallback.
        ASSERT_FALSE(plain.tokens.has_value());
        const ZtTokens t = plain.tokensOrFallback();
        EXPECT_EQ(t.colors.success, argb(dark ? 0xFF66BB6A : 0xFF2E7D32));
        EXPECT_EQ(t.colors.warning, argb(dark ? 0xFFFFB74D : 0xFFB26A00));
        EXPECT_EQ(t.colors.bubbleIc, argb(dark ? 0xFF1E3A5F : 0xFFBBDEFB));
        EXPECT_EQ(t.colors.bg, palette.color(QPalette::Window));
        EXPECT_EQ(t.colors.surfaceMuted, t.colors.surface);  // no container role: surface
        EXPECT_EQ(t.colors.primaryContainer, t.colors.primary);
        EXPECT_EQ(t.colors.inkMuted, t.colors.ink);
        EXPECT_EQ(t.colors.notice, std::nullopt);
        EXPECT_EQ(t.brand, (QList<QColor>{plain.scheme.primary, plain.scheme.secondary}));
        EXPECT_EQ(t.radiusScale, 1.0);
        EXPECT_EQ(t.isDark(), dark);
    }
}

TEST(ZtTokensTest, FlashColours) {
    const ZtTokens t = tokens();
    const FlashColors plain = FlashColors::of(t);
    EXPECT_EQ(plain.background, t.overlay());
    EXPECT_EQ(plain.accent, t.colors.primary);
    EXPECT_EQ(plain.onAccent, ZtTokens::onColor(t.colors.primary));
    EXPECT_EQ(plain.rim, withAlpha(t.colors.primary, 0.28));
    // 0.16 * 255 = 40.8, stored as 41.
    EXPECT_EQ(plain.shadow.alpha(), 41);
    // 4.5 is the WCAG AA minimum contrast for normal text; ink and action are both drawn on the
    // overlay.
    EXPECT_GE(contrastRatio(plain.ink, plain.background), 4.5);
    EXPECT_GE(contrastRatio(plain.action, plain.background), 4.5);
    const FlashColors warm = FlashColors::of(t, argb(0xFFFFE082));
    EXPECT_EQ(warm.accent, argb(0xFFFFE082));
    EXPECT_EQ(warm.onAccent, argb(0xFF1C1B1F));
    // The expected colour uses the light set's primary, so this relies on the test theme having
    // the same primary in both brightnesses.
    EXPECT_EQ(FlashColors::of(tokens("dark")).rim, withAlpha(t.colors.primary, 0.5));
}

TEST(ZtTokensTest, TheAccessorFindsTheNearestThemeOwner) {
    const auto app = ThemeEngine::build(ThemeSpec::fromJson(testing::themeJson("scope-app")));
    const auto chat = ThemeEngine::build(ThemeSpec::fromJson(testing::themeJson("scope-chat", "dark")));
    ThemeScope::setAppTheme(app);
    QWidget window;
    auto* screen = new QWidget(&window);
    auto* row = new QWidget(screen);
    auto* label = new QWidget(row);
    // The label has no theme of its own, nor has any widget above it, so the lookup ends at the
    // application's theme.
    EXPECT_EQ(zt(label), *app->tokens);
    ThemeScope::install(screen, chat);
    EXPECT_EQ(zt(label), *chat->tokens);
    // A scope reaches down only: the window is the parent of the themed screen and keeps the
    // application's theme.
    EXPECT_EQ(zt(&window), *app->tokens);
    EXPECT_EQ(label->palette().color(QPalette::Window), chat->tokens->colors.bg);  // Qt passes it down

    // A plain theme below: its fallback tokens, not the chat's.
    auto plain = std::make_shared<const ToolkitTheme>(ToolkitTheme::fromPalette(QPalette(argb(0xFF336699))));
    // The row lies between the label and the screen, so its theme is now the nearest one and hides
    // the chat theme.
    ThemeScope::install(row, plain);
    EXPECT_EQ(zt(label).colors.success, plain->tokensOrFallback().colors.success);
    EXPECT_FALSE(zt(label).colors.notice.has_value());

    // Installing null removes a scope. With both gone, the label is back on the application's
    // theme.
    ThemeScope::install(row, nullptr);
    ThemeScope::install(screen, nullptr);
    EXPECT_EQ(zt(label), *app->tokens);
    // This also deletes the row and the label, its descendants, so only the window may be used
    // afterwards.
    delete screen;  // owners that go away are forgotten
    EXPECT_EQ(ThemeScope::of(&window).get(), app.get());
}

TEST(NoticeDotTest, SizeWithAndWithoutRing) {
    const NoticeDot ringed(14, std::nullopt, argb(0xFFFFFFFF), 2, QStringLiteral("New"));
    // The ring goes around the dot and does not eat into it: 14 + 2 * 2 = 18.
    EXPECT_EQ(ringed.diameter(), 18);
    EXPECT_EQ(ringed.sizeHint(), QSize(18, 18));
    EXPECT_EQ(ringed.accessibleName(), u"New");
    const NoticeDot bare(14);
    EXPECT_EQ(bare.diameter(), 14);
    EXPECT_FALSE(bare.hasRing());
    // Both sides ask the theme in effect, so the check holds whichever theme an earlier test left
    // set.
    EXPECT_EQ(bare.fillColor(), zt(&bare).notice());

    QWidget host;
    host.resize(40, 40);
    auto* dot = new NoticeDot(14, argb(0xFFFF0000), argb(0xFF00FF00), 2, {}, &host);
    dot->move(0, 0);
    const QImage image = dot->grab().toImage();
    // The dot with its ring is 18 wide, so (9, 9) is in the middle, while row 1 falls within the 2
    // pixel ring at the top.
    EXPECT_EQ(image.pixelColor(9, 9), argb(0xFFFF0000));  // centre: the fill
    EXPECT_EQ(image.pixelColor(9, 1), argb(0xFF00FF00));  // top edge: the ring
}

}  // namespace
}  // namespace zt
